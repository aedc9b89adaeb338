// Inside the forms layer: the client area of a form, a widget that shows a
// retained image (the form's canvas draws into it) and hands the window
// system's events to the form's handlers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTransform>
#include <QWidget>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "qt/hand_over_pacer.h"
#include "qt/huge_page_image.h"
#include "qt/key_mapping.h"
#include "qt/qt_bridge.h"

namespace platform {

/// Marks the end of the first paint of any client area: reports it where
/// TORPEDO_REPORT_FIRST_PAINT=1 asks, and runs what waited for it
/// (AfterFirstPaint). Defined in client_area.cpp.
void ReportFirstPaint();
void FirstPainted();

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
  /// The retained image, in device pixels.
  QImage& Surface() {
    Materialise();
    return surface_;
  }
  /// Its size in logical pixels, the canvas's.
  QSize SurfaceSize() {
    Materialise();
    return logical_;
  }
  /// Whether the surface has been made (drawn on, measured or shown).
  bool HasSurface() const { return !surface_.isNull(); }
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
    if (SurfaceScale() != scale_) {
      // Another scale (the window went to another screen, or the
      // compositor's scale came): the picture is made anew at it.
      Resurface(logical_);
      pendingExpose_ = QRegion(rect());
      update();
    }
    lastAsked_ = QRect();
    const QRegion region = event->region();
    // Our own drawing not yet shown is not uncovered: it is kept.
    const QRegion exposed = (region - ownDirty_ - pacer_.Held()) | (pendingExpose_ & region);
    ownDirty_ -= region;
    pendingExpose_ -= region;
    if (!exposed.isEmpty()) {
      {
        QPainter erase(&surface_);
        for (const QRect& r : exposed) erase.fillRect(DeviceRect(r, scale_, surface_.size()), color_);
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
    // The image is in the window's device pixels: copied one to one.
    if (scale_ != 1) painter.setWorldTransform(QTransform::fromScale(1 / scale_, 1 / scale_));
    for (const QRect& r : region) {
      const QRect device = DeviceRect(r, scale_, surface_.size()) & surface_.rect();
      painter.drawImage(device.topLeft(), surface_, device);
      counters_.paintedPixels += std::int64_t{r.width()} * r.height();
    }
    ++counters_.paints;
    shown_ = true;
    pacer_.Painted(region);
    ReportFirstPaint();
    FirstPainted();
  }

  void resizeEvent(QResizeEvent* event) override {
    wanted_.reset();  // the window system's size wins
    const QSize old = logical_;
    if (event->size() != old || SurfaceScale() != scale_) Resurface(event->size());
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
    if (size != logical_ || SurfaceScale() != scale_) Resurface(size);
  }

  /// Device pixels to a logical pixel of the window, where above one: the
  /// canvas then draws at the window's own resolution. Below one the
  /// picture is drawn at one, and scaled down.
  qreal SurfaceScale() const { return std::max<qreal>(devicePixelRatioF(), 1); }

  void Resurface(const QSize& wanted) {
    ++counters_.surfaces;
    const QSize size = wanted.expandedTo(QSize(0, 0));
    const qreal scale = SurfaceScale();
    QImage next = HugePageImage(DeviceSize(size, scale));
    next.fill(color_);
    // At another scale nothing is kept: the caller has it drawn again.
    if (!surface_.isNull() && !next.isNull() && scale == scale_) {
      QPainter copy(&next);
      copy.setCompositionMode(QPainter::CompositionMode_Source);
      copy.drawImage(0, 0, surface_);
    }
    surface_ = std::move(next);
    logical_ = size;
    scale_ = scale;
    SetCanvasScale(canvas_, scale);
    const QRegion inside(QRect(QPoint(0, 0), size));
    ownDirty_ &= inside;
    pendingExpose_ &= inside;
  }

  void Touched(const QRect& logical) {
    if (painting_) return;  // inside paintEvent: this paint shows it
    // Scaled, Qt may round a logical rectangle to other device pixels than
    // the canvas did: a logical pixel more all round covers them.
    const QRect r = scale_ == 1 ? logical : logical.adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), logical_);
    ++counters_.requests;
    counters_.requestedPixels += std::int64_t{r.width()} * r.height();
    // Shown on a surface of our own, it never goes through Qt's buffers
    // (until that surface is taken down, and they are brought up to date).
    if (pacer_.HoldOwn(r)) return;
    // Drawing inside what was last asked for since the paint (a sprite
    // drawn into the box just wiped for it) is already on its way.
    if (lastAsked_.contains(r)) return;
    lastAsked_ = r;
    ownDirty_ |= r;
    if (!pacer_.Hold(r)) update(r);
  }

  TForm* form_;
  TCanvas canvas_;
  QImage surface_;  // in device pixels, scale_ to a logical one
  QSize logical_;   // the surface's size in logical pixels
  qreal scale_ = 1;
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
  HandOverPacer pacer_{this, &surface_, [this](const QRegion& r) {
                         ownDirty_ |= r;
                         update(r);
                       }};
};

}  // namespace platform
