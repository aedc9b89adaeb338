// The canvas's raster rules, checked pixel by pixel on a plain image.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/test_images.h"

using platform::TColor;
using platform::TRect;

namespace {

// Tests draw on an image filled with kBack and read single pixels back, so the colour found tells
// what reached a place: kPen for outlines and lines, kFill for the brush, kBack for nothing. Pen,
// brush and pen position stay set on the canvas between calls, so the order of settings and
// drawing calls matters within a test. Two further checks look at the whole result: the set of
// colours present shows stray or blended pixels, and the touched region shows what the canvas
// reported as changed. Parameterized tests run one body over several boxes, line directions or
// drawing calls.
constexpr TColor kBack = 0x00990000;
constexpr TColor kPen = 0x00FFFFFF;
constexpr TColor kFill = 0x0000FF00;

// True if at least one pixel of the column has the colour in rows y0 up to but not including y1;
// an empty range gives false. One hit is enough, so a caller need not know at which row a curve
// meets the column.
bool ColumnHas(const ImageCanvas& c, int x, int y0, int y1, TColor colour) {
  for (int y = y0; y < y1; ++y)
    if (c.At(x, y) == colour) return true;
  return false;
}

bool RowHas(const ImageCanvas& c, int y, int x0, int x1, TColor colour) {
  for (int x = x0; x < x1; ++x)
    if (c.At(x, y) == colour) return true;
  return false;
}

}  // namespace

TEST(CanvasFillRect, ExcludesTheRightColumnAndTheBottomRow) {
  ImageCanvas c(12, 12, kBack);
  c.canvas.Brush().SetColor(kFill);
  // Right and bottom are exclusive: columns 2 to 6 and rows 3 to 8 are filled, 5 by 6 pixels.
  c.canvas.FillRect(TRect{2, 3, 7, 9});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 9;
      EXPECT_EQ(c.At(x, y), inside ? kFill : kBack) << x << "," << y;
    }
}

TEST(CanvasFillRect, EmptyRectangleOrClearBrushFillsNothing) {
  ImageCanvas c(10, 10, kBack);
  c.canvas.Brush().SetColor(kFill);
  // Left equals right, so the width is zero although the height is 4.
  c.canvas.FillRect(TRect{5, 5, 5, 9});
  // Reversed corners count as empty here and are not swapped, unlike those given to Ellipse.
  c.canvas.FillRect(TRect{8, 8, 2, 2});
  // The clear style comes after the two empty rectangles: set earlier, it would let them pass
  // whatever FillRect did with them.
  c.canvas.Brush().SetStyle(platform::TBrushStyle::bsClear);
  c.canvas.FillRect(TRect{0, 0, 10, 10});
  EXPECT_EQ(c.Colours(), std::set<TColor>{kBack});
}

TEST(CanvasFillRect, ColourValueIsBlueGreenRedFromHighToLow) {
  ImageCanvas c(4, 4, kBack);
  // Three different bytes, so that any swap of channels shows: the low byte 0x11 must come out as
  // red and the high one 0x33 as blue.
  c.canvas.Brush().SetColor(0x00332211);
  c.canvas.FillRect(TRect{0, 0, 4, 4});
  const QRgb rgb = c.image.pixel(1, 1);
  EXPECT_EQ(qRed(rgb), 0x11);
  EXPECT_EQ(qGreen(rgb), 0x22);
  EXPECT_EQ(qBlue(rgb), 0x33);
}

TEST(CanvasFillRect, NegativeColourNamesASystemColour) {
  ImageCanvas c(4, 4, kBack);
  c.canvas.Brush().SetColor(platform::clBtnFace);
  c.canvas.FillRect(TRect{0, 0, 4, 4});
  // The expected colour is read from the palette at run time, so the test does not depend on the
  // desktop's theme.
  EXPECT_EQ(c.image.pixelColor(2, 2).rgb(), QApplication::palette().color(QPalette::Button).rgb());
}

// A box to inscribe an ellipse in, with its right and bottom edges exclusive as in FillRect.
struct EllipseCase {
  TRect box;
};

