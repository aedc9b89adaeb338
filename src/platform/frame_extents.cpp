#include "platform/frame_extents.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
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

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

/// The atoms this takes, asked for together the first time.
struct Atoms {
  xcb_atom_t supported = XCB_ATOM_NONE;  // _NET_SUPPORTED
  xcb_atom_t request = XCB_ATOM_NONE;    // _NET_REQUEST_FRAME_EXTENTS
  xcb_atom_t extents = XCB_ATOM_NONE;    // _NET_FRAME_EXTENTS
};

const Atoms& AtomsOf(xcb_connection_t* c) {
  static const Atoms atoms = [c] {
    auto intern = [c](const char* name) {
      return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t cookies[] = {intern("_NET_SUPPORTED"), intern("_NET_REQUEST_FRAME_EXTENTS"),
                                                intern("_NET_FRAME_EXTENTS")};
    xcb_atom_t found[3] = {XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE};
    for (int i = 0; i < 3; ++i) {
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
      if (reply) found[i] = reply->atom;
    }
    return Atoms{found[0], found[1], found[2]};
  }();
  return atoms;
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                          std::uint32_t longs) {
  const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, longs);
  return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

/// Whether a running window manager says it announces the frame of a
/// window before mapping it: _NET_REQUEST_FRAME_EXTENTS among the hints it
/// supports (_NET_SUPPORTED on the root window).
/// TORPEDO_UNANNOUNCED_FRAME=1 makes every manager one that does not, so
/// that the correction after framing can be tried.
bool FrameIsAnnounced(xcb_connection_t* c) {
  if (qEnvironmentVariableIntValue("TORPEDO_UNANNOUNCED_FRAME") == 1) return false;
  const Atoms& atoms = AtomsOf(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen || atoms.request == XCB_ATOM_NONE || atoms.extents == XCB_ATOM_NONE) return false;
  auto reply = Property(c, screen->root, atoms.supported, 4096);
  if (!reply || reply->format != 32) return false;
  const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(listed, listed + count, atoms.request) != listed + count;
}

/// A manager may answer a frame request as though it framed the window
/// there and then, and send the window a synthetic ConfigureNotify with
/// the geometry the manager gave it in its mind: openbox does, with the
/// size and place the window had when it asked (at 0,0, and as large as a
/// window is before it is first sized). That is no geometry the window
/// has, nor will have; but Qt takes it for the window's own, and keeps
/// it, should its event loop run before the window is shown (a box the
/// game shows from its OnCreate). Such notices are dropped for a window
/// that asked about its frame and has not been mapped since: a manager
/// tells the geometry it gives a window after it has mapped it.
class UnmappedNotices final : public QAbstractNativeEventFilter {
public:
  static void Watch(xcb_window_t window) {
    static UnmappedNotices* filter = nullptr;
    static QCoreApplication* installedOn = nullptr;
    if (!filter) filter = new UnmappedNotices;  // lives as long as the process
    if (installedOn != QCoreApplication::instance()) {
      installedOn = QCoreApplication::instance();
      filter->asking_.clear();
      installedOn->installNativeEventFilter(filter);
    }
    filter->asking_.insert(window);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (asking_.empty() || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const bool synthetic = (event->response_type & 0x80) != 0;
    switch (event->response_type & 0x7f) {
      case XCB_CONFIGURE_NOTIFY:
        return synthetic && asking_.count(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window) != 0;
      case XCB_MAP_NOTIFY:
        if (!synthetic) asking_.erase(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
        return false;
      case XCB_DESTROY_NOTIFY:
        asking_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        return false;
      default:
        return false;
    }
  }

private:
  std::set<xcb_window_t> asking_;
};

/// The frame the manager announces for `window` (created, not yet shown).
std::optional<QMargins> AnnouncedFrameMargins(xcb_connection_t* c, QWindow* window) {
  if (!window) return std::nullopt;
  const Atoms& atoms = AtomsOf(c);
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = atoms.request;
  UnmappedNotices::Watch(id);
  xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);

  // The answer is a property on our window. Its change event belongs to
  // Qt's event queue, so the property itself is read until it is there.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  do {
    auto reply = Property(c, id, atoms.extents, 4);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      // left, right, top, bottom in device pixels, on the X screen's
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      if (!screen || !FrameFits(v[0], v[1], v[2], v[3], screen->width_in_pixels, screen->height_in_pixels))
        return std::nullopt;
      // rounded up at a fractional scale, so that the frame never ends up
      // beyond the bounds
      const qreal ratio = window->devicePixelRatio();
      auto logical = [ratio](std::uint32_t n) { return qCeil(n / ratio); };
      return QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    }
    std::this_thread::sleep_for(kAnswerPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace

bool FrameFits(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom, std::int64_t screenWidth,
               std::int64_t screenHeight) {
  return left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && left + right < screenWidth &&
         top + bottom < screenHeight;
}

namespace {
/// The frame Qt knows for the window, where it fits the window's screen.
std::optional<QMargins> FittingFrameMargins(const QWindow* window) {
  const QMargins m = window->frameMargins();
  const QScreen* screen = window->screen();
  if (!screen) return std::nullopt;
  const QSize size = screen->geometry().size();
  if (!FrameFits(m.left(), m.right(), m.top(), m.bottom(), size.width(), size.height())) return std::nullopt;
  return m;
}
}  // namespace

QMargins ShownFrameMargins(const QWindow* window) {
  if (!window || !window->isVisible()) return QMargins();
  return FittingFrameMargins(window).value_or(QMargins());
}

QSize InsideFrame(const QSize& outer, const QMargins& frame) {
  auto inner = [](int whole, int a, int b) {
    const std::int64_t left = std::int64_t{whole} - a - b;
    return static_cast<int>(std::clamp<std::int64_t>(left, 1, whole > 1 ? whole : 1));
  };
  return QSize(inner(outer.width(), frame.left(), frame.right()), inner(outer.height(), frame.top(), frame.bottom()));
}

std::optional<QMargins> FrameBeforeShowing(QWidget* widget) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    xcb_connection_t* c = Connection();
    if (!c || !FrameIsAnnounced(c)) return std::nullopt;
    widget->winId();
    return AnnouncedFrameMargins(c, widget->windowHandle());
  }
  widget->winId();
  const QWindow* window = widget->windowHandle();
  return window ? FittingFrameMargins(window) : std::nullopt;
}

}  // namespace platform
