// Inside the forms layer: what the Wayland client library is called
// through where it is loaded at run time, not linked: its opaque types, the
// registry's and a callback's listeners and the two display requests.
// Requests are sent by their numbers in the core protocol (wayland.xml), as
// the library's own generated inline functions would send them.
#pragma once

#include <cstdint>

#include <dlfcn.h>

namespace platform::wayland_client {

struct wl_display;
struct wl_proxy;
struct wl_interface;
struct wl_event_queue;

struct RegistryListener {
  void (*global)(void* data, wl_proxy* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void (*globalRemove)(void* data, wl_proxy* registry, std::uint32_t name);
};

/// A wl_callback's listener: its one event, done.
struct CallbackListener {
  void (*done)(void* data, wl_proxy* callback, std::uint32_t callbackData);
};

constexpr std::uint32_t kDisplaySync = 0;         // wl_display.sync
constexpr std::uint32_t kDisplayGetRegistry = 1;  // wl_display.get_registry

/// A symbol of a library opened with dlopen, as the type it has there.
template <typename F>
F Symbol(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace platform::wayland_client