class CanvasEllipseWithThinPen : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(CanvasEllipseWithThinPen, TouchesEachSideOfItsRectangleFromInside) {
  const TRect b = GetParam().box;
  ImageCanvas c(40, 30, kBack);
  c.canvas.Pen().SetWidth(1);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Brush().SetColor(kFill);
  c.canvas.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // For the box that covers the whole image no pixel is outside, so there only the checks
      // after the loop count.
      if (x < b.Left || x >= b.Right || y < b.Top || y >= b.Bottom) {
        EXPECT_EQ(c.At(x, y), kBack) << "outside the box at " << x << "," << y;
      }
    }
  }
  // Each side is touched near its middle (within the middle third).
  const int h3 = b.Height() / 3, w3 = b.Width() / 3;
  // For the box {3, 4, 24, 17} the height is 13 and h3 is 4, so rows 8 to 12 of column 3 are
  // searched. The opposite side is column 23, one less than the exclusive right edge.
  EXPECT_TRUE(ColumnHas(c, b.Left, b.Top + h3, b.Bottom - h3, kPen));
  EXPECT_TRUE(ColumnHas(c, b.Right - 1, b.Top + h3, b.Bottom - h3, kPen));
  EXPECT_TRUE(RowHas(c, b.Top, b.Left + w3, b.Right - w3, kPen));
  EXPECT_TRUE(RowHas(c, b.Bottom - 1, b.Left + w3, b.Right - w3, kPen));
  // The corners of the box stay outside the ellipse; its centre is filled.
  EXPECT_EQ(c.At(b.Left, b.Top), kBack);
  EXPECT_EQ(c.At(b.Right - 1, b.Bottom - 1), kBack);
  EXPECT_EQ(c.At((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2), kFill);
}

INSTANTIATE_TEST_SUITE_P(Boxes, CanvasEllipseWithThinPen,
                         ::testing::Values(EllipseCase{{3, 4, 24, 17}},   // odd sizes
                                           EllipseCase{{3, 4, 23, 16}},   // even sizes
                                           EllipseCase{{0, 0, 40, 30}},   // the whole image
                                           EllipseCase{{5, 5, 12, 25}}));  // tall and narrow

TEST(CanvasEllipse, ReversedCornersDrawTheSameEllipse) {
  ImageCanvas a(30, 30, kBack), b(30, 30, kBack);
  // Both canvases get the same tools, so the order of the corners is the only difference between
  // the images.
  for (ImageCanvas* c : {&a, &b}) {
    c->canvas.Pen().SetColor(kPen);
    c->canvas.Brush().SetColor(kFill);
  }
  a.canvas.Ellipse(2, 3, 25, 20);
  b.canvas.Ellipse(25, 20, 2, 3);
  EXPECT_EQ(a.image, b.image);
}

TEST(CanvasEllipse, WidePenIsCentredOnTheInscribedOutline) {
  // Box 61 x 61 with its centre at (50, 50): the outline runs through the
  // box's outermost pixels, and a 12-pixel pen reaches 6 pixels beyond.
  ImageCanvas c(100, 100, kBack);
  c.canvas.Pen().SetWidth(12);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Brush().SetColor(kFill);
  c.canvas.Ellipse(20, 20, 81, 81);
  // The outline is 30 pixels from the centre, so the pen covers distances 24 to 36. Columns 15 and
  // 25 are 35 and 25 away and get the pen, column 13 is 37 away and stays background, and column
  // 30, only 20 away, shows the brush. The reads avoid distance 36 itself, where rounding would
  // decide.
  EXPECT_EQ(c.At(15, 50), kPen);
  EXPECT_EQ(c.At(25, 50), kPen);
  EXPECT_EQ(c.At(13, 50), kBack);
  EXPECT_EQ(c.At(85, 50), kPen);
  EXPECT_EQ(c.At(87, 50), kBack);
  EXPECT_EQ(c.At(50, 15), kPen);
  EXPECT_EQ(c.At(50, 13), kBack);
  EXPECT_EQ(c.At(50, 85), kPen);
  EXPECT_EQ(c.At(50, 87), kBack);
  EXPECT_EQ(c.At(30, 50), kFill);
  EXPECT_EQ(c.At(50, 50), kFill);
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
};

class CanvasThinLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CanvasThinLine, DrawsFromTheStartUpToButExcludingTheEndPoint) {
  const LineCase& l = GetParam();
  ImageCanvas c(20, 20, kBack);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Pen().SetWidth(1);
  c.canvas.MoveTo(l.x1, l.y1);
  c.canvas.LineTo(l.x2, l.y2);
  EXPECT_EQ(c.At(l.x1, l.y1), kPen);
  EXPECT_EQ(c.At(l.x2, l.y2), kBack);
  // One pixel per step of the longer axis, the end point not among them.
  const int steps = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
  int drawn = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) drawn += c.At(x, y) == kPen;
  // The steep case goes from (3, 2) to (6, 14): 3 across and 12 down, so exactly 12 pixels. A gap,
  // a doubled step or a drawn end point would change the count.
  EXPECT_EQ(drawn, steps);
  // The pen moves to the end point although that pixel is not drawn, which lets the next LineTo
  // start there.
  EXPECT_EQ(c.canvas.PenPos(), (platform::TPoint{l.x2, l.y2}));
}

