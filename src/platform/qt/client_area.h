// Inside the forms layer: the client area of a form, a widget that shows a
// retained image (the form's canvas draws into it) and hands the window
// system's events to the form's handlers.
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/canvas.h"
#include "platform/form.h"
#include "qt/hand_over_pacer.h"
#include "qt/qt_bridge.h"

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace platform {

/// The client area: a retained image of its size, shown on screen.
class ClientArea final : public QWidget {
public:
  ClientArea(TForm* form, QWidget* parent);

  TCanvas& Canvas() {
    MakeWantedSurface();
    return canvas_;
  }
  /// The retained image, in device pixels.
  QImage& Surface() {
    MakeWantedSurface();
    return surface_;
  }
  /// Its size in logical pixels, the canvas's.
  QSize SurfaceSize() {
    MakeWantedSurface();
    return logical_;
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
  void ExposeAll();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab reaches the key handler like any other key: there is nothing to
  // move the focus to.
  bool focusNextPrevChild(bool) override { return false; }
  void mousePressEvent(QMouseEvent* event) override;
  // The second press of a double click starts no click of its own.
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void MakeWantedSurface();
  qreal SurfaceScale() const;
  void RemakeSurface(const QSize& wanted);
  void PaintUncovered(const QRegion& exposed);
  void CanvasTouched(const QRect& logical);

  TForm* form_;
  TCanvas canvas_;
  QImage surface_;  // in device pixels, scale_ to a logical one
  QSize logical_;   // the surface's size in logical pixels
  qreal scale_ = 1;
  std::optional<QSize> wanted_;  // the size to give the surface when it is next needed
  QColor color_{Qt::black};
  QRegion pendingExpose_;  // uncovered by the window system, to be erased
  bool painting_ = false;
  bool shown_ = false;  // painted at least once
  bool leftPressed_ = false;
  RepaintCounters counters_;
  std::function<bool()> menuKey_;
  HandOverPacer pacer_{this, &surface_};  // keeps what was drawn and is not yet shown
};

}  // namespace platform
