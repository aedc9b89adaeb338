#include "qt/wayland.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

#include <QtGlobal>

#include "qt/display.h"
#include "qt/wayland_client.h"

namespace platform {
namespace {

// The few entry points of the Wayland client library used here. The
// program does not link it: it is loaded here for the look, and only where
// it is installed (with Qt's Wayland plugin, which needs it).
using namespace wayland_client;

/// The library's entry points the look uses, each null where it is missing.
struct Client {
  explicit Client(void* library)
      : connect(Symbol<wl_display* (*)(const char*)>(library, "wl_display_connect")),
        disconnect(Symbol<void (*)(wl_display*)>(library, "wl_display_disconnect")),
        fd(Symbol<int (*)(wl_display*)>(library, "wl_display_get_fd")),
        flush(Symbol<int (*)(wl_display*)>(library, "wl_display_flush")),
        dispatch(Symbol<int (*)(wl_display*)>(library, "wl_display_dispatch")),
        marshal(Symbol<wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, ...)>(
            library, "wl_proxy_marshal_constructor")),
        addListener(Symbol<int (*)(wl_proxy*, void (**)(void), void*)>(library, "wl_proxy_add_listener")),
        destroy(Symbol<void (*)(wl_proxy*)>(library, "wl_proxy_destroy")),
        registryInterface(Symbol<const wl_interface*>(library, "wl_registry_interface")),
        callbackInterface(Symbol<const wl_interface*>(library, "wl_callback_interface")) {}

  bool Complete() const {
    return connect && disconnect && fd && flush && dispatch && marshal && addListener && destroy && registryInterface &&
           callbackInterface;
  }

  wl_display* (*const connect)(const char*);
  void (*const disconnect)(wl_display*);
  int (*const fd)(wl_display*);
  int (*const flush)(wl_display*);
  int (*const dispatch)(wl_display*);
  wl_proxy* (*const marshal)(wl_proxy*, std::uint32_t, const wl_interface*, ...);
  int (*const addListener)(wl_proxy*, void (**)(void), void*);
  void (*const destroy)(wl_proxy*);
  const wl_interface* const registryInterface;
  const wl_interface* const callbackInterface;
};

/// A connection to the compositor the environment names, or null.
wl_display* Connect(const Client& wl) {
  // Without a runtime folder the library would connect nowhere, and say
  // so on standard error besides.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((name && name[0] == '/') || (runtime && runtime[0] == '/')) return wl.connect(nullptr);
  return nullptr;
}

/// Sends what was asked and reads the answers until `synced` is set, for
/// at most that many seconds. The library's own round trip would wait
/// without a time limit; here the wait is a poll with one.
WaylandAnswer::State AwaitSync(const Client& wl, wl_display* display, const bool& synced, int seconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  // The requests are small enough for the socket's buffer: one flush
  // sends them without waiting.
  bool broken = wl.flush(display) < 0;
  while (!synced && !broken) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable{wl.fd(display), POLLIN, 0};
    const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    broken = ready < 0;
    if (ready <= 0) break;
    // Something to read: the dispatch reads it without waiting.
    broken = wl.dispatch(display) < 0;
  }
  return synced ? WaylandAnswer::kAnswered : broken ? WaylandAnswer::kUnreachable : WaylandAnswer::kSilent;
}

/// Asks the compositor on `display` for its globals, which go to `globals`.
WaylandAnswer::State AskForGlobals(const Client& wl, wl_display* display, int seconds,
                                   std::vector<std::string>& globals) {
  static const RegistryListener listener = {
      [](void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
      },
      [](void*, wl_proxy*, std::uint32_t) {}};
  // The compositor answers wl_display.sync once it has sent every global.
  static const CallbackListener done = {[](void* data, wl_proxy*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  bool synced = false;
  WaylandAnswer::State state = WaylandAnswer::kUnreachable;
  auto* proxy = reinterpret_cast<wl_proxy*>(display);  // the display is a proxy itself
  wl_proxy* registry = wl.marshal(proxy, kDisplayGetRegistry, wl.registryInterface, nullptr);
  wl_proxy* sync = wl.marshal(proxy, kDisplaySync, wl.callbackInterface, nullptr);
  if (registry && sync) {
    wl.addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &globals);
    wl.addListener(sync, reinterpret_cast<void (**)(void)>(const_cast<CallbackListener*>(&done)), &synced);
    state = AwaitSync(wl, display, synced, seconds);
  }
  if (sync) wl.destroy(sync);
  if (registry) wl.destroy(registry);
  return state;
}

/// The Wayland compositor Qt would connect to, asked over a connection of
/// our own for its globals.
WaylandAnswer Ask(int seconds) {
  WaylandAnswer answer{WaylandAnswer::kNotAsked, {}};
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return answer;
  const Client wl(library);
  if (wl.Complete()) {
    answer.state = WaylandAnswer::kUnreachable;
    if (wl_display* display = Connect(wl)) {
      answer.state = AskForGlobals(wl, display, seconds, answer.globals);
      wl.disconnect(display);
    }
  }
  dlclose(library);
  if (answer.state != WaylandAnswer::kAnswered) answer.globals.clear();
  return answer;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool QtChoosesWayland() { return QtPlatformOrder().front().rfind("wayland", 0) == 0; }

WaylandAnswer AskTheWaylandCompositor(int seconds) {
  // A socket handed down (WAYLAND_SOCKET) is for one connection, Qt's.
  if (Set("WAYLAND_SOCKET")) return {WaylandAnswer::kNotAsked, {}};
  return Ask(seconds);
}

bool Qt6Before(const char* qtVersion, int before) {
  int major = 0;
  int minor = 0;
  if (!qtVersion || std::sscanf(qtVersion, "%d.%d", &major, &minor) != 2) return false;
  return major == 6 && minor < before;
}

bool QtFramesLoadTheGpuStack(const char* qtVersion) { return Qt6Before(qtVersion, 8); }

void LeaveWindowFramesToTheCompositor(const std::vector<std::string>& globals) {
  if (!QtFramesLoadTheGpuStack(qVersion())) return;
  if (std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION")) return;
  if (std::find(globals.begin(), globals.end(), "zxdg_decoration_manager_v1") == globals.end()) return;
  // Before Qt has started a thread that could read the environment.
  setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}

}  // namespace platform
