#include "qt/client_area.h"

#include "platform/beep.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QTransform>

#include "platform/application.h"
#include "qt/huge_page_image.h"
#include "qt/key_mapping.h"

namespace platform {
namespace {

bool anyPainted = false;
std::vector<std::function<void()>>& AfterFirstPaintQueue() {
  static std::vector<std::function<void()>> queue;
  return queue;
}

/// With TORPEDO_BENCH_REPORT_FIRST_PAINT=1 the end of the first paint of any
/// client area is written to standard error as a monotonic timestamp, so
/// that start-up can be timed from outside.
void ReportFirstPaint() {
  static const bool wanted = qEnvironmentVariableIntValue("TORPEDO_BENCH_REPORT_FIRST_PAINT") == 1;
  static bool reported = false;
  if (!wanted || reported) return;
  reported = true;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "first-paint-monotonic-ns %lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stderr);
}

/// Runs what waited for the first paint of any client area, from the event
/// loop, once that paint has gone to the screen.
void FirstPainted() {
  if (anyPainted) return;
  anyPainted = true;
  for (auto& work : std::exchange(AfterFirstPaintQueue(), {})) QTimer::singleShot(0, qApp, std::move(work));
}

}  // namespace

void AfterFirstPaint(std::function<void()> work) {
  if (anyPainted)
    QTimer::singleShot(0, qApp, std::move(work));
  else
    AfterFirstPaintQueue().push_back(std::move(work));
}

ClientArea::ClientArea(TForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_StaticContents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  AttachCanvas(canvas_, &surface_, [this](const QRect& r) { CanvasTouched(r); });
}

void ClientArea::ExposeAll() {
  pendingExpose_ = QRegion(rect());
  update();
}

void ClientArea::paintEvent(QPaintEvent* event) {
  MakeWantedSurface();
  if (SurfaceScale() != scale_) {
    // Another scale (the window went to another screen, or the
    // compositor's scale came): the picture is made anew at it.
    RemakeSurface(logical_);
    pendingExpose_ = QRegion(rect());
    update();
  }
  const QRegion region = event->region();
  // Our own drawing not yet shown is not uncovered: it is kept.
  const QRegion exposed = (region - pacer_.NotHandedOver()) | (pendingExpose_ & region);
  pacer_.Painting(region);
  pendingExpose_ -= region;
  if (!exposed.isEmpty()) PaintUncovered(exposed);
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The image is in the window's device pixels: copied one to one.
  if (scale_ != 1) painter.setWorldTransform(QTransform::fromScale(1 / scale_, 1 / scale_));
  for (const QRect& r : region) {
    // Scaled, Qt rounds the region to device pixels its own way, and a
    // device pixel it takes as painted but not copied keeps whatever its
    // buffer held: a logical pixel more all round copies every one of them
    // (the image holds them all, and Qt clips to its region).
    const QRect wide = scale_ == 1 ? r : r.adjusted(-1, -1, 1, 1);
    const QRect device = DeviceRect(wide, scale_, surface_.size()) & surface_.rect();
    painter.drawImage(device.topLeft(), surface_, device);
    counters_.paintedPixels += std::int64_t{r.width()} * r.height();
  }
  ++counters_.paints;
  shown_ = true;
  pacer_.Painted(region);
  ReportFirstPaint();
  FirstPainted();
}

// What the window system uncovered is erased to the form's colour, then
// left to the form's OnPaint, its drawing clipped to it.
void ClientArea::PaintUncovered(const QRegion& exposed) {
  {
    QPainter erase(&surface_);
    for (const QRect& r : exposed) erase.fillRect(DeviceRect(r, scale_, surface_.size()), color_);
  }
  if (!form_->OnPaint) return;
  painting_ = true;
  SetCanvasClip(canvas_, &exposed);
  Dispatch([this] { form_->OnPaint(form_); });
  SetCanvasClip(canvas_, nullptr);
  painting_ = false;
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  wanted_.reset();  // the window system's size wins
  const QSize old = logical_;
  if (event->size() != old || SurfaceScale() != scale_) RemakeSurface(event->size());
  // Once shown, a resize keeps the overlapping pixels: the window system
  // repaints the whole area after a resize, and only the new part of it
  // counts as uncovered (erased, then painted).
  if (shown_ && isVisible()) pacer_.ShowAtNextPaint(QRect(QPoint(0, 0), old.boundedTo(event->size())));
  if (form_->OnResize) Dispatch([this] { form_->OnResize(form_); });
}

void ClientArea::keyPressEvent(QKeyEvent* event) {
  event->accept();
  PrepareBeep();
  if (event->key() == Qt::Key_F10 && !(event->modifiers() & ~Qt::KeypadModifier) && menuKey_ && menuKey_()) return;
  std::uint16_t key = VirtualKeyFromQt(event->key(), event->modifiers() & Qt::KeypadModifier);
  const TShiftState shift{bool(event->modifiers() & Qt::ShiftModifier), bool(event->modifiers() & Qt::ControlModifier),
                          bool(event->modifiers() & Qt::AltModifier)};
  if (form_->OnKeyDown) Dispatch([&] { form_->OnKeyDown(form_, key, shift); });
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
  PrepareBeep();
  if (event->button() == Qt::LeftButton) leftPressed_ = true;
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !leftPressed_) return;
  leftPressed_ = false;
  if (rect().contains(event->position().toPoint()) && form_->OnClick) Dispatch([this] { form_->OnClick(form_); });
}

/// The surface at the size PrepareSurface asked for, where one was asked.
void ClientArea::MakeWantedSurface() {
  if (!wanted_) return;
  const QSize size = *wanted_;
  wanted_.reset();
  if (size != logical_ || SurfaceScale() != scale_) RemakeSurface(size);
}

/// Device pixels to a logical pixel of the window, where above one: the
/// canvas then draws at the window's own resolution. Below one the
/// picture is drawn at one, and scaled down.
qreal ClientArea::SurfaceScale() const { return std::max<qreal>(devicePixelRatioF(), 1); }

void ClientArea::RemakeSurface(const QSize& wanted) {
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
  pacer_.ImageRemade(size);
  pendingExpose_ &= QRect(QPoint(0, 0), size);
}

// The canvas changed a rectangle of the image: it is to be shown.
void ClientArea::CanvasTouched(const QRect& logical) {
  if (painting_) return;  // inside paintEvent: this paint shows it
  // Scaled, Qt may round a logical rectangle to other device pixels than
  // the canvas did: a logical pixel more all round covers them.
  const QRect r = scale_ == 1 ? logical : logical.adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), logical_);
  ++counters_.requests;
  counters_.requestedPixels += std::int64_t{r.width()} * r.height();
  pacer_.Drawn(r);
}

}  // namespace platform
