#include "platform/frame_extents.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <xcb/xcb.h>

namespace platform {
namespace {

// How long a window manager that says it answers may take to do so.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(200);
constexpr auto kAnswerPoll = std::chrono::microseconds(250);

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          std::uint32_t longs) {
  const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, longs);
  return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

/// Whether the running window manager lists `atom` among the hints it
/// supports (_NET_SUPPORTED on the root window).
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
  auto reply = Property(c, root, supported, 4096);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == atom) return true;
  return false;
}

/// Whether a running window manager says it announces the frame of a
/// window before mapping it.
/// TORPEDO_UNANNOUNCED_FRAME=1 makes every manager one that does not, so
/// that the correction after framing can be tried.
bool FrameIsAnnounced() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  if (qEnvironmentVariableIntValue("TORPEDO_UNANNOUNCED_FRAME") == 1) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  return screen && request != XCB_ATOM_NONE && Supported(c, screen->root, request);
}

/// The frame the manager announces for `window` (created, not yet shown).
std::optional<QMargins> AnnouncedFrameMargins(QWindow* window) {
  if (!window) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
  if (!geometry) return std::nullopt;
  const xcb_window_t root = geometry->root;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) return std::nullopt;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  // The answer is a property on our window. Its change event belongs to
  // Qt's event queue, so the property itself is read until it is there.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  do {
    auto reply = Property(c, id, extents, 4);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      // left, right, top, bottom in device pixels
      const qreal ratio = window->devicePixelRatio();
      auto logical = [ratio](std::uint32_t n) { return qRound(n / ratio); };
      return QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    }
    std::this_thread::sleep_for(kAnswerPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace

std::optional<QMargins> FrameBeforeShowing(QWidget* widget) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (!FrameIsAnnounced()) return std::nullopt;
    widget->winId();
    return AnnouncedFrameMargins(widget->windowHandle());
  }
  widget->winId();
  const QWindow* window = widget->windowHandle();
  return window ? std::optional<QMargins>(window->frameMargins()) : std::nullopt;
}

}  // namespace platform
