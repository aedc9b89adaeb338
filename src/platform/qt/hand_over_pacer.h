// Inside the forms layer: the hand-over of a client area's drawing to the
// window system, at the display's pace where it sets one.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include "platform/qt/own_surface.h"

namespace platform {

/// The frame a compositor keeps, learnt from the spacing of its calls for
/// frames: not every one keeps the refresh rate its screen reports (a
/// nested one may show 50 frames a second on a 60 Hz screen, and a drawing
/// handed over in the middle of the screen's frame then comes early in its
/// own, and waits longer for the next composition). A spacing under half
/// or over one and a half of the screen's frame (a frame not asked for, a
/// pause, a compositor at 40 frames a second or fewer) says nothing of it
/// and is left out; until one has come, the screen's frame is taken.
class KeptFrame {
public:
  /// The compositor called `spacingNs` after its call before (negative:
  /// the first call); `screenMs` is the screen's frame.
  void Spaced(qint64 spacingNs, int screenMs) {
    const qint64 screenNs = qint64{screenMs} * 1000000;
    if (spacingNs < screenNs / 2 || spacingNs > screenNs * 3 / 2) return;
    keptNs_ = keptNs_ == 0 ? spacingNs : keptNs_ + (spacingNs - keptNs_) / 8;
  }

  /// Half the frame kept, to the nearest millisecond: the wait after a
  /// call in play.
  int HalfMs(int screenMs) const {
    return keptNs_ == 0 ? screenMs / 2 : static_cast<int>((keptNs_ + 1000000) / 2000000);
  }

private:
  qint64 keptNs_ = 0;
};

/// Hands what the canvas drew over to the window system at the display's
/// pace, where the window system sets one: however many timer ticks and
/// keys come in a frame, their rectangles are gathered and handed over
/// together, one buffer a frame. The window asks for its next frame
/// (QWindow::requestUpdate, which the Wayland plugin answers when the
/// compositor calls for one); in play the hand-over then waits half a frame
/// more (of the frame the compositor keeps: KeptFrame), so that a key
/// pressed in the frame still makes it (a hand-over at the call itself
/// would show it a whole frame later). The canvas itself is drawn at
/// once; only what reaches the screen waits. On X11, where
/// Qt's answer is a timer of its own and every paint goes to the server at
/// once, nothing is held back. Where Qt would copy the whole window at
/// every hand-over (Qt before 6.8: OwnSurface), the drawing goes to the
/// compositor on a surface of its own instead, at the pace of that
/// surface's frame calls, and Qt's window is left to the menu bar and the
/// frame.
class HandOverPacer final : public QObject {
public:
  /// `image` is the retained image the widget shows; `throughQt` shows a
  /// region of it through Qt's own buffers, where the surface of our own
  /// is taken down and Qt's are behind.
  HandOverPacer(QWidget* widget, const QImage* image, std::function<void(const QRegion&)> throughQt)
      : widget_(widget), image_(image), throughQt_(std::move(throughQt)) {
    // A compositor may hold its call back for long (a window it deems
    // hidden) or lose it, and Qt then keeps the request open: the drawing
    // then goes to the window as it would unpaced, until the call comes.
    stall_.setSingleShot(true);
    stall_.setInterval(kStallMs);
    QObject::connect(&stall_, &QTimer::timeout, this, [this] {
      if (!requested_) return;
      stalled_ = true;
      if (own_->Active()) {
        HandOver();
        return;
      }
      const QRegion held = std::exchange(held_, QRegion());
      if (!held.isEmpty()) widget_->update(held);
    });
  }

  /// Called after each paint of the widget through Qt: the region goes to
  /// the surface of our own as well, which is made at the first paint
  /// where it is to be used.
  void Painted(const QRegion& region) {
    if (!Paced() || !own_->Used()) return;
    const bool was = own_->Active();
    if (!ShowOwn(region) && was) Fallen();
  }

  /// Takes a rectangle to show at the next frame; false where the
  /// hand-over is not paced (or the window is not made yet), and the
  /// caller shows it itself.
  bool Hold(const QRect& r) {
    if (!Paced() || stalled_) return false;
    QWindow* window = widget_->window()->windowHandle();
    if (!window || !widget_->isVisible()) return false;
    if (window != watched_) {
      if (watched_) watched_->removeEventFilter(this);
      watched_ = window;
      window->installEventFilter(this);
      requested_ = false;
    }
    held_ |= r;
    if (!requested_ && !scheduled_) {
      requested_ = true;
      stall_.start();
      window->requestUpdate();
    }
    return true;
  }

