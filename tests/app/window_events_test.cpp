// The main window as the player sees it, through the real window and its
// event loop: a resize in the middle of a round, and a minimise and restore.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "qt/qt_bridge.h"
#include "scene/scene_constants.h"
#include "support/game_fixture.h"

namespace {

class RealWindow : public GameFixture {
protected:
  void ShowWithTheRealSprites() {
    CreateIn();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), 20000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Launcher(); }, 20000));
  }
  void TearDown() override {
    form->TM1->SetEnabled(false);
    form->TM2->SetEnabled(false);
    form->Hide();
    GameFixture::TearDown();
  }

  QWidget* window() const { return platform::NativeWidget(*form); }

  /// The dome of the launcher at the bottom middle of the client area.
  bool Launcher() {
    const int x = form->ClientWidth() / 2;
    const int y = form->ClientHeight() - 1;
    return canvas().Pixel(x - kDomeRadius + 5, y) == kLauncherColor && canvas().Pixel(x + kDomeRadius - 5, y) == kLauncherColor;
  }

  /// Whether any pixel of the rectangle still has the colour.
  bool Holds(const platform::TRect& r, platform::TColor colour) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (canvas().Pixel(x, y) == colour) return true;
    return false;
  }
};

// A round is on: the ship crosses under its timer. An explosion left from
// an earlier hit is on the sea. The player drags the window larger: the
// whole sea is cleared, the launcher stands at the new bottom middle, and
// the ship goes on and is drawn again at its next steps.
TEST_F(RealWindow, AResizeDuringARoundClearsTheOldImages) {
  ShowWithTheRealSprites();
  form->N6Click(nullptr);
  const int shipAtStart = Scene.ShipX;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Scene.ShipX < shipAtStart - 20; }, 20000));
  const platform::TRect blast{40, 250, 40 + Scene.BlastBmp->Width(), 250 + Scene.BlastBmp->Height()};
  canvas().Draw(blast.Left, blast.Top, Scene.BlastBmp.get());
  const platform::TColor blastColour = canvas().Pixel(blast.Left + Scene.BlastHalfW, blast.Top + Scene.BlastHalfH);
  ASSERT_NE(blastColour, kBackgroundColor);
  // The explosion has been on the screen a while when the player resizes.
  // A paint still owed for it when the resize comes would be taken, after
  // the resize's own full paint, for a part the window system uncovered,
  // and erased whatever the resize handler does.
  const auto paints = platform::RepaintCountersOf(*form).paints;
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::RepaintCountersOf(*form).paints > paints; }, 20000));
  ASSERT_TRUE(Holds(blast, blastColour));

  const int oldWidth = form->ClientWidth();
  window()->resize(window()->width() + 120, window()->height() + 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() == oldWidth + 120; }, 20000));
  const int shipAtResize = Scene.ShipX;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Scene.ShipX < shipAtResize; }, 20000)) << "no ship step after the resize";
  EXPECT_EQ(Scene.ScreenW, oldWidth + 120);
  EXPECT_FALSE(Holds(blast, blastColour)) << "the old explosion is still on the sea";
  EXPECT_TRUE(Launcher());
  EXPECT_TRUE(form->TM2->Enabled()) << "the round goes on";
  const int shipAfter = Scene.ShipX;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Scene.ShipX < shipAfter - 10; }, 20000));
  const platform::TRect ship{Scene.ShipX, Scene.ShipY, Scene.ShipX + 2 * Scene.ShipHalfW, Scene.ShipY + 2 * Scene.ShipHalfH};
  EXPECT_TRUE(Holds(ship, canvas().Pixel(Scene.ShipX + Scene.ShipHalfW, Scene.ShipY + Scene.ShipHalfH)));
}

// Minimised and restored, the window erases its sea and paints the
// launcher again; nothing else draws it.
TEST_F(RealWindow, TheLauncherIsBackAfterMinimiseAndRestore) {
  ShowWithTheRealSprites();
  window()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window()->isMinimized(); }, 20000));
  const int paints = platform::RepaintCountersOf(*form).paints;
  window()->showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), 20000));
  // The launcher is still in the picture from before: only a paint after
  // the restore, which erases the sea first, shows whether it is drawn again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::RepaintCountersOf(*form).paints > paints; }, 20000))
      << "no paint after the restore";
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  EXPECT_TRUE(Launcher()) << "the launcher is gone";
}

}  // namespace
