// The launcher: where it stands, what it draws, what it leaves behind.
#include <numbers>

#include "support/game_fixture.h"
#include "scene/scene_constants.h"

using platform::TColor;

class LauncherTest : public GameFixture {};

TEST_F(LauncherTest, OddClientWidthPutsTheCentreAtTheLowerHalf) {
  StartWithClient(845, 600);
  EXPECT_EQ(Scene.BaseX, 422);
  EXPECT_EQ(Scene.BaseY, 600);
  EXPECT_EQ(Scene.BarrelLen, 80);
}

TEST_F(LauncherTest, VerticalBarrelAndDomeAreOlive) {
  StartWithClient(845, 600);
  // The barrel at pi/2: a 12-pixel line from the centre straight up 80 pixels.
  EXPECT_EQ(canvas().Pixel(422, 600 - 75), kLauncherColor);
  EXPECT_EQ(canvas().Pixel(422 - 5, 600 - 60), kLauncherColor);
  EXPECT_EQ(canvas().Pixel(422 + 5, 600 - 60), kLauncherColor);
  EXPECT_EQ(canvas().Pixel(422 - 8, 600 - 60), kBackgroundColor);
  EXPECT_EQ(canvas().Pixel(422 + 8, 600 - 60), kBackgroundColor);
  EXPECT_EQ(canvas().Pixel(422, 600 - 95), kBackgroundColor);
  // The dome: the upper half of a circle of radius 30 on the bottom edge.
  EXPECT_EQ(canvas().Pixel(422 - 25, 599), kLauncherColor);
  EXPECT_EQ(canvas().Pixel(422 + 25, 599), kLauncherColor);
  EXPECT_EQ(canvas().Pixel(422 - 45, 599), kBackgroundColor);
}

TEST_F(LauncherTest, RedrawWipesTheOldBarrelAndRestoresThePen) {
  StartWithClient(845, 600);
  canvas().Pen().SetWidth(5);
  canvas().Pen().SetColor(0x00123456);
  Scene.Angle = std::numbers::pi / 4;
  form->DrawLauncher(Scene.Angle);
  EXPECT_EQ(canvas().Pixel(422, 600 - 75), kBackgroundColor);  // the vertical barrel is gone
  EXPECT_EQ(canvas().Pixel(422 + 50, 600 - 50), kLauncherColor);
  EXPECT_EQ(canvas().Pen().Width(), 5);
  EXPECT_EQ(canvas().Pen().Color(), 0x00123456);
  EXPECT_EQ(canvas().Brush().Color(), kBackgroundColor);
}