INSTANTIATE_TEST_SUITE_P(Directions, CanvasThinLine,
                         ::testing::Values(LineCase{"Right", 2, 5, 9, 5}, LineCase{"Left", 9, 5, 2, 5},
                                           LineCase{"Down", 4, 1, 4, 9}, LineCase{"Up", 4, 9, 4, 1},
                                           LineCase{"Diagonal", 1, 1, 8, 8}, LineCase{"BackDiagonal", 12, 3, 5, 10},
                                           LineCase{"Steep", 3, 2, 6, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasThinLine, ConsecutiveLinesMeetWithoutGapOrOverlap) {
  ImageCanvas c(20, 20, kBack);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.MoveTo(2, 2);
  c.canvas.LineTo(10, 2);
  // No MoveTo in between: this line starts where the last one left the pen.
  c.canvas.LineTo(10, 10);
  EXPECT_EQ(c.At(9, 2), kPen);
  EXPECT_EQ(c.At(10, 2), kPen);  // drawn by the second line, as its start
  EXPECT_EQ(c.At(10, 9), kPen);
  EXPECT_EQ(c.At(10, 10), kBack);
}

TEST(CanvasWideLine, TwelvePixelPenHasRoundEnds) {
  ImageCanvas c(100, 100, kBack);
  c.canvas.Pen().SetWidth(12);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.MoveTo(30, 30);
  c.canvas.LineTo(60, 30);
  EXPECT_EQ(c.At(60, 30), kPen);  // the end point is under the round end
  EXPECT_EQ(c.At(64, 30), kPen);  // 4 beyond the end, within the radius
  EXPECT_EQ(c.At(26, 30), kPen);  // 4 before the start
  // This point is 5 right of and 5 below the end, about 7.1 away and so outside the radius of 6,
  // while a square cap would reach 6 in both directions.
  EXPECT_EQ(c.At(65, 35), kBack);  // where a square cap's corner would be
  EXPECT_EQ(c.At(25, 25), kBack);
  EXPECT_EQ(c.At(68, 30), kBack);
  EXPECT_EQ(c.At(45, 25), kPen);  // half the width on either side
  EXPECT_EQ(c.At(45, 35), kPen);
  EXPECT_EQ(c.At(45, 22), kBack);
  EXPECT_EQ(c.At(45, 38), kBack);
}

TEST(CanvasWideLine, DiagonalLineHasRoundEndsToo) {
  ImageCanvas c(100, 100, kBack);
  c.canvas.Pen().SetWidth(12);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.MoveTo(30, 30);
  c.canvas.LineTo(60, 60);
  EXPECT_EQ(c.At(63, 63), kPen);   // 4.2 beyond the end along the line
  EXPECT_EQ(c.At(66, 66), kBack);  // 8.5 beyond: outside the round end
  // On a slanted line the round end is still measured by distance from the end point: 4 across and
  // 4 up is inside the radius of 6.
  EXPECT_EQ(c.At(64, 56), kPen);   // 5.7 from the end point, across the line
  EXPECT_EQ(c.At(67, 53), kBack);  // a square cap would reach here
}

TEST(CanvasPen, NegativeWidthIsIgnored) {
  ImageCanvas c(40, 40, kBack);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Pen().SetWidth(5);
  c.canvas.Pen().SetWidth(-3);
  // The earlier width stays in force; the negative one is neither stored nor turned positive.
  EXPECT_EQ(c.canvas.Pen().Width(), 5);
  c.canvas.MoveTo(5, 20);
  c.canvas.LineTo(35, 20);
  // A 5-pixel pen centred on row 20 covers rows 18 to 22. Rows 16 and 24 would be reached only by
  // a wider pen.
  EXPECT_EQ(c.At(20, 18), kPen);
  EXPECT_EQ(c.At(20, 22), kPen);
  EXPECT_EQ(c.At(20, 16), kBack);
  EXPECT_EQ(c.At(20, 24), kBack);
}

TEST(CanvasPen, ZeroWidthDrawsAOnePixelLine) {
  ImageCanvas c(20, 20, kBack);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Pen().SetWidth(0);
  c.canvas.MoveTo(2, 10);
  c.canvas.LineTo(15, 10);
  EXPECT_EQ(c.At(8, 10), kPen);
  EXPECT_EQ(c.At(8, 9), kBack);
  EXPECT_EQ(c.At(8, 11), kBack);
}

TEST(Canvas, DrawsWithoutAntialiasing) {
  ImageCanvas c(120, 120, kBack);
  c.canvas.Pen().SetColor(kPen);
  // Brush and pen share one colour, so a correct drawing leaves just two colours on the image.
  c.canvas.Brush().SetColor(kPen);
  c.canvas.Pen().SetWidth(1);
  c.canvas.Ellipse(5, 5, 57, 40);
  c.canvas.Pen().SetWidth(12);
  c.canvas.Ellipse(60, 10, 110, 47);
  c.canvas.MoveTo(10, 60);
  // This slope of 51 down to 87 across crosses pixel borders at many different fractions, where
  // smoothing would leave blended shades.
  c.canvas.LineTo(97, 111);
  c.canvas.Pen().SetWidth(3);
  c.canvas.MoveTo(100, 60);
  c.canvas.LineTo(60, 117);
  // A single smoothed edge pixel would add a third colour to the set.
  EXPECT_EQ(c.Colours(), (std::set<TColor>{kBack, kPen}));
}

namespace {

// Six pixels for a bitmap 3 wide and 2 high, top row first: black, white, red, then green, blue,
// black. The rows differ, so a picture drawn upside down is noticed.
std::vector<TColor> SpritePixels() {
  // Black included: an opaque copy must not treat it as transparent.
  return {0x00000000, 0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x00000000};
}

}  // namespace

TEST(CanvasDraw, CopiesEveryPixelOpaquelyIncludingBlack) {
  platform::TBitmap sprite;
  sprite.LoadFromBytes(Bmp24(3, 2, SpritePixels()));
  ASSERT_EQ(sprite.Width(), 3);
  ImageCanvas c(10, 10, kBack);
  c.canvas.Draw(4, 5, &sprite);
  const std::vector<TColor> expected = SpritePixels();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
      // Turns a canvas position into an index in the row-by-row list: (5, 6) gives (6 - 5) * 3 +
      // (5 - 4) = 4, the blue pixel.
      const TColor want = inside ? expected[static_cast<std::size_t>((y - 5) * 3 + (x - 4))] : kBack;
      EXPECT_EQ(c.At(x, y), want) << x << "," << y;
    }
}

TEST(CanvasDraw, BitmapPartlyOutsideIsCutAtTheEdge) {
  platform::TBitmap sprite;
  sprite.LoadFromBytes(Bmp24(3, 2, SpritePixels()));
  ImageCanvas c(10, 10, kBack);
  c.canvas.Draw(-1, -1, &sprite);
  // With the corner at (-1, -1) the sprite's top row and left column fall off. Its pixel (1, 1),
  // index 4, lands at (0, 0), and index 5 lands beside it.
  EXPECT_EQ(c.At(0, 0), SpritePixels()[4]);
  EXPECT_EQ(c.At(1, 0), SpritePixels()[5]);
  EXPECT_EQ(c.At(2, 0), kBack);
  EXPECT_EQ(c.At(0, 1), kBack);
}

TEST(CanvasDraw, AbsentOrEmptyBitmapDrawsNothing) {
  ImageCanvas c(10, 10, kBack);
  platform::TBitmap empty;
  c.canvas.Draw(0, 0, nullptr);
  c.canvas.Draw(0, 0, &empty);
  EXPECT_EQ(c.Colours(), std::set<TColor>{kBack});
  // Nothing may be reported as touched either, not just nothing drawn.
  EXPECT_TRUE(c.touched.isEmpty());
}

TEST(Canvas, ClipRestrictsEveryOperation) {
  ImageCanvas c(30, 30, kBack);
  const QRegion clip(QRect(10, 10, 10, 10));
  // The clip covers pixels 10 to 19 in both directions and stays in force for all drawing until it
  // is taken off with a null pointer below.
  platform::SetCanvasClip(c.canvas, &clip);
  c.canvas.Brush().SetColor(kFill);
  c.canvas.FillRect(TRect{0, 0, 30, 30});
  c.canvas.Pen().SetWidth(12);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.MoveTo(0, 25);
  // The 12-pixel pen on row 25 reaches up to row 19, the last row of the clip, so the line shows
  // there and leaves the fill at row 15 alone.
  c.canvas.LineTo(29, 25);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (!clip.contains(QPoint(x, y))) {
        EXPECT_EQ(c.At(x, y), kBack) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(c.At(15, 15), kFill);
  EXPECT_EQ(c.At(15, 19), kPen);
  // The report must be cut to the clip as the pixels are.
  EXPECT_TRUE(clip.boundingRect().contains(c.touched.boundingRect()));

  platform::SetCanvasClip(c.canvas, nullptr);
  // The brush still has its colour, so a fill that now reaches (0, 0) proves that the clip is
  // gone.
  c.canvas.FillRect(TRect{0, 0, 30, 30});
  EXPECT_EQ(c.At(0, 0), kFill);
}

// One drawing call or short sequence to run on a canvas whose colours the test has already set;
// the operation sets the pen's width itself where it matters.
struct Operation {
  const char* name;
  std::function<void(platform::TCanvas&)> run;
};

class CanvasTouched : public ::testing::TestWithParam<Operation> {};

// The form shows only what its canvas reports as touched: every changed
// pixel must lie in the reported rectangles.
TEST_P(CanvasTouched, ReportsEveryPixelItChanged) {
  ImageCanvas c(80, 80, kBack);
  c.canvas.Pen().SetColor(kPen);
  c.canvas.Brush().SetColor(kFill);
  // A deep copy, so later drawing cannot change it.
  const QImage before = c.image.copy();
  GetParam().run(c.canvas);
  int changed = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      if (c.image.pixel(x, y) != before.pixel(x, y)) {
        ++changed;
        // The check goes one way: the report may cover more than what changed, but never miss a
        // changed pixel.
        EXPECT_TRUE(c.touched.contains(QPoint(x, y))) << x << "," << y;
      }
  // Without this an operation that drew nothing would pass.
  EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CanvasTouched,
    ::testing::Values(
        Operation{"FillRect", [](platform::TCanvas& k) { k.FillRect(TRect{3, 4, 20, 9}); }},
        Operation{"ThinEllipse", [](platform::TCanvas& k) { k.Ellipse(10, 10, 40, 30); }},
        Operation{"WideEllipse",
                  [](platform::TCanvas& k) {
                    // The wide pen paints about 6 pixels beyond the ellipse's box, so a report of
                    // the box alone would fail.
                    k.Pen().SetWidth(12);
                    k.Ellipse(20, 20, 50, 45);
                  }},
        Operation{"ThinLine",
                  [](platform::TCanvas& k) {
                    k.MoveTo(70, 5);
                    k.LineTo(5, 70);
                  }},
        Operation{"WideLineUpwards",
                  [](platform::TCanvas& k) {
                    k.Pen().SetWidth(12);
                    k.MoveTo(40, 70);
                    // The end lies above the start, so a rectangle made from the two points
                    // without sorting them would have a negative height.
                    k.LineTo(60, 20);
                  }},
        Operation{"WideLineOfNoLength",
                  [](platform::TCanvas& k) {
                    k.Pen().SetWidth(12);
                    k.MoveTo(40, 40);
                    // A line from a point to itself must still leave a mark under the wide pen,
                    // since the test demands a changed pixel.
                    k.LineTo(40, 40);
                  }},
        Operation{"Sprite",
                  [](platform::TCanvas& k) {
                    platform::TBitmap sprite;
                    sprite.LoadFromBytes(Bmp24(3, 2, SpritePixels()));
                    k.Draw(70, 75, &sprite);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Canvas, WithoutSurfaceDrawsNothingAndReadsMinusOne) {
  platform::TCanvas canvas;
  canvas.FillRect(TRect{0, 0, 10, 10});
  canvas.Ellipse(0, 0, 10, 10);
  // No pixel can be drawn, yet the pen position must still move to (5, 5), as checked below.
  canvas.LineTo(5, 5);
  // Plain colour values are not negative, so -1 cannot be mistaken for a pixel's colour.
  EXPECT_EQ(canvas.Pixel(0, 0), -1);
  EXPECT_EQ(canvas.Width(), 0);
  EXPECT_EQ(canvas.PenPos(), (platform::TPoint{5, 5}));
}

TEST(Canvas, PixelOutsideTheSurfaceIsMinusOne) {
  ImageCanvas c(5, 5, kBack);
  EXPECT_EQ(c.At(-1, 0), -1);
  // Valid coordinates run from 0 to 4, so 5 is the first one outside on either axis; the last read
  // shows that the corner (4, 4) still counts as inside.
  EXPECT_EQ(c.At(5, 0), -1);
  EXPECT_EQ(c.At(0, 5), -1);
  EXPECT_EQ(c.At(4, 4), kBack);
}
