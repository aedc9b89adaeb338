#include "platform/qt/wayland.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <QtGlobal>

#include "platform/qt/display.h"
#include "platform/qt/wayland_client.h"

namespace platform {
namespace {

// The few entry points of the Wayland client library used here. The
// program does not link it: it is loaded here for the look, and only where
// it is installed (with Qt's Wayland plugin, which needs it).
using namespace wayland_client;

/// The names of the globals the session's Wayland compositor offers, read
/// over a connection of our own; empty without one.
std::vector<std::string> WaylandGlobals() {
  std::vector<std::string> names;
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return names;
  const auto connect = Symbol<wl_display* (*)(const char*)>(library, "wl_display_connect");
  const auto disconnect = Symbol<void (*)(wl_display*)>(library, "wl_display_disconnect");
  const auto roundtrip = Symbol<int (*)(wl_display*)>(library, "wl_display_roundtrip");
  const auto marshal = Symbol<wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, ...)>(
      library, "wl_proxy_marshal_constructor");
  const auto addListener = Symbol<int (*)(wl_proxy*, void (**)(void), void*)>(library, "wl_proxy_add_listener");
  const auto destroy = Symbol<void (*)(wl_proxy*)>(library, "wl_proxy_destroy");
  const auto registryInterface = Symbol<const wl_interface*>(library, "wl_registry_interface");
  wl_display* display = nullptr;
  if (connect && disconnect && roundtrip && marshal && addListener && destroy && registryInterface)
    display = connect(nullptr);
  if (display) {
    static const RegistryListener listener = {
        [](void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
          static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
        },
        [](void*, wl_proxy*, std::uint32_t) {}};
    if (wl_proxy* registry = marshal(reinterpret_cast<wl_proxy*>(display), kDisplayGetRegistry, registryInterface, nullptr)) {
      addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &names);
      roundtrip(display);
      destroy(registry);
    }
    disconnect(display);
  }
  dlclose(library);
  return names;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool QtChoosesWayland(int argc, char** argv) {
  const std::string names = QtPlatformNames(argc, argv);
  // Qt's own choice: Wayland first wherever there is a Wayland session.
  if (names.empty()) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return Set("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
  }
  // The first of a list ("wayland;xcb"), without its options ("wayland:...").
  const std::string first = names.substr(0, names.find_first_of(";:"));
  return first.rfind("wayland", 0) == 0;
}

bool Qt6Before(const char* qtVersion, int before) {
  int major = 0;
  int minor = 0;
  if (!qtVersion || std::sscanf(qtVersion, "%d.%d", &major, &minor) != 2) return false;
  return major == 6 && minor < before;
}

bool QtFramesLoadTheGpuStack(const char* qtVersion) { return Qt6Before(qtVersion, 8); }

void LeaveWindowFramesToTheCompositor(int argc, char** argv) {
  if (!QtFramesLoadTheGpuStack(qVersion())) return;
  if (std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION")) return;
  if (!QtChoosesWayland(argc, argv)) return;
  const std::vector<std::string> globals = WaylandGlobals();
  if (std::find(globals.begin(), globals.end(), "zxdg_decoration_manager_v1") == globals.end()) return;
  // Before Qt has started a thread that could read the environment.
  setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}

}  // namespace platform
