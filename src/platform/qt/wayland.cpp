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

/// The Wayland compositor Qt would connect to, asked over a connection of
/// our own for its globals. The library's own round trip would wait for
/// the answer without a time limit; here the wait is a poll with one.
WaylandAnswer Ask(int seconds) {
  WaylandAnswer answer{WaylandAnswer::kNotAsked, {}};
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return answer;
  const auto connect = Symbol<wl_display* (*)(const char*)>(library, "wl_display_connect");
  const auto disconnect = Symbol<void (*)(wl_display*)>(library, "wl_display_disconnect");
  const auto fd = Symbol<int (*)(wl_display*)>(library, "wl_display_get_fd");
  const auto flush = Symbol<int (*)(wl_display*)>(library, "wl_display_flush");
  const auto dispatch = Symbol<int (*)(wl_display*)>(library, "wl_display_dispatch");
  const auto marshal = Symbol<wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, ...)>(
      library, "wl_proxy_marshal_constructor");
  const auto addListener = Symbol<int (*)(wl_proxy*, void (**)(void), void*)>(library, "wl_proxy_add_listener");
  const auto destroy = Symbol<void (*)(wl_proxy*)>(library, "wl_proxy_destroy");
  const auto registryInterface = Symbol<const wl_interface*>(library, "wl_registry_interface");
  const auto callbackInterface = Symbol<const wl_interface*>(library, "wl_callback_interface");
  wl_display* display = nullptr;
  if (connect && disconnect && fd && flush && dispatch && marshal && addListener && destroy && registryInterface &&
      callbackInterface) {
    answer.state = WaylandAnswer::kUnreachable;
    // Without a runtime folder the library would connect nowhere, and say
    // so on standard error besides.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((name && name[0] == '/') || (runtime && runtime[0] == '/')) display = connect(nullptr);
  }
  if (display) {
    static const RegistryListener listener = {
        [](void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
          static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
        },
        [](void*, wl_proxy*, std::uint32_t) {}};
    // The compositor answers wl_display.sync once it has sent every global.
    static const CallbackListener done = {[](void* data, wl_proxy*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    bool synced = false;
    wl_proxy* registry = marshal(reinterpret_cast<wl_proxy*>(display), kDisplayGetRegistry, registryInterface, nullptr);
    wl_proxy* sync = marshal(reinterpret_cast<wl_proxy*>(display), kDisplaySync, callbackInterface, nullptr);
    if (registry && sync) {
      addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &answer.globals);
      addListener(sync, reinterpret_cast<void (**)(void)>(const_cast<CallbackListener*>(&done)), &synced);
      using Clock = std::chrono::steady_clock;
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
      // The requests are small enough for the socket's buffer: one flush
      // sends them without waiting.
      bool broken = flush(display) < 0;
      while (!synced && !broken) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{fd(display), POLLIN, 0};
        const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        broken = ready < 0;
        if (ready <= 0) break;
        // Something to read: the dispatch reads it without waiting.
        broken = dispatch(display) < 0;
      }
      answer.state = synced ? WaylandAnswer::kAnswered : broken ? WaylandAnswer::kUnreachable : WaylandAnswer::kSilent;
    }
    if (sync) destroy(sync);
    if (registry) destroy(registry);
    disconnect(display);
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
