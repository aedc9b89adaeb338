#include "platform/beep.h"

#include <dlfcn.h>

#include <type_traits>

#include <canberra.h>

#include <QApplication>

namespace platform {
namespace {

std::function<void(unsigned)>& BeepHook() {
  static std::function<void(unsigned)> hook;
  return hook;
}

/// ALSA's error handler (alsa/error.h), declared here so that only the
/// library is needed where it is installed, not its headers.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

/// The sound library's ALSA output reports a missing sound card through
/// ALSA's error handler, whose default writes to the standard error: ours
/// drops those reports. ALSA is kept loaded, so the handler stays set for
/// whenever the sound library opens it. Without ALSA there is nothing to do.
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
}

/// The sound library's entry points. It is loaded at the first beep, not
/// with the program: most rounds end without a hit, and loading it (with
/// the codecs it brings) at start would cost every start-up time and memory.
struct SoundLibrary {
  decltype(&ca_context_create) create = nullptr;
  decltype(&ca_context_destroy) destroy = nullptr;
  decltype(&ca_context_change_props) changeProps = nullptr;
  decltype(&ca_context_set_driver) setDriver = nullptr;
  decltype(&ca_context_open) open = nullptr;
  decltype(&ca_context_play) play = nullptr;
};

/// Null when the library is missing; it is kept loaded for the process.
const SoundLibrary* LoadSoundLibrary() {
  void* handle = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return nullptr;
  static SoundLibrary library;
  const auto bind = [handle](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
    return entry != nullptr;
  };
  if (bind(library.create, "ca_context_create") && bind(library.destroy, "ca_context_destroy") &&
      bind(library.changeProps, "ca_context_change_props") && bind(library.setDriver, "ca_context_set_driver") &&
      bind(library.open, "ca_context_open") && bind(library.play, "ca_context_play"))
    return &library;
  dlclose(handle);
  return nullptr;
}

/// The sound context, opened at the first beep and kept for the process;
/// null when no sound output could be opened, which is not retried.
ca_context* SoundContext(const SoundLibrary& ca) {
  static ca_context* const context = [&ca]() -> ca_context* {
    ca_context* c = nullptr;
    if (ca.create(&c) != CA_SUCCESS) return nullptr;
    ca.changeProps(c, CA_PROP_APPLICATION_NAME, "torpedo", nullptr);
    // The sound server first; without it, whatever output the library finds.
    if (ca.setDriver(c, "pulse") == CA_SUCCESS && ca.open(c) == CA_SUCCESS) return c;
    ca.destroy(c);
    c = nullptr;
    QuietAlsa();
    if (ca.create(&c) != CA_SUCCESS) return nullptr;
    ca.changeProps(c, CA_PROP_APPLICATION_NAME, "torpedo", nullptr);
    if (ca.open(c) == CA_SUCCESS) return c;
    ca.destroy(c);
    return nullptr;
  }();
  return context;
}

bool PlayBell() {
  static const SoundLibrary* const ca = LoadSoundLibrary();
  if (!ca) return false;
  ca_context* c = SoundContext(*ca);
  if (!c) return false;
  // Playing is asynchronous: the call returns once the sound has started.
  return ca->play(c, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Hit", nullptr) == CA_SUCCESS;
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
