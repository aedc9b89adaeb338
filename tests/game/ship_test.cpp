// The ship's step: moving left, the hit test against wherever the torpedo
// is, the explosion, and the re-entry beyond the right edge.
#include <numbers>

#include "game/play_fixture.h"

using platform::TRect;

namespace {

constexpr double kUp = std::numbers::pi / 2;

class ShipTest : public PlayFixture {
protected:
  /// Puts the ship so that its centre, after the next step, lies at (sx, sy),
  /// and runs that step.
  void StepShipTo(std::int64_t sx, std::int64_t sy) {
    form->TM2->SetEnabled(true);
    Scene.ShipX = static_cast<std::int32_t>(sx - Scene.ShipHalfW + 2);
    Scene.ShipY = static_cast<std::int32_t>(sy - Scene.ShipHalfH);
    form->TM2Timer(nullptr);
  }

  bool Hit() const { return !form->TM2->Enabled(); }
};

TEST_F(ShipTest, HitBoxIsStrictlyCloserThanThirtyAcrossAndTenUpOrDown) {
  StartGame();
  Scene.TorpAngle = kUp;
  Scene.TorpDist = 120;  // the torpedo's centre at (422, 480)
  struct Case {
    int dx, dy;
    bool hit;
  };
  const Case cases[] = {
      {0, 0, true},    {0, 9, true},    {0, -9, true},   {0, 10, false},  {0, -10, false},
      {29, 0, true},   {-29, 0, true},  {30, 0, false},  {-30, 0, false}, {29, 9, true},
      {-29, -9, true}, {29, -9, true},  {30, 9, false},  {29, 10, false}, {-30, -10, false},
  };
  for (const Case& c : cases) {
    beeps.clear();
    Scene.TorpDist = 120;
    StepShipTo(kBaseX + c.dx, 480 + c.dy);
    EXPECT_EQ(Hit(), c.hit) << "ship centre off the torpedo by (" << c.dx << ", " << c.dy << ")";
    EXPECT_EQ(beeps.size(), c.hit ? 1u : 0u);
  }
}

TEST_F(ShipTest, BeforeAnyLaunchTheLauncherCentreIsTheTorpedo) {
  StartGame();
  ASSERT_EQ(Scene.TorpDist, 0);
  StepShipTo(kBaseX + 20, kBaseY - 9);
  EXPECT_TRUE(Hit());
}

TEST_F(ShipTest, AfterAFlightTheTorpedoIsWhereTheLookAheadLeftIt) {
  StartGame();
  Press(platform::VK_UP);
  FlyToTheEnd();
  ASSERT_EQ(Scene.TorpDist, 592);  // centre at (422, 8), beyond the last image at (422, 10)
  StepShipTo(kBaseX, 8 + 10);
  EXPECT_FALSE(Hit());
  StepShipTo(kBaseX, 8 + 9);
  EXPECT_TRUE(Hit());
}

TEST_F(ShipTest, AfterAHitTheMuzzleIsTheTorpedo) {
  StartGame();
  Scene.TorpAngle = kUp;
  Scene.TorpDist = 120;
  StepShipTo(kBaseX, 480);
  ASSERT_TRUE(Hit());
  ASSERT_EQ(Scene.TorpDist, 80);

  StepShipTo(kBaseX, 480);  // where the torpedo was hit: no longer
  EXPECT_FALSE(Hit());
  StepShipTo(kBaseX, kBaseY - 80 + 9);
  EXPECT_TRUE(Hit());
}

TEST_F(ShipTest, AHitStopsBothTimersBeepsAndShowsTheExplosionInTheShipsPlace) {
  StartGameWithPlainSprites({.blastW = 11, .blastH = 9});  // a blast smaller than the wiped box
  Press(platform::VK_UP);  // the torpedo's centre at (422, 480), TM1 on
  form->TM2->SetEnabled(true);
  Scene.ShipX = 379;  // after the step at 377: centre (422, 480)
  Scene.ShipY = 462;
  Mark({300, 400, 560, 560});

  bool timersOffAtBeep = false;
  std::int32_t distAtBeep = -1;
  onBeep = [&] {
    timersOffAtBeep = !form->TM1->Enabled() && !form->TM2->Enabled();
    distAtBeep = Scene.TorpDist;
  };
  form->TM2Timer(nullptr);

  EXPECT_EQ(beeps, std::vector<unsigned>{0});
  EXPECT_TRUE(timersOffAtBeep) << "both timers stop before the beep";
  EXPECT_EQ(distAtBeep, 120) << "the torpedo is put back to the muzzle after the beep";
  EXPECT_FALSE(form->TM1->Enabled());
  EXPECT_FALSE(form->TM2->Enabled());
  EXPECT_EQ(Scene.TorpDist, 80);
  EXPECT_EQ(Scene.ShipX, 377);

  // The wiped box: 10 pixels round the ship at the left, top and right, 20 below.
  const TRect wiped{377 - 10, 462 - 10, 377 + 90 + 10, 462 + 36 + 20};
  EXPECT_EQ(PixelAt(wiped.Left, wiped.Top), kBackgroundColor);
  EXPECT_EQ(PixelAt(wiped.Right - 1, wiped.Top), kBackgroundColor);
  EXPECT_EQ(PixelAt(wiped.Left, wiped.Bottom - 1), kBackgroundColor);
  EXPECT_EQ(PixelAt(wiped.Right - 1, wiped.Bottom - 1), kBackgroundColor);
  EXPECT_EQ(PixelAt(wiped.Left - 1, 480), kMarkColor);
  EXPECT_EQ(PixelAt(wiped.Right, 480), kMarkColor);
  EXPECT_EQ(PixelAt(422 + 30, wiped.Top - 1), kMarkColor);
  EXPECT_EQ(PixelAt(422 + 30, wiped.Bottom), kMarkColor);
  EXPECT_EQ(PixelAt(380, 470), kBackgroundColor) << "the ship is gone";

  // The explosion, 11 × 9, centred on the ship's centre: (417, 476) to (427, 484).
  EXPECT_EQ(PixelAt(417, 476), kBlastColor);
  EXPECT_EQ(PixelAt(427, 484), kBlastColor);
  EXPECT_EQ(PixelAt(416, 480), kBackgroundColor);
  EXPECT_EQ(PixelAt(428, 480), kBackgroundColor);
  EXPECT_EQ(PixelAt(422, 475), kBackgroundColor);
  EXPECT_EQ(PixelAt(422, 485), kBackgroundColor);
}

TEST_F(ShipTest, AStepErasesTheShipAndDrawsItTwoPixelsFurtherLeft) {
  StartGameWithPlainSprites();
  form->TM2->SetEnabled(true);
  Scene.ShipX = 300;
  Scene.ShipY = 100;
  Mark({290, 90, 400, 150});
  form->TM2Timer(nullptr);
  EXPECT_EQ(Scene.ShipX, 298);
  EXPECT_EQ(PixelAt(298, 100), kShipColor);
  EXPECT_EQ(PixelAt(387, 135), kShipColor);
  EXPECT_EQ(PixelAt(388, 120), kBackgroundColor);  // the old image's right end and its margin
  EXPECT_EQ(PixelAt(391, 120), kBackgroundColor);
  EXPECT_EQ(PixelAt(392, 120), kMarkColor);
  EXPECT_EQ(PixelAt(320, 98), kBackgroundColor);
  EXPECT_EQ(PixelAt(320, 97), kMarkColor);
  EXPECT_EQ(PixelAt(320, 137), kBackgroundColor);
  EXPECT_EQ(PixelAt(320, 138), kMarkColor);
}

TEST_F(ShipTest, ShipReentersAQuarterWidthBeyondTheRightEdgeOnceFurtherLeftThanMinus80) {
  StartGame();
  struct Case {
    std::int32_t start;
    std::vector<std::int32_t> positions;  // after each tick
  };
  // The re-entry comes on the tick that first goes below -80: at -82 from an
  // even start (-80 itself is not yet past), at -81 from an odd one.
  const Case cases[] = {
      {-76, {-78, -80, 1056}},
      {-77, {-79, 1056}},
      {-75, {-77, -79, 1056}},
  };
  for (const Case& c : cases) {
    form->StartShip();
    const int interval = form->TM2->Interval();
    Scene.ShipX = c.start;
    Scene.ShipY = 100;
    std::vector<std::int32_t> seen;
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      form->TM2Timer(nullptr);
      seen.push_back(Scene.ShipX);
    }
    EXPECT_EQ(seen, c.positions) << "from " << c.start;
    EXPECT_EQ(Scene.ShipY, 100);
    EXPECT_EQ(form->TM2->Interval(), interval);
    EXPECT_TRUE(form->TM2->Enabled());
  }
}

