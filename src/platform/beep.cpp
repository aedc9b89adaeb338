#include "platform/beep.h"

#include <fcntl.h>
#include <unistd.h>

#include <canberra.h>

#include <QApplication>

namespace platform {
namespace {

std::function<void(unsigned)>& BeepHook() {
  static std::function<void(unsigned)> hook;
  return hook;
}

/// Keeps the sound libraries' complaints off the terminal while it lives:
/// with no sound server or sound card they write to the standard error.
class QuietStandardError {
public:
  QuietStandardError() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int saved_ = -1;
};

/// The sound context, opened at the first beep and kept for the process;
/// null when no sound output could be opened, which is not retried.
ca_context* SoundContext() {
  static ca_context* const context = [] () -> ca_context* {
    QuietStandardError quiet;
    ca_context* c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS) return nullptr;
    ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "torpedo", nullptr);
    // The sound server first; without it, whatever output the library finds.
    if (ca_context_set_driver(c, "pulse") == CA_SUCCESS && ca_context_open(c) == CA_SUCCESS) return c;
    ca_context_destroy(c);
    c = nullptr;
    if (ca_context_create(&c) != CA_SUCCESS) return nullptr;
    ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "torpedo", nullptr);
    if (ca_context_open(c) == CA_SUCCESS) return c;
    ca_context_destroy(c);
    return nullptr;
  }();
  return context;
}

bool PlayBell() {
  ca_context* c = SoundContext();
  if (!c) return false;
  QuietStandardError quiet;
  // Playing is asynchronous: the call returns once the sound has started.
  return ca_context_play(c, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Hit", nullptr) == CA_SUCCESS;
}

}  // namespace

void MessageBeep(unsigned type) {
  if (BeepHook()) {
    BeepHook()(type);
    return;
  }
  if (!PlayBell()) QApplication::beep();
}

void SetBeepHookForTesting(std::function<void(unsigned type)> hook) { BeepHook() = std::move(hook); }

}  // namespace platform
