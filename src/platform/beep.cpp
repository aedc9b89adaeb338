#include "platform/beep.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include <canberra.h>

#include <QApplication>
#include <QMetaObject>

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
/// null when no sound output could be opened, which is not retried. Only
/// the sound worker's thread opens and uses it.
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

using Clock = std::chrono::steady_clock;

/// A beep the worker takes up later than this after it was asked for no
/// longer goes with what was drawn at that moment: it is dropped.
constexpr Clock::duration kInTime = std::chrono::milliseconds(200);

/// The one thread that loads the sound library, opens its output and
/// plays: the sound server is another process, which may take any time to
/// answer or never answer at all, and the thread that draws and takes keys
/// must not wait for it. A beep waits for the worker in a slot of one (a
/// newer beep takes the place of one not yet taken up); the output may be
/// opened ahead of the first beep (Prepare). The worker is started at the
/// first of either and never joined: the program ends without waiting for
/// it, wherever it is, so it and what it uses are never destroyed.
class SoundWorker {
 public:
  static SoundWorker& Instance() {
    static SoundWorker* const worker = new SoundWorker;
    return *worker;
  }

  void Post() {
    {
      std::lock_guard lock(mutex_);
      pending_ = Clock::now();
    }
    changed_.notify_all();
  }

  void Prepare() {
    {
      std::lock_guard lock(mutex_);
      prepare_ = true;
    }
    changed_.notify_all();
  }

  bool WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return !pending_ && !prepare_ && !busy_; });
  }

 private:
  SoundWorker() { std::thread([this] { Run(); }).detach(); }

  [[noreturn]] void Run() {
    for (;;) {
      std::optional<Clock::time_point> asked;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_ || prepare_; });
        asked = pending_;
        pending_.reset();
        prepare_ = false;
        busy_ = true;
      }
      if (asked)
        Sound(*asked);
      else
        Output();
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
      }
      changed_.notify_all();
    }
  }

  struct Opened {
    const SoundLibrary* ca;
    ca_context* context;
  };
  /// The sound library and its output, loaded and opened the first time.
  static Opened Output() {
    static const SoundLibrary* const ca = LoadSoundLibrary();
    return {ca, ca ? SoundContext(*ca) : nullptr};
  }

  /// The bell, or the window system's bell (on the application's thread)
  /// where there is no sound output; nothing where either would be late.
  static void Sound(Clock::time_point asked) {
    const auto [ca, c] = Output();
    if (Clock::now() - asked > kInTime) return;
    // Playing returns once the sound has started.
    if (c && ca->play(c, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Hit", nullptr) == CA_SUCCESS)
      return;
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> pending_;
  bool prepare_ = false;
  bool busy_ = false;
};

}  // namespace

void MessageBeep(unsigned type) {
  if (BeepHook()) {
    BeepHook()(type);
    return;
  }
  SoundWorker::Instance().Post();
}

void PrepareBeep() {
  static std::once_flag once;
  if (!BeepHook()) std::call_once(once, [] { SoundWorker::Instance().Prepare(); });
}

void SetBeepHookForTesting(std::function<void(unsigned type)> hook) { BeepHook() = std::move(hook); }

bool WaitForBeepsForTesting(std::chrono::milliseconds limit) { return SoundWorker::Instance().WaitUntilIdle(limit); }

}  // namespace platform
