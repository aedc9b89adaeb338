#include "qt/client_area.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include <QApplication>
#include <QTimer>

namespace platform {
namespace {

bool anyPainted = false;
std::vector<std::function<void()>>& AfterFirstPaintQueue() {
  static std::vector<std::function<void()>> queue;
  return queue;
}

}  // namespace

/// With TORPEDO_REPORT_FIRST_PAINT=1 the end of the first paint of any
/// client area is written to standard error as a monotonic timestamp, so
/// that start-up can be timed from outside.
void ReportFirstPaint() {
  static const bool wanted = qEnvironmentVariableIntValue("TORPEDO_REPORT_FIRST_PAINT") == 1;
  static bool reported = false;
  if (!wanted || reported) return;
  reported = true;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "first-paint-monotonic-ns %lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stderr);
}

/// Runs what waited for the first paint of any client area, from the event
/// loop, once that paint has gone to the screen.
void FirstPainted() {
  if (anyPainted) return;
  anyPainted = true;
  for (auto& work : std::exchange(AfterFirstPaintQueue(), {})) QTimer::singleShot(0, qApp, std::move(work));
}

void AfterFirstPaint(std::function<void()> work) {
  if (anyPainted)
    QTimer::singleShot(0, qApp, std::move(work));
  else
    AfterFirstPaintQueue().push_back(std::move(work));
}

}  // namespace platform
