#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "platform/bitmap.h"
#include "qt/qt_bridge.h"

namespace platform {

struct TCanvas::Impl {
  QImage* image = nullptr;
  std::function<void(const QRect&)> touched;
  std::optional<QRegion> clip;
  qreal scale = 1;  // device pixels to a logical pixel

  /// Starts a painter on the image with our raster settings, or returns
  /// false when there is nothing to draw on. The painter works in logical
  /// pixels; where `device`, in the image's own pixels (the clip is set in
  /// logical pixels either way).
  bool Begin(QPainter& painter, bool device = false) {
    if (!image || image->isNull()) return false;
    painter.begin(image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (scale != 1) painter.scale(scale, scale);
    if (clip) painter.setClipRegion(*clip);
    if (device) painter.resetTransform();
    return true;
  }

  QRect Device(const QRect& r) const { return DeviceRect(r, scale, image ? image->size() : QSize()); }

  /// Whether plain pixel writes may stand in for the painter: an image of
  /// our own pixel format and no clip.
  bool Direct() const { return image && !image->isNull() && image->format() == QImage::Format_RGB32 && !clip; }

  /// The image's size in logical pixels.
  QSize Logical() const {
    if (!image) return {0, 0};
    return LogicalSize(image->size(), scale);
  }

  void Touched(const QRect& r) {
    if (!image) return;
    QRect visible = r & QRect(QPoint(0, 0), Logical());
    if (clip) visible &= clip->boundingRect();
    if (!visible.isEmpty() && touched) touched(visible);
  }
};

namespace {

QRect Normalised(int x1, int y1, int x2, int y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

QPen MakePen(const TPen& pen, qreal scale) {
  const int width = std::max(pen.Width(), 1);
  // A one-pixel line with flat ends leaves its end point undrawn; a wide
  // pen has round ends and joins, as classic geometric pens do. Scaled, a
  // one-pixel pen is a logical pixel wide, as thick as the rest.
  QPen result(ToQColor(pen.Color()), width <= 1 && scale == 1 ? 0 : width, Qt::SolidLine,
              width <= 1 ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
  return result;
}

/// The pixels of a one-pixel line from `from` up to, not including, `to`:
/// one per step along the longer axis, the other coordinate rounded to the
/// nearest pixel.
QPolygon ThinLinePoints(TPoint from, TPoint to) {
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  QPolygon points;
  points.reserve(steps);
  for (int i = 0; i < steps; ++i) {
    // Integer rounding of from + i * d / steps, halves away from the start.
    const auto along = [&](int start, int d) {
      const long long num = 2LL * i * d + (d >= 0 ? steps : -steps);
      return start + static_cast<int>(num / (2LL * steps));
    };
    points << QPoint(along(from.X, dx), along(from.Y, dy));
  }
  return points;
}

// A small fill with an opaque colour and a plain copy of a picture are what
// every timer tick draws. Starting a painter costs several times what they
// do, so they write the pixels directly, exactly as the painter would.
// Larger fills go to the painter, whose own fill is the faster one there.
constexpr qsizetype kDirectFillMaxPixels = 8192;

void FillDirect(QImage& image, const QRect& rect, QRgb value) {
  const QRect area = rect & image.rect();
  if (area.isEmpty()) return;
  uchar* const bits = image.bits();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* const line = reinterpret_cast<QRgb*>(bits + qsizetype{y} * image.bytesPerLine()) + area.left();
    std::fill_n(line, area.width(), value);
  }
}

/// Copies `size` pixels of `source` from its top-left corner to (x, y).
void CopyDirect(QImage& image, int x, int y, const QImage& source, const QSize& size) {
  const QRect area = QRect(QPoint(x, y), size.boundedTo(source.size())) & image.rect();
  if (area.isEmpty()) return;
  uchar* const bits = image.bits();
  const std::size_t rowBytes = std::size_t(area.width()) * sizeof(QRgb);
  for (int row = area.top(); row <= area.bottom(); ++row) {
    const uchar* from = source.constScanLine(row - y) + std::size_t(area.left() - x) * sizeof(QRgb);
    std::memcpy(bits + qsizetype{row} * image.bytesPerLine() + std::size_t(area.left()) * sizeof(QRgb), from,
                rowBytes);
  }
}

}  // namespace

TCanvas::TCanvas() : d_(std::make_unique<Impl>()) {}
TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& r) {
  if (brush_.Style() == TBrushStyle::bsClear || r.Right <= r.Left || r.Bottom <= r.Top) return;
  const QRect rect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  const QColor colour = ToQColor(brush_.Color());
  // Filled by whole device pixels, edge to edge with its neighbours.
  const QRect device = d_->Device(rect);
  if (d_->Direct() && colour.alpha() == 255 && qsizetype{device.width()} * device.height() <= kDirectFillMaxPixels) {
    FillDirect(*d_->image, device, colour.rgb());
    d_->Touched(rect);
    return;
  }
  QPainter painter;
  if (!d_->Begin(painter, true)) return;
  painter.fillRect(device, colour);
  painter.end();
  d_->Touched(rect);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const QRect box = Normalised(x1, y1, x2, y2);
  if (box.width() < 1 || box.height() < 1) return;
  QPainter painter;
  if (!d_->Begin(painter)) return;
  const QPen pen = MakePen(pen_, d_->scale);
  painter.setPen(pen);
  if (brush_.Style() == TBrushStyle::bsSolid)
    painter.setBrush(ToQColor(brush_.Color()));
  else
    painter.setBrush(Qt::NoBrush);
  // The outline runs through the centres of the box's outermost pixels.
  painter.drawEllipse(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
  painter.end();
  const int grow = pen.width() / 2 + 1;
  d_->Touched(box.adjusted(-grow, -grow, grow, grow));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  penPos_ = {x, y};
  QPainter painter;
  if (!d_->Begin(painter)) return;
  const QPen pen = MakePen(pen_, d_->scale);
  painter.setPen(pen);
  if (from.X == x && from.Y == y) {
    // A line of no length: a wide pen leaves its round dot, a thin one nothing.
    if (pen.width() > 1) painter.drawPoint(QPointF(x, y));
  } else if (pen.width() > 1) {
    painter.drawLine(QPoint(from.X, from.Y), QPoint(x, y));
  } else {
    // A thin line is stepped from its start, so that the end point is the
    // one left out whichever way the line runs (the painter's own thin
    // lines leave out the left or upper end instead). Scaled, each of its
    // pixels is filled as the cell of device pixels it stands for.
    const QPolygon points = ThinLinePoints(from, TPoint{x, y});
    if (d_->scale == 1) {
      painter.drawPoints(points);
    } else {
      painter.resetTransform();
      for (const QPoint& p : points) painter.fillRect(d_->Device(QRect(p, QSize(1, 1))), pen.color());
    }
  }
  painter.end();
  const int grow = pen.width() / 2 + 2;
  d_->Touched(Normalised(from.X, from.Y, x + 1, y + 1).adjusted(-grow, -grow, grow, grow));
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  const QRect target(x, y, bitmap->Width(), bitmap->Height());
  // Scaled, the picture is the same at every place: one scaled copy of it,
  // put at the device pixel where the logical corner falls and cut to the
  // target's device pixels, so that whatever wipes the target wipes it.
  const QImage& image = ScaledImageOf(*bitmap, d_->scale);
  const QRect device = d_->Device(target);
  const QPoint at = device.topLeft();
  if (d_->Direct() && image.format() == QImage::Format_RGB32) {
    CopyDirect(*d_->image, at.x(), at.y(), image, device.size());
    d_->Touched(target);
    return;
  }
  QPainter painter;
  if (!d_->Begin(painter, true)) return;
  const QRect drawn(at, device.size().boundedTo(image.size()));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(at, image, QRect(QPoint(0, 0), drawn.size()));
  painter.end();
  d_->Touched(target);
}

TColor TCanvas::Pixel(int x, int y) const {
  if (!d_->image || !QRect(QPoint(0, 0), d_->Logical()).contains(x, y)) return -1;
  // Scaled, the first device pixel of the logical one.
  const QPoint at = d_->Device(QRect(x, y, 1, 1)).topLeft();
  if (!d_->image->valid(at)) return -1;
  const QRgb rgb = d_->image->pixel(at);
  return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

int TCanvas::Width() const { return d_->Logical().width(); }
int TCanvas::Height() const { return d_->Logical().height(); }

void AttachCanvas(TCanvas& canvas, QImage* image, std::function<void(const QRect&)> touched, qreal scale) {
  canvas.impl()->image = image;
  canvas.impl()->touched = std::move(touched);
  canvas.impl()->scale = scale;
}

void SetCanvasScale(TCanvas& canvas, qreal scale) { canvas.impl()->scale = scale; }

int DeviceEdge(int v, qreal scale) { return scale == 1 ? v : static_cast<int>(std::floor(v * scale + 0.5)); }

// The products are rounded first to a millionth of a pixel, so that a
// scale such as 1.1 gives the whole number it means.
QSize DeviceSize(const QSize& logical, qreal scale) {
  if (scale == 1) return logical;
  const auto up = [&](int v) { return static_cast<int>(std::ceil(v * scale - 1e-6)); };
  return {up(logical.width()), up(logical.height())};
}

QSize LogicalSize(const QSize& device, qreal scale) {
  if (scale == 1) return device;
  const auto down = [&](int v) { return static_cast<int>(std::floor(v / scale + 1e-6)); };
  return {down(device.width()), down(device.height())};
}

QRect DeviceRect(const QRect& r, qreal scale, const QSize& device) {
  if (scale == 1) return r;
  const QSize logical = LogicalSize(device, scale);
  const auto edge = [&](int v, int last, int deviceLast) { return v >= last ? deviceLast : DeviceEdge(v, scale); };
  return QRect(QPoint(DeviceEdge(r.left(), scale), DeviceEdge(r.top(), scale)),
               QPoint(edge(r.left() + r.width(), logical.width(), device.width()) - 1,
                      edge(r.top() + r.height(), logical.height(), device.height()) - 1));
}

void SetCanvasClip(TCanvas& canvas, const QRegion* clip) {
  if (clip)
    canvas.impl()->clip = *clip;
  else
    canvas.impl()->clip.reset();
}

QColor ToQColor(TColor color) {
  if (color >= 0) return QColor(RedOf(color), GreenOf(color), BlueOf(color));
  // System colours by their index in the classic table, each mapped to the
  // nearest role of the desktop's palette.
  const QPalette palette = QApplication::palette();
  switch (color & 0xFF) {
    case 0: return palette.color(QPalette::Button);          // scroll bar
    case 1: return palette.color(QPalette::Window);          // desktop
    case 2: case 27: return palette.color(QPalette::Highlight);  // active caption
    case 3: case 28: return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4: case 30: return palette.color(QPalette::Window);     // menu, menu bar
    case 5: return palette.color(QPalette::Base);            // window
    case 6: return palette.color(QPalette::Shadow);          // window frame
    case 7: return palette.color(QPalette::WindowText);      // menu text
    case 8: return palette.color(QPalette::Text);            // window text
    case 9: return palette.color(QPalette::HighlightedText); // caption text
    case 10: case 11: return palette.color(QPalette::Mid);   // borders
    case 12: return palette.color(QPalette::Mid);            // application workspace
    case 13: case 29: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);         // button face
    case 16: return palette.color(QPalette::Dark);           // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return palette.color(QPalette::ButtonText);
    case 19: return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return palette.color(QPalette::Light);          // button highlight
    case 21: return palette.color(QPalette::Shadow);         // dark 3-D shadow
    case 22: return palette.color(QPalette::Midlight);       // 3-D light
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    case 26: return palette.color(QPalette::Link);           // hot light
    default: return QColor(Qt::black);
  }
}

}  // namespace platform
