// Inside the forms layer: the client area of a form, a widget that shows a
// retained image (the form's canvas draws into it) and hands the window
// system's events to the form's handlers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtMath>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/qt/key_mapping.h"
#include "platform/qt/qt_bridge.h"

namespace platform {

/// Marks the end of the first paint of any client area: reports it where
/// TORPEDO_REPORT_FIRST_PAINT=1 asks, and runs what waited for it
/// (AfterFirstPaint). Defined in client_area.cpp.
void ReportFirstPaint();
void FirstPainted();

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

/// The client area: a retained image of its size, shown on screen.
class ClientArea final : public QWidget {
public:
  ClientArea(TForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    AttachCanvas(canvas_, &surface_, [this](const QRect& r) { Touched(r); });
  }

  TCanvas& Canvas() {
    Materialise();
    return canvas_;
  }
  QImage& Surface() {
    Materialise();
    return surface_;
  }
  RepaintCounters& Counters() { return counters_; }

  void SetColor(const QColor& color) { color_ = color; }

  /// Called for F10: true when it started operating a menu bar.
  void SetMenuKey(std::function<bool()> menuKey) { menuKey_ = std::move(menuKey); }

  /// The size the surface is to have before the widget has one of its own
  /// (a hidden window). The image itself is made when it is first drawn on
  /// or shown, so that a window sized several times while it is built
  /// allocates and fills it once.
  void PrepareSurface(const QSize& size) { wanted_ = size; }

  /// The whole client area is to be treated as uncovered by the window
  /// system at the next paint (restore after minimising).
  void ExposeAll() {
    pendingExpose_ = QRegion(rect());
    update();
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    Materialise();
    lastAsked_ = QRect();
    const QRegion region = event->region();
    const QRegion exposed = (region - ownDirty_) | (pendingExpose_ & region);
    ownDirty_ -= region;
    pendingExpose_ -= region;
    if (!exposed.isEmpty()) {
      {
        QPainter erase(&surface_);
        erase.setClipRegion(exposed);
        erase.fillRect(surface_.rect(), color_);
      }
      if (form_->OnPaint) {
        painting_ = true;
        SetCanvasClip(canvas_, &exposed);
        Dispatch([this] { form_->OnPaint(form_); });
        SetCanvasClip(canvas_, nullptr);
        painting_ = false;
      }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
      painter.drawImage(r, surface_, r);
      counters_.paintedPixels += std::int64_t{r.width()} * r.height();
    }
    ++counters_.paints;
    shown_ = true;
    ReportFirstPaint();
    FirstPainted();
  }

  void resizeEvent(QResizeEvent* event) override {
    wanted_.reset();  // the window system's size wins
    const QSize old = surface_.size();
    if (event->size() != old) Resurface(event->size());
    // Once shown, a resize keeps the overlapping pixels: the window system
    // repaints the whole area after a resize, and only the new part of it
    // counts as uncovered (erased, then painted).
    if (shown_ && isVisible()) {
      const QRect kept(QPoint(0, 0), old.boundedTo(event->size()));
      ownDirty_ |= kept;
      update(kept);
    }
    if (form_->OnResize) Dispatch([this] { form_->OnResize(form_); });
  }

  void keyPressEvent(QKeyEvent* event) override {
    event->accept();
    if (event->key() == Qt::Key_F10 && !(event->modifiers() & ~Qt::KeypadModifier) && menuKey_ && menuKey_()) return;
    std::uint16_t key = VirtualKeyFromQt(event->key(), event->modifiers() & Qt::KeypadModifier);
    const TShiftState shift{bool(event->modifiers() & Qt::ShiftModifier), bool(event->modifiers() & Qt::ControlModifier),
                            bool(event->modifiers() & Qt::AltModifier)};
    if (form_->OnKeyDown) Dispatch([&] { form_->OnKeyDown(form_, key, shift); });
  }

  // Tab reaches the key handler like any other key: there is nothing to
  // move the focus to.
  bool focusNextPrevChild(bool) override { return false; }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
  }

  // The second press of a double click starts no click of its own.
  void mouseDoubleClickEvent(QMouseEvent*) override {}

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !leftPressed_) return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint()) && form_->OnClick) Dispatch([this] { form_->OnClick(form_); });
  }

private:
  void Materialise() {
    if (!wanted_) return;
    const QSize size = *wanted_;
    wanted_.reset();
    if (size != surface_.size()) Resurface(size);
  }

  void Resurface(const QSize& size) {
    ++counters_.surfaces;
    QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    next.fill(color_);
    if (!surface_.isNull() && !next.isNull()) {
      QPainter copy(&next);
      copy.setCompositionMode(QPainter::CompositionMode_Source);
      copy.drawImage(0, 0, surface_);
    }
    surface_ = std::move(next);
    const QRegion inside(surface_.rect());
    ownDirty_ &= inside;
    pendingExpose_ &= inside;
  }

  void Touched(const QRect& r) {
    if (painting_) return;  // inside paintEvent: this paint shows it
    ++counters_.requests;
    counters_.requestedPixels += std::int64_t{r.width()} * r.height();
    // Drawing inside what was last asked for since the paint (a sprite
    // drawn into the box just wiped for it) is already on its way.
    if (lastAsked_.contains(r)) return;
    lastAsked_ = r;
    ownDirty_ |= r;
    if (!pacer_.Hold(r)) update(r);
  }

  TForm* form_;
  TCanvas canvas_;
  QImage surface_;
  std::optional<QSize> wanted_;  // the size to give the surface when it is next needed
  QColor color_{Qt::black};
  QRegion ownDirty_;       // asked for by our own drawing
  QRegion pendingExpose_;  // uncovered by the window system, to be erased
  QRect lastAsked_;        // the last rectangle asked for since the last paint
  bool painting_ = false;
  bool shown_ = false;  // painted at least once
  bool leftPressed_ = false;
  RepaintCounters counters_;
  std::function<bool()> menuKey_;
  HandOverPacer pacer_{this};
};

}  // namespace platform
