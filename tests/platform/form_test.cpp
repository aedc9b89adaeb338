// A form's client area keeps its pixels: what resizes and the window
// system's paints do to them, and when OnResize and OnPaint run.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/canvas.h"
#include "platform/form.h"
#include "qt/form_window.h"
#include "qt/qt_bridge.h"

using platform::TColor;
using platform::TRect;

namespace {

// Three colours that differ, so a pixel read back tells what wrote it last: the erase to the
// form's colour, the test's own drawing, or the fill done in OnPaint.
constexpr TColor kBack = 0x00990000;
constexpr TColor kDrawn = 0x0000FF00;
constexpr TColor kPainted = 0x000000FF;

// Long enough for a machine busy with other work; a wait that holds ends
// as soon as its condition does.
constexpr int kDeadlineMs = 20000;

/// Runs the event loop until the condition holds, or the deadline passes.
bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kDeadlineMs); }

/// Delivers what is already posted (a paint asked for, a resize), so that a
/// count read next includes every event the last step caused.
void Flush() {
  // Posted events go first; processEvents then also takes what the window system has delivered.
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

// Both form handlers log to events before they call the test's hook, so the log keeps the order of
// calls even when a hook draws or reads pixels. Tests clear the log and set a hook only once
// earlier paints are done, so that counts and pixels belong to the step under test.
class FormSurface : public ::testing::Test {
protected:
  // The bounds are set before the handlers are assigned, so a resize raised by that call itself is
  // not logged.
  void SetUp() override {
    form.SetColor(kBack);
    form.SetBounds(100, 100, 300, 200);
    form.OnResize = [this](platform::TObject*) {
      events.push_back("resize " + std::to_string(form.ClientWidth()) + "x" + std::to_string(form.ClientHeight()));
      if (onResize) onResize();
    };
    form.OnPaint = [this](platform::TObject*) {
      events.push_back("paint");
      if (onPaint) onPaint();
    };
  }

  /// Shows the form and waits for its first paint.
  void ShowAndSettle() {
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(platform::NativeWidget(form), kDeadlineMs));
    ASSERT_TRUE(WaitFor([this] { return Paints() >= 1; })) << "no paint after showing";
    Flush();
    // Cleared last, after the flush, so the resize and paint that come with showing are not
    // counted by the test.
    events.clear();
  }

  /// Waits until the window has shown everything drawn on it so far: one
  /// more paint of the client widget than before the drawing.
  bool WaitForShown(int paintsBefore) {
    // The caller must read the counter before it draws; read afterwards, it could already include
    // the awaited paint, and the wait would run to the deadline. This counter is separate from
    // Paints(), which counts OnPaint calls.
    return WaitFor([&] { return platform::RepaintCountersOf(form).paints > paintsBefore; });
  }

  // Asks for the whole client area every time. Called from onPaint it therefore shows the
  // clipping: whatever keeps its old colour lay outside the region being painted.
  void FillClient(TColor colour) {
    canvas().Brush().SetColor(colour);
    canvas().FillRect(form.ClientRect());
  }

  int Paints() const { return static_cast<int>(std::count(events.begin(), events.end(), "paint")); }
  platform::TCanvas& canvas() { return *form.Canvas(); }

  platform::TForm form;
  std::vector<std::string> events;
  std::function<void()> onResize;
  std::function<void()> onPaint;
};

}  // namespace

// Shows the form directly, since ShowAndSettle would clear the very events whose order is checked
// here.
TEST_F(FormSurface, FirstResizeComesBeforeTheFirstPaint) {
  form.Show();
  ASSERT_TRUE(WaitFor([this] { return Paints() >= 1; })) << "no paint after showing";
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.front().starts_with("resize ")) << events.front();
  EXPECT_NE(events.front(), "resize 0x0");
  EXPECT_GT(form.ClientWidth(), 0);
  EXPECT_GT(form.ClientHeight(), 0);
  EXPECT_GE(Paints(), 1);
}

