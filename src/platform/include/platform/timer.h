// A periodic timer whose ticks arrive through the message loop.
#pragma once

#include <memory>

#include "platform/component.h"

namespace platform {

/// Ticks every Interval milliseconds while Enabled, on the user-interface
/// thread, calling OnTimer. Uses a precise timer: a 10 ms timer ticks 100
/// times a second. A timer is created disabled with an interval of 1000 ms.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  /// Enabling an enabled timer, or disabling a disabled one, changes nothing.
  void SetEnabled(bool enabled);
  bool Enabled() const;

  /// A different interval restarts the period of an enabled timer; an equal
  /// one changes nothing. Values below 1 ms are taken as 1 ms.
  void SetInterval(int milliseconds);
  int Interval() const;

  TNotifyEvent OnTimer;

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