  /// What was drawn and not yet shown on the surface of our own.
  QRegion Held() const { return own_->Active() ? held_ : QRegion(); }

  /// Takes a rectangle for the surface of our own; false where it is not up.
  bool HoldOwn(const QRect& r) {
    if (!own_->Active()) return false;
    held_ |= r;
    if (stalled_) {
      HandOver();  // unpaced until the frame call comes
    } else if (!requested_ && !scheduled_) {
      requested_ = true;
      stall_.start();
      if (own_->WhenReady([this] { Frame(); })) QTimer::singleShot(0, this, [this] { Frame(); });
    }
    return true;
  }

protected:
  // The window's frame request: the rectangles held so far are painted
  // and shown now, as one. The request is taken here: the window's own
  // handling of it would repaint the whole window. A request this did not
  // make is left to the window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != watched_ || event->type() != QEvent::UpdateRequest || !requested_) return false;
    Frame();
    return true;
  }

private:
  // The compositor's call for a frame, through Qt's window or our surface.
  void Frame() {
    if (!requested_) return;
    requested_ = false;
    stalled_ = false;
    stall_.stop();
    const int frameMs = FrameMs();
    kept_.Spaced(calls_.isValid() ? calls_.nsecsElapsed() : -1, frameMs);
    calls_.start();
    if (clock_.isValid() && clock_.elapsed() < 2 * frameMs) {
      // In play, the compositor's call comes as it shows a frame: what is
      // drawn in the first half of the next one goes with it, handed over
      // in its middle, in time for compositors that compose a few
      // milliseconds before the display refreshes.
      scheduled_ = true;
      QTimer::singleShot(kept_.HalfMs(frameMs), Qt::PreciseTimer, this, [this] { HandOver(); });
    } else {
      HandOver();  // the first drawing after a pause is shown at once
    }
  }

  void HandOver() {
    scheduled_ = false;
    clock_.start();
    const QRegion held = std::exchange(held_, QRegion());
    if (held.isEmpty() || !widget_->isVisible()) return;
    if (own_->Active()) {
      if (!ShowOwn(held)) Fallen();
      return;
    }
    widget_->repaint(held);
  }

  bool ShowOwn(const QRegion& region) {
    QWindow* window = widget_->window()->windowHandle();
    if (!window) return false;
    // The client area's place in the window's surface: below the menu bar,
    // inside a frame Qt draws itself.
    const QMargins frame = window->frameMargins();
    const QPoint at = widget_->mapTo(widget_->window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
    return own_->Show(window, at, *image_, region);
  }

  // The surface of our own is gone: Qt's buffers show the client area
  // again, brought up to date whole.
  void Fallen() {
    held_ = QRegion();
    requested_ = scheduled_ = stalled_ = false;
    stall_.stop();
    throughQt_(QRegion(widget_->rect()));
  }

  /// The display's frame in whole milliseconds (17 at 60 Hz).
  int FrameMs() const {
    const QScreen* screen = widget_->screen();
    const qreal hz = screen ? screen->refreshRate() : 60;
    return hz >= 10 && hz <= 1000 ? qCeil(1000 / hz) : 17;
  }

  static bool Paced() {
    static const bool paced = QGuiApplication::platformName() != QLatin1String("xcb");
    return paced;
  }

  QWidget* widget_;
  const QImage* image_;
  std::function<void(const QRegion&)> throughQt_;
  const std::unique_ptr<OwnSurface> own_ = OwnSurface::Make();
  QPointer<QWindow> watched_;
  QRegion held_;
  bool requested_ = false;
  bool scheduled_ = false;
  bool stalled_ = false;  // a request unanswered for kStallMs: not paced until it is
  QElapsedTimer clock_;
  QElapsedTimer calls_;  // since the compositor's last call
  KeptFrame kept_;
  QTimer stall_;
  static constexpr int kStallMs = 100;
};

}  // namespace platform