TEST_F(FormSurface, HiddenFormHasItsClientSizeForDrawingAtOnce) {
  form.SetClientSize(120, 80);
  EXPECT_EQ(form.ClientWidth(), 120);
  EXPECT_EQ(form.ClientHeight(), 80);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "resize 120x80");
  FillClient(kDrawn);
  // In an area 120 by 80 the last pixel is (119, 79); column 120 is already outside, where Pixel
  // gives -1.
  EXPECT_EQ(canvas().Pixel(119, 79), kDrawn);
  EXPECT_EQ(canvas().Pixel(120, 79), -1);
}

TEST_F(FormSurface, GrowingKeepsThePixelsAndErasesTheNewAreaBeforeOnResize) {
  ShowAndSettle();
  const int w = form.ClientWidth(), h = form.ClientHeight();
  FillClient(kDrawn);
  // Starts at -1, which matches neither expected colour, so the test fails if OnResize never runs.
  // The pixels are sampled inside the hook because a read after the resize could not tell whether
  // the erase came before OnResize or after it.
  TColor newAreaAtResize = -1, oldAreaAtResize = -1;
  onResize = [&] {
    newAreaAtResize = canvas().Pixel(w + 10, h + 10);
    oldAreaAtResize = canvas().Pixel(5, 5);
  };
  form.SetClientSize(w + 40, h + 30);
  ASSERT_TRUE(WaitFor([&] { return form.ClientWidth() == w + 40 && form.ClientHeight() == h + 30; }));
  ASSERT_EQ(form.ClientWidth(), w + 40);
  ASSERT_EQ(form.ClientHeight(), h + 30);
  EXPECT_EQ(newAreaAtResize, kBack);
  EXPECT_EQ(oldAreaAtResize, kDrawn);
  // The old area's last pixel is kept, while the new strips on the right and at the bottom hold
  // the form's colour.
  EXPECT_EQ(canvas().Pixel(w - 1, h - 1), kDrawn);
  EXPECT_EQ(canvas().Pixel(w + 20, 5), kBack);
  EXPECT_EQ(canvas().Pixel(5, h + 20), kBack);
}

TEST_F(FormSurface, AreaLostByShrinkingComesBackErased) {
  ShowAndSettle();
  const int w = form.ClientWidth(), h = form.ClientHeight();
  // The fill on the screen before the shrinking: a paint of it still owed
  // when the size changes would come after the resize's own paint, as an
  // exposure, and erase it.
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  ASSERT_TRUE(WaitForShown(shown));
  form.SetClientSize(w - 50, h - 40);
  ASSERT_TRUE(WaitFor([&] { return form.ClientWidth() == w - 50 && form.ClientHeight() == h - 40; }));
  Flush();
  EXPECT_EQ(canvas().Pixel(w - 51, h - 41), kDrawn);
  form.SetClientSize(w, h);
  ASSERT_TRUE(WaitFor([&] { return form.ClientWidth() == w && form.ClientHeight() == h; }));
  Flush();
  EXPECT_EQ(canvas().Pixel(w - 51, h - 41), kDrawn);
  EXPECT_EQ(canvas().Pixel(w - 10, h - 10), kBack);
}

TEST_F(FormSurface, SystemPaintErasesItsRegionThenPaintsClippedToIt) {
  ShowAndSettle();
  int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  // The fill has to reach the screen first; its pending repaint could otherwise join the small
  // update below and widen the painted region.
  ASSERT_TRUE(WaitForShown(shown));
  events.clear();
  onPaint = [this] { FillClient(kPainted); };
  platform::NativeClientWidget(form)->update(QRect(10, 10, 20, 20));
  ASSERT_TRUE(WaitFor([this] { return Paints() >= 1; })) << "no paint for the region";
  Flush();
  EXPECT_EQ(Paints(), 1);
  // The region starts at 10 and is 20 wide, so it covers 10 to 29. Pixels 9 and 30 are just
  // outside and keep the drawing, although the hook fills the whole client area.
  EXPECT_EQ(canvas().Pixel(10, 10), kPainted);
  EXPECT_EQ(canvas().Pixel(29, 29), kPainted);
  EXPECT_EQ(canvas().Pixel(9, 10), kDrawn);
  EXPECT_EQ(canvas().Pixel(30, 29), kDrawn);
  EXPECT_EQ(canvas().Pixel(100, 100), kDrawn);
}

