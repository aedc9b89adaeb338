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

// Long enough for a machine busy with other work; a wait that ends on its
// condition ends as soon as the condition holds.
constexpr int kPatienceMs = 30000;

struct FirstTicks {
  qint64 timer = -1;    // ms from enabling to the timer's first tick
  qint64 control = -1;  // the same for an untouched timer of the same period
};

/// The first ticks of a 400 ms timer, with `at300` done 300 ms after
/// enabling, and of an untouched 400 ms timer enabled with it. Both are due
/// at the same moment unless `at300` restarted the period: however late a
/// busy machine runs the loop, the two then tick in the same pass of it.
FirstTicks FirstTickAfter(const std::function<void(TTimer&)>& at300) {
  TTimer timer(nullptr), control(nullptr);
  timer.SetInterval(400);
  control.SetInterval(400);
  QElapsedTimer clock;
  FirstTicks first;
  timer.OnTimer = [&](platform::TObject*) {
    if (first.timer < 0) first.timer = clock.elapsed();
  };
  control.OnTimer = [&](platform::TObject*) {
    if (first.control < 0) first.control = clock.elapsed();
  };
  clock.start();
  timer.SetEnabled(true);
  control.SetEnabled(true);
  QTimer::singleShot(300, Qt::PreciseTimer, [&] { at300(timer); });
  RunUntil([&] { return first.timer >= 0 && first.control >= 0; }, kPatienceMs);
  return first;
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
  // Fixed waits here: the point is that no tick comes within them.
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, 0);

  timer.SetEnabled(true);
  RunUntil([&] { return ticks >= 3; }, kPatienceMs);
  EXPECT_GE(ticks, 3);

  timer.SetEnabled(false);
  const int stoppedAt = ticks;
  RunUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stoppedAt);
}

// A restart would put the first tick 300 ms or more after the untouched
// timer's; kept, the two tick together.
TEST(Timer, EnablingAnEnabledTimerKeepsItsPeriod) {
  const FirstTicks first = FirstTickAfter([](TTimer& t) { t.SetEnabled(true); });
  ASSERT_GE(first.timer, 0) << "no tick";
  EXPECT_GE(first.timer, 390);
  EXPECT_LT(first.timer - first.control, 150) << "at " << first.timer << " ms, the untouched timer at " << first.control;
}

TEST(Timer, EqualIntervalKeepsThePeriod) {
  const FirstTicks first = FirstTickAfter([](TTimer& t) { t.SetInterval(400); });
  ASSERT_GE(first.timer, 0) << "no tick";
  EXPECT_GE(first.timer, 390);
  EXPECT_LT(first.timer - first.control, 150) << "at " << first.timer << " ms, the untouched timer at " << first.control;
}

TEST(Timer, DifferentIntervalRestartsThePeriod) {
  const FirstTicks first = FirstTickAfter([](TTimer& t) { t.SetInterval(500); });
  EXPECT_GE(first.timer, 780);  // 300 ms in, then a fresh 500 ms period
}

TEST(Timer, IntervalChangedWhileDisabledAppliesWhenEnabled) {
  TTimer timer(nullptr);
  timer.SetInterval(2000);
  timer.SetInterval(20);
  int ticks = 0;
  timer.OnTimer = [&ticks](platform::TObject*) { ++ticks; };
  // A 1000 ms timer enabled with it ticks first where the old 2000 ms
  // interval was kept, and after it where the 20 ms one applies, however
  // late a busy machine runs the loop: due timers go in the order they
  // are due.
  TTimer control(nullptr);
  control.SetInterval(1000);
  int ticksAtControl = -1;
  control.OnTimer = [&](platform::TObject*) {
    if (ticksAtControl < 0) ticksAtControl = ticks;
  };
  timer.SetEnabled(true);
  control.SetEnabled(true);
  RunUntil([&] { return ticks > 0; }, kPatienceMs);
  timer.SetEnabled(false);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(ticksAtControl, -1) << "the 1000 ms timer ticked first";
}

TEST(Timer, FailingHandlerStaysEnabledAndFailsAgainOnTheNextTick) {
  std::vector<std::string> reports;
  platform::Application->SetErrorReportHook(
      [&reports](const std::string&, const std::string& text) { reports.push_back(text); });
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [](platform::TObject*) { throw platform::EConvertError("'x' is not a valid integer value"); };
  timer.SetEnabled(true);
  RunUntil([&] { return reports.size() >= 3; }, kPatienceMs);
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
    RunUntil([&] { return ticks > 0; }, kPatienceMs);
  }
  const int atDestruction = ticks;
  RunUntil([] { return false; }, 50);  // a fixed wait: no tick is to come within it
  EXPECT_EQ(ticks, atDestruction);
}
