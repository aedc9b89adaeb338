/*
 * Drives a QTimer and passes its timeouts to OnTimer through Dispatch. The interval and the
 * enabled flag are kept beside it, so that the setters can tell a change from a repeated value.
 */
#include "platform/timer.h"

#include <algorithm>

#include <QTimer>

#include "platform/application.h"

namespace platform {

struct TTimer::Impl {
  QTimer timer;
  int interval = 1000;
  bool enabled = false;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), d_(std::make_unique<Impl>()) {
  d_->timer.setTimerType(Qt::PreciseTimer);
  d_->timer.setInterval(d_->interval);
  QObject::connect(&d_->timer, &QTimer::timeout, [this] {
    // OnTimer is read at each tick, so a handler may be set or replaced after construction.
    if (OnTimer) Dispatch([this] { OnTimer(this); });
  });
}

TTimer::~TTimer() { d_->timer.stop(); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == d_->enabled) return;
  d_->enabled = enabled;
  if (enabled)
    d_->timer.start(d_->interval);
  else
    d_->timer.stop();
}

bool TTimer::Enabled() const { return d_->enabled; }

void TTimer::SetInterval(int milliseconds) {
  milliseconds = std::max(milliseconds, 1);
  if (milliseconds == d_->interval) return;
  d_->interval = milliseconds;
  // Calling start on a running QTimer begins a new period.
  if (d_->enabled)
    d_->timer.start(d_->interval);
  else
    d_->timer.setInterval(d_->interval);
}

int TTimer::Interval() const { return d_->interval; }

}  // namespace platform
