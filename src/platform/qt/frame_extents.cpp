#include "qt/frame_extents.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <poll.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include <xcb/xcb.h>

namespace platform {
namespace {

// How long a window manager that says it answers frame requests may take
// to do so: generous, for a machine under load; the wait sleeps until the
// answer comes, so an answer that comes at once costs no more.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(2000);
// Where the window system tells nothing when a frame comes (not X11), how
// often and how far apart it is looked for.
constexpr int kFrameLooks = 40;
constexpr int kFrameLookPeriodMs = 50;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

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
/// TORPEDO_TEST_UNANNOUNCED_FRAME=1 makes every manager one that does not, so
/// that the correction after framing can be tried.
bool FrameIsAnnounced(xcb_connection_t* c) {
  if (qEnvironmentVariableIntValue("TORPEDO_TEST_UNANNOUNCED_FRAME") == 1) return false;
  const Atoms& atoms = AtomsOf(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen || atoms.request == XCB_ATOM_NONE || atoms.extents == XCB_ATOM_NONE) return false;
  auto reply = Property(c, screen->root, atoms.supported, 4096);
  if (!reply || reply->format != 32) return false;
  const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(listed, listed + count, atoms.request) != listed + count;
}

class FrameWatch;

/// What the window system tells Qt's windows about their frames, seen as
/// Qt reads it from its connection.
///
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
///
/// A shown window's watch (WhenFramed) hears of every notice that may
/// bring its frame: the frame's extents set, the window put into a frame
/// or moved.
class FrameNotices final : public QAbstractNativeEventFilter {
public:
  static FrameNotices& Get() {
    static FrameNotices* notices = nullptr;
    static QCoreApplication* installedOn = nullptr;
    if (!notices) notices = new FrameNotices;  // lives as long as the process
    if (QCoreApplication::instance() && installedOn != QCoreApplication::instance()) {
      installedOn = QCoreApplication::instance();
      notices->asking_.clear();
      installedOn->installNativeEventFilter(notices);
    }
    return *notices;
  }

  /// Whether a frame request for the window is out since it was last mapped.
  bool Asking(xcb_window_t window) const { return asking_.count(window) != 0; }
  void Asked(xcb_window_t window) { asking_.insert(window); }

  void Watch(xcb_window_t window, FrameWatch* watch) { watches_[window] = watch; }
  void Unwatch(xcb_window_t window, const FrameWatch* watch) {
    if (auto found = watches_.find(window); found != watches_.end() && found->second == watch) watches_.erase(found);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

private:
  std::set<xcb_window_t> asking_;
  std::map<xcb_window_t, FrameWatch*> watches_;
};

/// Runs a check from the event loop after each notice that may bring a
/// shown window's frame, until the check says it is done. On X11 it wakes
/// for the window's own events alone, and needs no deadline: a window no
/// manager frames costs a map entry, and a check when it is moved.
class FrameWatch final : public QObject {
public:
  FrameWatch(QWidget* widget, std::function<bool()> check)
      : QObject(widget), check_(std::move(check)), window_(static_cast<xcb_window_t>(widget->winId())) {
    if (OnX11()) {
      FrameNotices::Get().Watch(window_, this);
    } else {
      Look(kFrameLooks);
    }
    Notice();  // it may be there already
  }
  ~FrameWatch() override {
    if (OnX11()) FrameNotices::Get().Unwatch(window_, this);
  }

  /// Something may have told the frame: checked once the event that told
  /// it has been through Qt.
  void Notice() {
    if (!checkQueued_) {
      checkQueued_ = true;
      QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        if (!done_ && check_()) Finish();
      });
    }
  }

private:
  void Look(int looks) {
    QTimer::singleShot(kFrameLookPeriodMs, this, [this, looks] {
      if (done_) return;
      if (check_() || looks <= 1)
        Finish();
      else
        Look(looks - 1);
    });
  }

  void Finish() {
    if (done_) return;
    done_ = true;
    deleteLater();
  }

  std::function<bool()> check_;
  xcb_window_t window_;
  bool done_ = false;
  bool checkQueued_ = false;
};

bool FrameNotices::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const bool synthetic = (event->response_type & 0x80) != 0;
  auto notice = [this](xcb_window_t window) {
    if (auto found = watches_.find(window); found != watches_.end()) found->second->Notice();
  };
  switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      const xcb_window_t window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
      if (synthetic && Asking(window)) return true;
      notice(window);
      return false;
    }
    case XCB_MAP_NOTIFY:
      if (!synthetic) asking_.erase(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
      return false;
    case XCB_REPARENT_NOTIFY:
      notice(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window);
      return false;
    case XCB_PROPERTY_NOTIFY: {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (!watches_.empty() && change->atom == AtomsOf(Connection()).extents) notice(change->window);
      return false;
    }
    case XCB_DESTROY_NOTIFY:
      asking_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
      return false;
    default:
      return false;
  }
}

/// The window manager's answer as it stands: none yet, or there (and then
/// the frame, where it makes sense).
struct Answer {
  bool there = false;
  std::optional<QMargins> frame;
};