TEST_F(FormSurface, SystemPaintWithoutDrawingLeavesTheFormColour) {
  ShowAndSettle();
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  ASSERT_TRUE(WaitForShown(shown));
  events.clear();
  platform::NativeClientWidget(form)->update(QRect(10, 10, 20, 20));
  ASSERT_TRUE(WaitFor([this] { return Paints() >= 1; })) << "no paint for the region";
  // No hook is set, so OnPaint draws nothing and only the erase of the region shows.
  EXPECT_EQ(canvas().Pixel(15, 15), kBack);
  EXPECT_EQ(canvas().Pixel(5, 5), kDrawn);
}

TEST_F(FormSurface, OwnDrawingDoesNotCallOnPaint) {
  ShowAndSettle();
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  canvas().Pen().SetWidth(12);
  canvas().Ellipse(20, 20, 80, 70);
  canvas().MoveTo(10, 100);
  canvas().LineTo(150, 120);
  // The drawing reaches the screen through a paint of the widget's own.
  ASSERT_TRUE(WaitForShown(shown)) << "the drawing was never shown";
  Flush();
  EXPECT_EQ(Paints(), 0);
  // This corner is clear of the ellipse and the line even with the wide pen, so it would change
  // only if the area were erased.
  EXPECT_EQ(canvas().Pixel(2, 2), kDrawn);
}

// Drawing still waiting for the window's next frame is the form's own, not
// something the window system uncovered: a paint of the window system's
// that comes first erases only around it.
TEST_F(FormSurface, SystemPaintKeepsDrawingWaitingForTheFrame) {
  ShowAndSettle();
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  ASSERT_TRUE(WaitForShown(shown));
  events.clear();
  canvas().Brush().SetColor(kPainted);
  canvas().FillRect(TRect{20, 20, 30, 30});
  platform::NativeClientWidget(form)->update(QRect(10, 10, 40, 40));
  Flush();
  ASSERT_EQ(Paints(), 1) << "no paint for the region";
  EXPECT_EQ(canvas().Pixel(20, 20), kPainted);
  EXPECT_EQ(canvas().Pixel(29, 29), kPainted);
  EXPECT_EQ(canvas().Pixel(15, 15), kBack);
  EXPECT_EQ(canvas().Pixel(5, 5), kDrawn);
  // The frame's own paint of the drawing, later, is not an uncovering either.
  const int painted = platform::RepaintCountersOf(form).paints;
  ASSERT_TRUE(WaitForShown(painted)) << "the drawing was never handed over";
  Flush();
  EXPECT_EQ(Paints(), 1);
  EXPECT_EQ(canvas().Pixel(20, 20), kPainted);
}

TEST_F(FormSurface, RestoreAfterMinimisingErasesAndPaintsTheWholeArea) {
  ShowAndSettle();
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  ASSERT_TRUE(WaitForShown(shown));
  events.clear();
  QWidget* window = platform::NativeWidget(form);
  window->showMinimized();
  ASSERT_TRUE(WaitFor([&] { return window->isMinimized(); }));
  Flush();
  window->showNormal();
  ASSERT_TRUE(WaitFor([&] { return !window->isMinimized() && Paints() >= 1; })) << "no paint after the restore";
  Flush();
  EXPECT_GE(Paints(), 1);
  EXPECT_EQ(canvas().Pixel(2, 2), kBack);
  EXPECT_EQ(canvas().Pixel(form.ClientWidth() - 1, form.ClientHeight() - 1), kBack);
  // The form returns at its old size, so the restore must log paints but no resize.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("resize"); }),
            0);
}

