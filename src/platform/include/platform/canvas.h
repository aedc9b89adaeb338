// The drawing surface of a form's client area, with the classic raster rules.
#pragma once

#include <memory>

#include "platform/types.h"

namespace platform {

class TBitmap;

/// Line pen. A negative width is ignored; widths 0 and 1 both draw
/// one-pixel lines.
class TPen {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  int Width() const { return width_; }
  void SetWidth(int width) {
    if (width >= 0) width_ = width;
  }

private:
  TColor color_ = clBlack;
  int width_ = 1;
};

enum class TBrushStyle { bsSolid, bsClear };

/// Fill brush. A clear brush fills nothing.
class TBrush {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style) { style_ = style; }

private:
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

/// The raster operation for drawing a bitmap (its classic ternary code).
/// The one the canvas has is the plain source copy, which the game sets.
using TCopyMode = std::int32_t;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;

/// Draws at once onto the pixels it belongs to, from any handler; every
/// operation asks for the rectangle it touched to be shown on screen.
/// No antialiasing anywhere:
/// - FillRect excludes the right column and the bottom row;
/// - Ellipse is inscribed in its rectangle the same way (with a one-pixel
///   pen it stays inside; a wider pen is centred on that outline);
/// - LineTo excludes its end point (a wide pen has round ends, which
///   cover it);
/// - Draw copies a bitmap 1:1 by its top-left corner, opaquely: every pixel
///   replaces the one beneath (cmSrcCopy).
class TCanvas {
public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }

  /// Fills with the brush; the pen is not used.
  void FillRect(const TRect& rect);
  /// Outlined with the pen, filled with the brush.
  void Ellipse(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  /// Draws with the pen from the pen position to (x, y), then moves there.
  void LineTo(int x, int y);
  TPoint PenPos() const { return penPos_; }
  /// An absent or empty bitmap draws nothing.
  void Draw(int x, int y, const TBitmap* bitmap);

  /// The colour of one pixel, or -1 outside the surface.
  TColor Pixel(int x, int y) const;
  int Width() const;
  int Height() const;

  struct Impl;
  Impl* impl() const { return d_.get(); }

private:
  TPen pen_;
  TBrush brush_;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
