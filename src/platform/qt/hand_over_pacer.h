// Inside the forms layer: the hand-over of a client area's drawing to the
// window system, at the display's pace where it sets one.
#pragma once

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

namespace platform {

/// Hands what the canvas drew over to the window system at the display's
/// pace, where the window system sets one: however many timer ticks and
/// keys come in a frame, their rectangles are gathered and handed over
/// together, one buffer a frame. The window asks for its next frame
/// (QWindow::requestUpdate, which the Wayland plugin answers when the
/// compositor calls for one); in play the hand-over then waits half a frame
/// more, so that a key pressed in the frame still makes it (a hand-over
/// at the call itself would show it a whole frame later). The canvas itself
/// is drawn at once; only what reaches the screen waits. On X11, where
/// Qt's answer is a timer of its own and every paint goes to the server at
/// once, nothing is held back.
class HandOverPacer final : public QObject {
public:
  explicit HandOverPacer(QWidget* widget) : widget_(widget) {
    // A compositor may hold its call back for long (a window it deems
    // hidden) or lose it, and Qt then keeps the request open: the drawing
    // then goes to the window as it would unpaced, until the call comes.
    stall_.setSingleShot(true);
    stall_.setInterval(kStallMs);
    QObject::connect(&stall_, &QTimer::timeout, this, [this] {
      if (!requested_) return;
      stalled_ = true;
      const QRegion held = std::exchange(held_, QRegion());
      if (!held.isEmpty()) widget_->update(held);
    });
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

protected:
  // The window's frame request: the rectangles held so far are painted
  // and shown now, as one. The request is taken here: the window's own
  // handling of it would repaint the whole window. A request this did not
  // make is left to the window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != watched_ || event->type() != QEvent::UpdateRequest || !requested_) return false;
    requested_ = false;
    stalled_ = false;
    stall_.stop();
    const int frameMs = FrameMs();
    if (clock_.isValid() && clock_.elapsed() < 2 * frameMs) {
      // In play, the compositor's call comes as it shows a frame: what is
      // drawn in the first half of the next one goes with it, handed over
      // in its middle, in time for compositors that compose a few
      // milliseconds before the display refreshes.
      scheduled_ = true;
      QTimer::singleShot(frameMs / 2, Qt::PreciseTimer, this, [this] { HandOver(); });
    } else {
      HandOver();  // the first drawing after a pause is shown at once
    }
    return true;
  }

private:
  void HandOver() {
    scheduled_ = false;
    clock_.start();
    const QRegion held = std::exchange(held_, QRegion());
    if (!held.isEmpty() && widget_->isVisible()) widget_->repaint(held);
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
  QPointer<QWindow> watched_;
  QRegion held_;
  bool requested_ = false;
  bool scheduled_ = false;
  bool stalled_ = false;  // a request unanswered for kStallMs: not paced until it is
  QElapsedTimer clock_;
  QTimer stall_;
  static constexpr int kStallMs = 100;
};

}  // namespace platform
