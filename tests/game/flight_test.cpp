// The torpedo's flight: one step per tick from the launch distance, until
// the next position would leave the play area; then its box is wiped.
#include <cmath>
#include <numbers>

#include "game/play_fixture.h"

namespace {

constexpr double kUp = std::numbers::pi / 2;

class FlightTest : public PlayFixture {
protected:
  void FireAt(double angle) {
    Scene.Angle = angle;
    Press(platform::VK_UP);
  }
};

TEST_F(FlightTest, FirstTickRedrawsAtTheLaunchDistanceThenAdvances) {
  StartGameWithPlainSprites();
  FireAt(kUp);
  ASSERT_EQ(Scene.TorpX, kBaseX - 10);
  ASSERT_EQ(Scene.TorpY, kBaseY - 120 - 10);
  Mark({Scene.TorpX, Scene.TorpY, Scene.TorpX + 20, Scene.TorpY + 20});

  form->TM1Timer(nullptr);
  EXPECT_EQ(Scene.TorpX, kBaseX - 10);
  EXPECT_EQ(Scene.TorpY, kBaseY - 120 - 10);
  EXPECT_EQ(PixelAt(kBaseX - 10, kBaseY - 130), kTorpedoColor);
  EXPECT_EQ(PixelAt(kBaseX + 9, kBaseY - 111), kTorpedoColor);
  EXPECT_EQ(Scene.TorpDist, 122);
  EXPECT_TRUE(form->TM1->Enabled());

  form->TM1Timer(nullptr);
  EXPECT_EQ(Scene.TorpY, kBaseY - 122 - 10);
  EXPECT_EQ(PixelAt(kBaseX, kBaseY - 111), kTorpedoColor) << "the trailing strip of the first image is not erased";
}

TEST_F(FlightTest, FlightEndsOnTheTickWhoseLookAheadLeavesThePlayArea) {
  StartGame();
  struct Case {
    const char* what;
    double angle;
    int ticks;
  };
  const Case cases[] = {
      // Straight up: the sprite's top would be above the window once 600 - d - 10 < 0.
      {"straight up", kUp, (592 - 120) / 2},
      // Up and right: the corner would pass ScreenW - 20 = 825 at d = 586 (826), not at 584 (825).
      {"up and right", std::numbers::pi / 4, (586 - 120) / 2},
      // Below the horizontal, and flat enough above it: below ScreenH - 20 at once.
      {"below the horizontal", -0.3, 1},
      {"just above the horizontal", 0.05, 1},
      // A little steeper goes on until the right edge: 826 at d = 416.
      {"low above the horizontal", 0.1, (416 - 120) / 2},
  };
  for (const Case& c : cases) {
    FireAt(c.angle);
    const int ticks = FlyToTheEnd();
    EXPECT_EQ(ticks, c.ticks) << c.what;
    EXPECT_EQ(Scene.TorpDist, 120 + 2 * c.ticks) << c.what;
    EXPECT_FALSE(form->TM1->Enabled()) << c.what;
  }
}

// The look-ahead takes the half width off before rounding: where the
// product lands on an exact half, an odd half width sends x to the other
// neighbour than rounding first would. Half width 11, up and to the left:
// at distance 420 the product is -411.5, and round(-422.5) = -422 puts the
// corner on the left edge (the flight goes on), where round(-411.5) - 11
// would put it one pixel beyond (the flight would end there).
TEST_F(FlightTest, AtAnExactHalfTheLookAheadRoundsWithTheHalfWidthTakenOff) {
  StartGameWithPlainSprites({.torpedoW = 22});
  // An angle whose cosine times 420 is exactly -411.5 as the game computes it.
  double angle = std::acos(-411.5 / 420);
  for (int i = 0; i < 100; ++i) angle = std::nextafter(angle, 0.0);
  for (int i = 0; i < 200 && std::cos(angle) * 420 != -411.5; ++i) angle = std::nextafter(angle, 4.0);
  ASSERT_EQ(std::cos(angle) * 420, -411.5);
  FireAt(angle);
  EXPECT_EQ(FlyToTheEnd(), (422 - 120) / 2) << "the flight ends at distance 422, not 420";
  EXPECT_EQ(Scene.TorpDist, 422);
}

TEST_F(FlightTest, FinalWipeLiesOneStepBeyondTheLastImageAndIsShortOfAnOddSprite) {
  StartGameWithPlainSprites({.torpedoW = 21, .torpedoH = 15});  // half sizes 10 and 7
  FireAt(kUp);
  FlyToTheEnd();
  ASSERT_EQ(Scene.TorpDist, 594);  // 600 - 594 - 7 < 0
  // The last image: corner (412, 1), 21 × 15, at distance 592. The wipe is
  // round the centre (422, 6) at 594: (412, -1) to (432, 13), exclusive.
  EXPECT_EQ(Scene.TorpX, 412);
  EXPECT_EQ(Scene.TorpY, 1);
  EXPECT_EQ(PixelAt(412, 0), kBackgroundColor);
  EXPECT_EQ(PixelAt(412, 12), kBackgroundColor);
  EXPECT_EQ(PixelAt(431, 1), kBackgroundColor);
  EXPECT_EQ(PixelAt(431, 12), kBackgroundColor);
  EXPECT_EQ(PixelAt(432, 5), kTorpedoColor) << "the odd width's last column stays";
  EXPECT_EQ(PixelAt(420, 13), kTorpedoColor) << "the bottom of the last image stays";
  EXPECT_EQ(PixelAt(420, 15), kTorpedoColor);
  EXPECT_EQ(PixelAt(411, 5), kBackgroundColor);
}

TEST_F(FlightTest, AResizeDuringAFlightContinuesFromTheNewLauncherCentre) {
  StartGame();
  FireAt(kUp);
  for (int i = 0; i < 5; ++i) form->TM1Timer(nullptr);
  form->SetClientSize(600, 400);
  form->FormResize(nullptr);
  form->TM1Timer(nullptr);
  EXPECT_EQ(Scene.TorpX, 300 - 10);
  EXPECT_EQ(Scene.TorpY, 400 - 130 - 10);
  EXPECT_EQ(Scene.TorpDist, 132);
}

}  // namespace
