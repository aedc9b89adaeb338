// Inside the forms layer: the hand-over of a client area's drawing to the
// window system, at the display's pace where it sets one.
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include "qt/own_surface.h"

class QEvent;
class QWidget;
class QWindow;

namespace platform {

/// The frame a compositor keeps, learnt from the spacing of its calls for
/// frames: not every one keeps the refresh rate its screen reports (a
/// nested one may keep a slower pace, and a drawing handed over in the
/// middle of the screen's frame then comes early in its own, and waits
/// longer for the next composition). A spacing under half or over one and
/// a half of the screen's frame (a frame not asked for, a pause, a
/// compositor far slower than its screen) says nothing of it and is left
/// out; until one has come, the screen's frame is taken.
class CompositorFrame {
public:
  /// The compositor called `spacingNs` after its call before (negative:
  /// the first call); `screenMs` is the screen's frame.
  void AddSpacing(qint64 spacingNs, int screenMs);

  /// Half the frame kept, to the nearest millisecond: the wait after a
  /// call in play.
  int HalfMs(int screenMs) const;

private:
  qint64 keptNs_ = 0;
};

/// Hands what the canvas drew over to the window system at the display's
/// pace, where the window system sets one: however many timer ticks and
/// keys come in a frame, their rectangles are gathered and handed over
/// together, one buffer a frame. The window asks for its next frame
/// (QWindow::requestUpdate, which the Wayland plugin answers when the
/// compositor calls for one); in play the hand-over then waits half a frame
/// more (of the frame the compositor keeps: CompositorFrame), so that a key
/// pressed in the frame still makes it (a hand-over at the call itself
/// would show it a whole frame later). The canvas itself is drawn at
/// once; only what reaches the screen waits. On X11, where Qt's answer is
/// a timer of its own and every paint goes to the server at once, nothing
/// is held back. Where Qt would copy the whole window at every hand-over
/// (Qt before 6.8: OwnSurface), the drawing goes to the compositor on a
/// surface of its own instead, at the pace of that surface's frame calls,
/// and Qt's window is left to the menu bar and the frame.
///
/// It alone keeps what was drawn and is not handed over yet: held for the
/// next frame, then asked of Qt's next paint. Given to the surface of our
/// own, it is handed over: what of it waits there for a free buffer is
/// that surface's.
class HandOverPacer final : public QObject {
public:
  /// `image` is the retained image the widget shows.
  HandOverPacer(QWidget* widget, const QImage* image);

  /// The canvas drew `r`: it is shown at the next frame where the
  /// hand-over is paced, at Qt's next paint where not.
  void Drawn(const QRect& r);

  /// `region` is to be shown again as the image has it, at Qt's next
  /// paint, unpaced (the part of the image a resize keeps).
  void ShowAtNextPaint(const QRegion& region);

  /// What was drawn and not yet handed over: a paint through Qt of any of
  /// it shows our own drawing, not something the window system uncovered.
  QRegion NotHandedOver() const;

  /// Called as the widget paints `region` through Qt, before anything is
  /// drawn: Qt takes what it was asked for there.
  void Painting(const QRegion& region);

  /// Called after each paint of the widget through Qt: the region goes to
  /// the surface of our own as well, which is made at the first paint
  /// where it is to be used.
  void Painted(const QRegion& region);

  /// The image was made anew, `size` logical pixels: nothing beyond it
  /// waits to be shown.
  void ImageRemade(const QSize& size);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool HoldForFrame(const QRect& r);
  void HoldForOwnSurface(const QRect& r);
  void FrameCalled();
  void HandOver();
  bool ShowOnOwnSurface(const QRegion& region);
  void BackToQtBuffers();
  int FrameMs() const;
  static bool Paced();

  QWidget* widget_;
  const QImage* image_;
  const std::unique_ptr<OwnSurface> own_ = OwnSurface::Make();
  QPointer<QWindow> watched_;
  QRegion held_;       // drawn, waiting for the next frame
  QRegion askedOfQt_;  // asked of Qt's next paint (QWidget::update or repaint)
  QRect lastDrawn_;    // the last rectangle drawn since Qt's last paint
  bool requested_ = false;
  bool scheduled_ = false;
  bool stalled_ = false;  // a request unanswered for kStallMs: not paced until it is
  QElapsedTimer clock_;
  QElapsedTimer calls_;  // since the compositor's last call
  CompositorFrame kept_;
  QTimer stall_;
  static constexpr int kStallMs = 100;
};

}  // namespace platform