TEST_F(FormSurface, PaintAfterGrowingCoversOnlyTheNewArea) {
  ShowAndSettle();
  const int w = form.ClientWidth(), h = form.ClientHeight();
  const int shown = platform::RepaintCountersOf(form).paints;
  FillClient(kDrawn);
  ASSERT_TRUE(WaitForShown(shown));
  events.clear();
  onPaint = [this] { FillClient(kPainted); };
  form.SetClientSize(w + 30, h + 20);
  ASSERT_TRUE(WaitFor([&] { return form.ClientWidth() == w + 30 && Paints() >= 1; })) << "no paint after growing";
  Flush();
  // The hook fills everything, yet the old corner stays as drawn: growing exposes only the right
  // and bottom strips.
  EXPECT_EQ(canvas().Pixel(w - 1, h - 1), kDrawn);
  EXPECT_EQ(canvas().Pixel(w + 10, 5), kPainted);
  EXPECT_EQ(canvas().Pixel(5, h + 10), kPainted);
}

namespace {

struct FitCase {
  const char* what;
  TRect outer, area, fitted;
};

class OuterBoundsFit : public ::testing::TestWithParam<FitCase> {};

}  // namespace

TEST_P(OuterBoundsFit, KeepsMovesThenShrinks) {
  const FitCase& c = GetParam();
  const auto rect = [](const TRect& r) { return QRect(QPoint(r.Left, r.Top), QSize(r.Width(), r.Height())); };
  const QRect fitted = platform::FitOuterBounds(rect(c.outer), rect(c.area));
  const TRect got{fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height()};
  EXPECT_EQ(got, c.fitted) << c.what << ": " << got.Left << "," << got.Top << " " << got.Width() << "x" << got.Height();
}

// Rectangles as left, top, right, bottom (exclusive).
INSTANTIATE_TEST_SUITE_P(
    Screens, OuterBoundsFit,
    ::testing::Values(
        FitCase{"inside: kept", {692, 279, 1554, 940}, {0, 0, 1920, 1080}, {692, 279, 1554, 940}},
        FitCase{"touching the edges: kept", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        FitCase{"off the bottom right: moved", {692, 279, 1554, 940}, {0, 0, 1366, 768}, {504, 107, 1366, 768}},
        FitCase{"off the top left: moved", {-50, -20, 812, 641}, {0, 0, 1366, 768}, {0, 0, 862, 661}},
        FitCase{"below a top panel: moved down", {692, 10, 1554, 671}, {0, 32, 1920, 1080}, {692, 32, 1554, 693}},
        FitCase{"too high: moved up and shrunk", {692, 279, 1554, 940}, {0, 0, 960, 600}, {98, 0, 960, 600}},
        FitCase{"too large both ways: the whole area", {692, 279, 1554, 940}, {10, 20, 810, 620}, {10, 20, 810, 620}},
        FitCase{"a second screen to the right", {2000, 279, 2862, 940}, {1920, 0, 3286, 768}, {2000, 107, 2862, 768}},
        FitCase{"no area: kept", {692, 279, 1554, 940}, {0, 0, 0, 0}, {692, 279, 1554, 940}}));

// Where the window system sets a pace (here Qt's own, as under Wayland),
// drawing done in several turns of the event loop within one frame, a
// timer tick and a key say, reaches the window in one paint of just the
// rectangles drawn.
TEST_F(FormSurface, DrawingOfOneFrameReachesTheWindowInOnePaint) {
  ShowAndSettle();
  // A reference, so later reads see the live counts; the two copies below hold the values from
  // before the drawing.
  const platform::RepaintCounters& counters = platform::RepaintCountersOf(form);
  const auto paints = counters.paints;
  const auto pixels = counters.paintedPixels;
  canvas().Brush().SetColor(kDrawn);
  canvas().FillRect(TRect{10, 10, 30, 30});
  // Gives the event loop a full turn between the fills, where a repaint that did not wait for the
  // frame would show up as an extra paint.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  canvas().FillRect(TRect{100, 50, 110, 60});
  ASSERT_TRUE(WaitForShown(static_cast<int>(paints)));
  QTest::qWait(100);  // a later paint would come within this
  EXPECT_EQ(counters.paints, paints + 1);
  // The two rectangles make 400 + 100 = 500 pixels; repainting their common bounding box would
  // give 100 * 50 = 5000.
  EXPECT_EQ(counters.paintedPixels - pixels, 20 * 20 + 10 * 10);
}