Answer ReadAnswer(xcb_connection_t* c, xcb_window_t id, const QWindow* window) {
  auto reply = Property(c, id, AtomsOf(c).extents, 4);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return {};
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // left, right, top, bottom in device pixels, on the X screen's
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen || !FrameFits(v[0], v[1], v[2], v[3], screen->width_in_pixels, screen->height_in_pixels))
    return {true, std::nullopt};
  // rounded up at a fractional scale, so that the frame never ends up
  // beyond the bounds
  const qreal ratio = window->devicePixelRatio();
  auto logical = [ratio](std::uint32_t n) { return qCeil(n / ratio); };
  return {true, QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]))};
}

/// Sends the frame request for the window, unless it went out already
/// since the window was last mapped.
void Ask(xcb_connection_t* c, xcb_window_t id) {
  FrameNotices& notices = FrameNotices::Get();
  if (notices.Asking(id)) return;
  notices.Asked(id);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = AtomsOf(c).request;
  xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

/// The frame request for a created, hidden window, sent once until it is
/// mapped; then the answer as it stands. Waits for nothing.
Answer AskAndRead(xcb_connection_t* c, QWindow* window) {
  const auto id = static_cast<xcb_window_t>(window->winId());
  Ask(c, id);
  // A round trip: the server has the window and the request once this returns.
  return ReadAnswer(c, id, window);
}

/// Sleeps until the manager has answered the frame request for the window,
/// or the deadline has passed. Qt's own thread reads the events of Qt's
/// connection, so the wait listens on a connection of its own, which hears
/// of changes to the window's properties as well; it asks for the answer
/// once it listens, so that one that came in between is not missed.
Answer AwaitAnswer(xcb_connection_t* c, const QWindow* window) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t extents = AtomsOf(c).extents;
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(xcb_connect(nullptr, nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(own.get())) return ReadAnswer(c, id, window);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(own.get(), id, XCB_CW_EVENT_MASK, &mask);
  if (Answer answer = ReadAnswer(own.get(), id, window); answer.there) return answer;
  const int fd = xcb_get_file_descriptor(own.get());
  for (;;) {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(own.get())) {
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        changed = changed || (change->window == id && change->atom == extents);
      }
      std::free(event);
    }
    if (changed) {
      if (Answer answer = ReadAnswer(own.get(), id, window); answer.there) return answer;
    }
    if (xcb_connection_has_error(own.get())) return {};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

/// The frame Qt knows for the window, where it fits the window's screen.
std::optional<QMargins> FittingFrameMargins(const QWindow* window) {
  const QMargins m = window->frameMargins();
  const QScreen* screen = window->screen();
  if (!screen) return std::nullopt;
  const QSize size = screen->geometry().size();
  if (!FrameFits(m.left(), m.right(), m.top(), m.bottom(), size.width(), size.height())) return std::nullopt;
  return m;
}

/// The frame as far as it is known, asked for first where that is needed;
/// with the wait for an answer where `wait` is set.
std::optional<QMargins> Frame(QWidget* widget, bool wait) {
  if (OnX11()) {
    xcb_connection_t* c = Connection();
    if (!c) return std::nullopt;
    // A window whose request is out was asked about under a manager that
    // announces frames: that is not read from the server again (a round
    // trip, half a millisecond through Qt's connection).
    const auto created = static_cast<xcb_window_t>(widget->internalWinId());
    if (!(created && FrameNotices::Get().Asking(created)) && !FrameIsAnnounced(c)) return std::nullopt;
    widget->winId();
    QWindow* window = widget->windowHandle();
    if (!window) return std::nullopt;
    Answer answer = AskAndRead(c, window);
    if (!answer.there && wait) answer = AwaitAnswer(c, window);
    return answer.frame;
  }
  widget->winId();
  const QWindow* window = widget->windowHandle();
  return window ? FittingFrameMargins(window) : std::nullopt;
}

}  // namespace

bool FrameFits(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom, std::int64_t screenWidth,
               std::int64_t screenHeight) {
  return left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && left + right < screenWidth &&
         top + bottom < screenHeight;
}

bool FrameLeavesClient(const QMargins& frame, const QSize& outer) {
  return 2 * (std::int64_t{frame.left()} + frame.right()) <= outer.width() &&
         2 * (std::int64_t{frame.top()} + frame.bottom()) <= outer.height();
}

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

void AskForFrame(QWidget* widget) {
  if (!OnX11()) return;
  xcb_connection_t* c = Connection();
  if (!c || !FrameIsAnnounced(c)) return;
  Ask(c, static_cast<xcb_window_t>(widget->winId()));
  xcb_flush(c);
}

std::optional<QMargins> FrameKnownSoFar(QWidget* widget) { return Frame(widget, false); }

std::optional<QMargins> FrameBeforeShowing(QWidget* widget) { return Frame(widget, true); }

void WhenFramed(QWidget* widget, std::function<bool()> check) { new FrameWatch(widget, std::move(check)); }

}  // namespace platform