TEST_F(ShipTest, AResizeDuringACrossingTakesEffectAtTheNextReentry) {
  StartGame();
  form->StartShip();
  Scene.ShipX = -70;
  Scene.ShipY = 50;
  form->TM2Timer(nullptr);
  form->SetClientSize(600, 400);
  form->FormResize(nullptr);
  ASSERT_EQ(Scene.ScreenW, 600);
  EXPECT_EQ(Scene.ShipX, -72);
  EXPECT_EQ(Scene.ShipY, 50);
  while (Scene.ShipX > -80) form->TM2Timer(nullptr);
  form->TM2Timer(nullptr);
  EXPECT_EQ(Scene.ShipX, 750);
  EXPECT_EQ(Scene.ShipY, 50);
}

}  // namespace

// The ship re-enters once it is more than 80 pixels beyond the left edge, so
// the repository's ship must be narrow enough that its last image there lies
// wholly outside the window: nothing of it may stay behind on the sea.
TEST_F(ShipTest, TheRepositorysShipLeavesNothingBehindWhenItReenters) {
  StartGame();
  form->TM2->SetEnabled(true);
  Scene.ShipX = 20;
  Scene.ShipY = 100;
  while (Scene.ShipX <= 20) form->TM2Timer(nullptr);  // until it has wrapped
  for (int y = 0; y < kClientH / 2; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(PixelAt(x, y), kBackgroundColor) << "at " << x << ", " << y;
}
