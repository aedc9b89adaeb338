// The player's commands: keys, clicks and the two menu commands.
#include <array>
#include <numbers>
#include <vector>

#include <QTest>
#include <QWidget>

#include "game/play_fixture.h"
#include "qt/qt_bridge.h"
#include "platform/random.h"

using namespace platform;

namespace {

// Plays the commands through key presses, directly called handlers and, in the last test, real Qt
// events, then checks the shared Scene, the two timers and single pixels. TM1 is enabled while a
// torpedo flies and TM2 while the ship crosses; tests that need movement call the timer handlers
// themselves, so the number of steps is known. StartGame or StartGameWithPlainSprites comes first
// in each test, before the form or Scene is used. The constant is the upright barrel angle, from
// which turns are measured.
constexpr double kUp = std::numbers::pi / 2;

class CommandsTest : public PlayFixture {
protected:
  /// Covers the launcher with the mark colour, so that a redraw shows.
  void MarkLauncher() { Mark({kBaseX - 100, kBaseY - 100, kBaseX + 100, kBaseY}); }
  // Meaningful only after MarkLauncher. The first pixel shows that the dome was painted over the
  // mark; the second, still marked, shows that only the launcher's surroundings were wiped and not
  // the whole play area.
  bool LauncherRedrawn() {
    return PixelAt(kBaseX - 25, kBaseY - 1) == kLauncherColor &&   // the dome
           PixelAt(kBaseX - 95, kBaseY - 50) == kMarkColor;        // outside the launcher's wipe
  }
};

TEST_F(CommandsTest, EachKeyActsThenRedrawsTheLauncher) {
  StartGame();
  struct Case {
    std::uint16_t key;
    double turn;
    bool fires;
    bool starts;
  };
  const Case cases[] = {
      {VK_LEFT, +0.1, false, false}, {VK_RIGHT, -0.1, false, false}, {VK_UP, 0, true, false},
      {VK_RETURN, 0, false, true},   {VK_DOWN, 0, false, false},      {'A', 0, false, false},
      {VK_SHIFT, 0, false, false},   {VK_SPACE, 0, false, false},     {0, 0, false, false},
  };
  for (const Case& c : cases) {
    Scene.Angle = kUp;
    // A shot sets the distance to 120, so a 7 that survives proves that the key did not fire.
    Scene.TorpDist = 7;
    // Both timers are stopped before each key; otherwise the torpedo started by VK_UP would still
    // count as fired in the VK_RETURN case.
    form->TM1->SetEnabled(false);
    form->TM2->SetEnabled(false);
    // 11 lies inside the client area, so a position at or beyond kClientW can only come from a new
    // round.
    Scene.ShipX = 11;
    MarkLauncher();

    EXPECT_EQ(Press(c.key), c.key) << "the key is left as it was";
    EXPECT_DOUBLE_EQ(Scene.Angle, kUp + c.turn) << "key " << c.key;
    EXPECT_EQ(form->TM1->Enabled(), c.fires) << "key " << c.key;
    EXPECT_EQ(Scene.TorpDist, c.fires ? 120 : 7) << "key " << c.key;
    EXPECT_EQ(form->TM2->Enabled(), c.starts) << "key " << c.key;
    EXPECT_EQ(Scene.ShipX >= kClientW, c.starts) << "key " << c.key;
    // A start also clears the mark outside the launcher's wipe, so LauncherRedrawn would be false
    // here and the cleared pixel is checked instead.
    if (c.starts)
      EXPECT_EQ(PixelAt(kBaseX - 95, kBaseY - 50), kBackgroundColor) << "a new round clears the play area";
    else
      EXPECT_TRUE(LauncherRedrawn()) << "key " << c.key;
  }
}

// Each start of the program plays other rounds: StartShip reseeds from the
// clock, so two program starts whose clock readings differ send different
// ships (and two at the same reading, the same ones).
TEST_F(CommandsTest, TwoStartsWithDifferentClockReadingsPlayDifferentRounds) {
  StartGame();
  SetRandomSeedForTesting(std::nullopt);
  const auto roundsOfAStartAt = [this](std::uint64_t clockReading) {
    RestartRandomForTesting(clockReading);
    std::vector<std::array<int, 3>> rounds;
    // Each round is one of 100 x 300 x 30 = 900,000 combinations of position, height and interval,
    // so three matching rounds in a row are hardly a coincidence.
    for (int i = 0; i < 3; ++i) {
      form->N6Click(nullptr);
      rounds.push_back({Scene.ShipX, Scene.ShipY, form->TM2->Interval()});
    }
    return rounds;
  };
  const auto first = roundsOfAStartAt(1'734'000'000'123'456'789);
  EXPECT_EQ(roundsOfAStartAt(1'734'000'000'123'456'789), first);
  EXPECT_NE(roundsOfAStartAt(1'734'000'004'987'654'321), first);
  // Drops the chosen clock reading again. The checks above are EXPECTs, so this runs even when one
  // of them fails.
  RestartRandomForTesting(std::nullopt);
}

TEST_F(CommandsTest, FifteenPressesOfLeftBringTheBarrelNearlyHorizontalPointingLeft) {
  StartGame();
  for (int i = 0; i < 15; ++i) Press(VK_LEFT);
  // Fifteen steps of 0.1 from 1.5708 give 3.0708, about 0.07 short of pi, so the barrel still
  // points slightly above the horizontal.
  EXPECT_NEAR(Scene.Angle, 3.0708, 1e-4);
  // The muzzle at (342, 594): the barrel lies along the bottom edge, left of the dome.
  EXPECT_EQ(PixelAt(kBaseX - 75, kBaseY - 6), kLauncherColor);
  // An upright barrel would cover this point, so background here shows that its earlier image was
  // erased.
  EXPECT_EQ(PixelAt(kBaseX, kBaseY - 75), kBackgroundColor);
}

TEST_F(CommandsTest, ANewRoundPutsTheShipBeyondTheRightEdgeWithANewHeightAndSpeed) {
  StartGame();
  std::int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  int minPeriod = 1 << 30, maxPeriod = -1;
  // With 5000 even draws, the chance of missing a given one of the 300 heights is below one in a
  // million, so the exact ends of each range can be expected.
  for (int i = 0; i < 5000; ++i) {
    form->StartShip();
    minX = std::min(minX, Scene.ShipX), maxX = std::max(maxX, Scene.ShipX);
    minY = std::min(minY, Scene.ShipY), maxY = std::max(maxY, Scene.ShipY);
    minPeriod = std::min(minPeriod, form->TM2->Interval()), maxPeriod = std::max(maxPeriod, form->TM2->Interval());
  }
  EXPECT_EQ(minX, kClientW);
  EXPECT_EQ(maxX, kClientW + 99);
  EXPECT_EQ(minY, 5);
  EXPECT_EQ(maxY, 304);
  EXPECT_EQ(minPeriod, 15);
  EXPECT_EQ(maxPeriod, 44);
  EXPECT_TRUE(form->TM2->Enabled());
}

TEST_F(CommandsTest, StartingARoundWhileTheShipMovesRestartsItAndLeavesTheTorpedoFlying) {
  StartGameWithPlainSprites();
  form->N6Click(nullptr);
  // The ship starts at or beyond the right edge, so it has to be stepped into view before its
  // image can be checked.
  for (int i = 0; i < 100; ++i) form->TM2Timer(nullptr);
  const std::int32_t oldX = Scene.ShipX, oldY = Scene.ShipY;
  ASSERT_EQ(PixelAt(oldX + 45, oldY + 18), kShipColor);
  // An angle other than upright makes it visible below that the new round left the torpedo's
  // course alone.
  Scene.Angle = 1.0;
  Press(VK_UP);
  for (int i = 0; i < 10; ++i) form->TM1Timer(nullptr);

  form->FormClick(nullptr);
  EXPECT_GE(Scene.ShipX, kClientW);
  EXPECT_LE(Scene.ShipX, kClientW + 99);
  EXPECT_TRUE(form->TM2->Enabled());
  EXPECT_EQ(PixelAt(oldX + 45, oldY + 18), kBackgroundColor) << "the old ship is cleared away";
  EXPECT_TRUE(form->TM1->Enabled());
  // Ten ticks took the distance from 120 to 140; the click neither resets nor advances it.
  EXPECT_EQ(Scene.TorpDist, 140);
  EXPECT_DOUBLE_EQ(Scene.TorpAngle, 1.0);
}

TEST_F(CommandsTest, FiringWhileATorpedoFliesStartsANewOneAndLeavesTheOldImage) {
  StartGameWithPlainSprites();
  Press(VK_UP);
  for (int i = 0; i < 10; ++i) form->TM1Timer(nullptr);
  // The corner is saved now because the next shot overwrites TorpX and TorpY.
  const std::int32_t oldX = Scene.TorpX, oldY = Scene.TorpY;  // (412, 452)
  for (int i = 0; i < 3; ++i) Press(VK_RIGHT);
  Press(VK_UP);

  // Subtracted one step at a time, as the three presses do, because 0.1 has no exact binary form.
  EXPECT_DOUBLE_EQ(Scene.TorpAngle, kUp - 0.1 - 0.1 - 0.1);
  EXPECT_EQ(Scene.TorpDist, 120);
  EXPECT_TRUE(form->TM1->Enabled());
  EXPECT_EQ(PixelAt(oldX, oldY), kTorpedoColor);
  // Together with the pixel before, this is the opposite corner of the 20 x 20 sprite, so the old
  // image is still whole. The new one starts 35 pixels further right and does not overlap it.
  EXPECT_EQ(PixelAt(oldX + 19, oldY + 19), kTorpedoColor);
  // cos and sin of 1.2708 times 120: 35.46 and 114.64.
  EXPECT_EQ(Scene.TorpX, kBaseX + 35 - 10);
  // 114.64 rounds to 115 and is subtracted because y grows downwards; the 10 is the half height,
  // leading from the centre to the top left corner.
  EXPECT_EQ(Scene.TorpY, kBaseY - 115 - 10);
  EXPECT_EQ(PixelAt(kBaseX + 35, kBaseY - 115), kTorpedoColor);
}

TEST_F(CommandsTest, FiringBeforeAnyRoundFliesWithNoShip) {
  StartGameWithPlainSprites();
  Press(VK_UP);
  EXPECT_TRUE(form->TM1->Enabled());
  EXPECT_FALSE(form->TM2->Enabled());
  EXPECT_EQ(PixelAt(kBaseX, kBaseY - 120), kTorpedoColor);
  FlyToTheEnd();
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(beeps.empty());
  EXPECT_FALSE(form->TM2->Enabled());
  // The flight draws the torpedo alone: no ship comes onto the sea.
  for (int y = 0; y < kClientH; ++y)
    for (int x = 0; x < kClientW; ++x) ASSERT_NE(PixelAt(x, y), kShipColor) << "at " << x << ", " << y;
}

TEST_F(CommandsTest, TorpedoMenuCommandOnlyRedrawsTheLauncher) {
  StartGame();
  form->N6Click(nullptr);
  // Taken before the command, so that any change to the round or the torpedo's distance shows.
  const std::int32_t shipX = Scene.ShipX, shipY = Scene.ShipY, torpDist = Scene.TorpDist;
  MarkLauncher();
  form->N4Click(nullptr);
  EXPECT_TRUE(LauncherRedrawn());
  EXPECT_FALSE(form->TM1->Enabled());
  EXPECT_TRUE(form->TM2->Enabled());
  EXPECT_EQ(Scene.TorpDist, torpDist);
  EXPECT_EQ(Scene.ShipX, shipX);
  EXPECT_EQ(Scene.ShipY, shipY);
  EXPECT_DOUBLE_EQ(Scene.Angle, kUp);
}

TEST_F(CommandsTest, AClickOrEnterOnTheShownWindowStartsARound) {
  StartGame();
  form->Show();
  QWidget* client = NativeClientWidget(*form);
  // The key presses below need the window to be active in order to reach the form.
  ASSERT_TRUE(QTest::qWaitForWindowActive(client->window()));

  // The event goes to the top-level window, so the point is converted from the client area's
  // coordinates to that window's.
  QTest::mouseClick(client->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    client->mapTo(client->window(), QPoint(100, 100)));
  EXPECT_TRUE(form->TM2->Enabled());
  EXPECT_GE(Scene.ShipX, Scene.ScreenW);

  // Stopped so that the next check can only be met by Enter, not by the round the click began.
  form->TM2->SetEnabled(false);
  QTest::keyClick(client->window()->windowHandle(), Qt::Key_Return);
  EXPECT_TRUE(form->TM2->Enabled());
  QTest::keyClick(client->window()->windowHandle(), Qt::Key_Left);
  EXPECT_DOUBLE_EQ(Scene.Angle, kUp + 0.1);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
