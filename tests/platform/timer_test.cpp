// Timers: ticking, enabling, interval changes, failing handlers. Times are
// checked only with margins far wider than a loaded machine's delays.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/timer.h"

using platform::TTimer;

namespace {

/// Runs the message loop until `done` holds or `limitMs` have passed.
void RunUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  while (!done() && clock.elapsed() < limitMs) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

/// Milliseconds from enabling a 400 ms timer to its first tick, with
/// `at300` done 300 ms after enabling.
qint64 FirstTickAfter(const std::function<void(TTimer&)>& at300) {
  TTimer timer(nullptr);
  timer.SetInterval(400);
  QElapsedTimer clock;
  qint64 firstTick = -1;
  timer.OnTimer = [&](platform::TObject*) {
    if (firstTick < 0) firstTick = clock.elapsed();
  };
  clock.start();
  timer.SetEnabled(true);
  QTimer::singleShot(300, Qt::PreciseTimer, [&] { at300(timer); });
  RunUntil([&] { return firstTick >= 0; }, 5000);
  return firstTick;
}

}  // namespace

TEST(Timer, IsCreatedDisabledWithAOneSecondInterval) {
  TTimer timer(nullptr);
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
}

TEST(Timer, IntervalBelowOneMillisecondIsTakenAsOne) {
  TTimer timer(nullptr);
  timer.SetInterval(0);
  EXPECT_EQ(timer.Interval(), 1);
  timer.SetInterval(-5);
  EXPECT_EQ(timer.Interval(), 1);
}

TEST(Timer, TicksOnlyWhileEnabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&ticks](platform::TObject* sender) {
    EXPECT_NE(sender, nullptr);
    ++ticks;
  };
  timer.SetInterval(10);  // setting the interval does not start it
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, 0);

  timer.SetEnabled(true);
  RunUntil([&] { return ticks >= 3; }, 3000);
  EXPECT_GE(ticks, 3);

  timer.SetEnabled(false);
  const int stoppedAt = ticks;
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stoppedAt);
}

TEST(Timer, EnablingAnEnabledTimerKeepsItsPeriod) {
  const qint64 first = FirstTickAfter([](TTimer& t) { t.SetEnabled(true); });
  EXPECT_GE(first, 390);
  EXPECT_LT(first, 650);  // a restart would put it at 700 or later
}

TEST(Timer, EqualIntervalKeepsThePeriod) {
  const qint64 first = FirstTickAfter([](TTimer& t) { t.SetInterval(400); });
  EXPECT_GE(first, 390);
  EXPECT_LT(first, 650);
}

TEST(Timer, DifferentIntervalRestartsThePeriod) {
  const qint64 first = FirstTickAfter([](TTimer& t) { t.SetInterval(500); });
  EXPECT_GE(first, 780);  // 300 ms in, then a fresh 500 ms period
}

TEST(Timer, IntervalChangedWhileDisabledAppliesWhenEnabled) {
  TTimer timer(nullptr);
  timer.SetInterval(2000);
  timer.SetInterval(20);
  int ticks = 0;
  timer.OnTimer = [&ticks](platform::TObject*) { ++ticks; };
  QElapsedTimer clock;
  clock.start();
  timer.SetEnabled(true);
  RunUntil([&] { return ticks > 0; }, 5000);
  EXPECT_EQ(ticks, 1);
  EXPECT_LT(clock.elapsed(), 1500);
}

TEST(Timer, FailingHandlerStaysEnabledAndFailsAgainOnTheNextTick) {
  std::vector<std::string> reports;
  platform::Application->SetErrorReportHook(
      [&reports](const std::string&, const std::string& text) { reports.push_back(text); });
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [](platform::TObject*) { throw platform::EConvertError("'x' is not a valid integer value"); };
  timer.SetEnabled(true);
  RunUntil([&] { return reports.size() >= 3; }, 3000);
  timer.SetEnabled(false);
  platform::Application->SetErrorReportHook(nullptr);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports[0], "'x' is not a valid integer value.");
}

TEST(Timer, DestroyedTimerNeverTicksAgain) {
  int ticks = 0;
  {
    TTimer timer(nullptr);
    timer.SetInterval(1);
    timer.OnTimer = [&ticks](platform::TObject*) { ++ticks; };
    timer.SetEnabled(true);
    RunUntil([&] { return ticks > 0; }, 3000);
  }
  const int atDestruction = ticks;
  RunUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, atDestruction);
}
