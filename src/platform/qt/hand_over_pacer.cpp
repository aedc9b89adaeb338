#include "qt/hand_over_pacer.h"

#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtMath>

namespace platform {

void CompositorFrame::AddSpacing(qint64 spacingNs, int screenMs) {
  const qint64 screenNs = qint64{screenMs} * 1000000;
  if (spacingNs < screenNs / 2 || spacingNs > screenNs * 3 / 2) return;
  keptNs_ = keptNs_ == 0 ? spacingNs : keptNs_ + (spacingNs - keptNs_) / 8;
}

int CompositorFrame::HalfMs(int screenMs) const {
  return keptNs_ == 0 ? screenMs / 2 : static_cast<int>((keptNs_ + 1000000) / 2000000);
}

HandOverPacer::HandOverPacer(QWidget* widget, const QImage* image) : widget_(widget), image_(image) {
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
    ShowAtNextPaint(std::exchange(held_, QRegion()));
  });
}

void HandOverPacer::Drawn(const QRect& r) {
  // Shown on a surface of our own, it never goes through Qt's buffers
  // (until that surface is taken down, and they are brought up to date).
  if (own_->Active()) {
    HoldForOwnSurface(r);
    return;
  }
  // Drawing inside what was last drawn since the paint (a sprite drawn
  // into the box just wiped for it) is already on its way.
  if (lastDrawn_.contains(r)) return;
  lastDrawn_ = r;
  if (!HoldForFrame(r)) ShowAtNextPaint(r);
}

void HandOverPacer::ShowAtNextPaint(const QRegion& region) {
  askedOfQt_ |= region;
  widget_->update(region);
}

QRegion HandOverPacer::NotHandedOver() const { return held_ | askedOfQt_; }

void HandOverPacer::Painting(const QRegion& region) {
  askedOfQt_ -= region;
  lastDrawn_ = QRect();
}

void HandOverPacer::Painted(const QRegion& region) {
  if (!Paced() || !own_->Used()) return;
  const bool was = own_->Active();
  if (!ShowOnOwnSurface(region) && was) BackToQtBuffers();
}

void HandOverPacer::ImageRemade(const QSize& size) {
  const QRegion inside(QRect(QPoint(0, 0), size));
  held_ &= inside;
  askedOfQt_ &= inside;
}

// Takes a rectangle to show at the next frame; false where the hand-over
// is not paced (or the window is not made yet), and Qt's next paint is to
// show it.
bool HandOverPacer::HoldForFrame(const QRect& r) {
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

void HandOverPacer::HoldForOwnSurface(const QRect& r) {
  held_ |= r;
  if (stalled_) {
    HandOver();  // unpaced until the frame call comes
  } else if (!requested_ && !scheduled_) {
    requested_ = true;
    stall_.start();
    if (own_->WhenReady([this] { FrameCalled(); })) QTimer::singleShot(0, this, [this] { FrameCalled(); });
  }
}

// The window's frame request: the rectangles held so far are painted and
// shown now, as one. The request is taken here: the window's own handling
// of it would repaint the whole window. A request this did not make is
// left to the window.
bool HandOverPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != watched_ || event->type() != QEvent::UpdateRequest || !requested_) return false;
  FrameCalled();
  return true;
}

// The compositor's call for a frame, through Qt's window or our surface.
void HandOverPacer::FrameCalled() {
  if (!requested_) return;
  requested_ = false;
  stalled_ = false;
  stall_.stop();
  const int frameMs = FrameMs();
  kept_.AddSpacing(calls_.isValid() ? calls_.nsecsElapsed() : -1, frameMs);
  calls_.start();
  if (clock_.isValid() && clock_.elapsed() < 2 * frameMs) {
    // In play, the compositor's call comes as it shows a frame: what is
    // drawn in the first half of the next one goes with it, handed over
    // in its middle, in time for compositors that compose a little before
    // the display refreshes.
    scheduled_ = true;
    QTimer::singleShot(kept_.HalfMs(frameMs), Qt::PreciseTimer, this, [this] { HandOver(); });
  } else {
    HandOver();  // the first drawing after a pause is shown at once
  }
}

void HandOverPacer::HandOver() {
  scheduled_ = false;
  clock_.start();
  const QRegion held = std::exchange(held_, QRegion());
  if (own_->Active()) {
    if (!held.isEmpty() && widget_->isVisible() && !ShowOnOwnSurface(held)) BackToQtBuffers();
    return;
  }
  // Qt's paint shows it; where the widget is hidden now, the paint that
  // shows the widget again.
  askedOfQt_ |= held;
  if (held.isEmpty() || !widget_->isVisible()) return;
  widget_->repaint(held);
}

bool HandOverPacer::ShowOnOwnSurface(const QRegion& region) {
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
void HandOverPacer::BackToQtBuffers() {
  held_ = QRegion();
  requested_ = scheduled_ = stalled_ = false;
  stall_.stop();
  ShowAtNextPaint(QRegion(widget_->rect()));
}

/// The display's frame in whole milliseconds (17 at 60 Hz).
int HandOverPacer::FrameMs() const {
  const QScreen* screen = widget_->screen();
  const qreal hz = screen ? screen->refreshRate() : 60;
  return hz >= 10 && hz <= 1000 ? qCeil(1000 / hz) : 17;
}

bool HandOverPacer::Paced() {
  static const bool paced = QGuiApplication::platformName() != QLatin1String("xcb");
  return paced;
}

}  // namespace platform
