// Play in a scaled window (run with QT_SCALE_FACTOR): the client area is
// drawn in device pixels, and the sprites moving over it look the same at
// every place and leave nothing behind, with the game's positions and
// boxes in logical pixels as ever.
#include <numbers>
#include <set>

#include <QImage>

#include "game/play_fixture.h"
#include "qt/client_area.h"
#include "qt/qt_bridge.h"

namespace {

class ScaledPlay : public PlayFixture {
protected:
  const QImage& Surface() {
    return static_cast<platform::ClientArea*>(platform::NativeClientWidget(*form))->Surface();
  }
  qreal Scale() { return std::max<qreal>(platform::NativeClientWidget(*form)->devicePixelRatioF(), 1); }

  /// The device pixels the logical rectangle covers on the surface.
  QRect Device(const QRect& logical) { return platform::DeviceRect(logical, Scale(), Surface().size()); }

  /// The pixels of the surface outside `keep` (device pixels) within the
  /// rows and columns of `area` that are not the sea.
  int NotSeaOutside(const QRect& area, const QRect& keep) {
    const QImage& surface = Surface();
    const QRgb sea = platform::ToQColor(kBackgroundColor).rgb();
    int count = 0;
    const QRect inside = area & surface.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (!keep.contains(x, y) && (surface.pixel(x, y) | 0xFF000000) != (sea | 0xFF000000)) ++count;
    return count;
  }
};

TEST_F(ScaledPlay, TheSurfaceIsInTheWindowsDevicePixels) {
  StartGame();
  const qreal scale = Scale();
  EXPECT_EQ(Surface().width(), qCeil(kClientW * scale - 1e-6)) << "at " << scale;
  EXPECT_EQ(Surface().height(), qCeil(kClientH * scale - 1e-6)) << "at " << scale;
  EXPECT_EQ(form->ClientWidth(), kClientW);
  EXPECT_EQ(canvas().Width(), kClientW);
  EXPECT_EQ(Scene.BaseX, kBaseX);
}

// The ship moves two logical pixels a step: at a fractional scale its
// corner falls on device pixels of every phase in turn. Each time it is
// the same picture, and the box wiped before the step has taken all of
// the one before.
TEST_F(ScaledPlay, TheShipLooksTheSameAtEveryPlaceAndLeavesNoTrail) {
  StartGame();
  form->TM2->SetEnabled(true);
  Scene.ShipX = 400;
  Scene.ShipY = 101;
  const int w = 2 * Scene.ShipHalfW;
  const int h = 2 * Scene.ShipHalfH;
  const QRect band = Device(QRect(0, Scene.ShipY - 20, kClientW, h + 40));
  QImage first;
  std::set<double> phases;  // where in a device pixel the ship's corner falls
  for (int step = 0; step < 24; ++step) {
    form->TM2Timer(nullptr);
    ASSERT_TRUE(form->TM2->Enabled()) << "no hit: the torpedo is at the launcher";
    const QRect box = Device(QRect(Scene.ShipX, Scene.ShipY, w, h));
    phases.insert(Scene.ShipX * Scale() - std::floor(Scene.ShipX * Scale()));
    EXPECT_EQ(NotSeaOutside(band, box), 0) << "a trail after the step to " << Scene.ShipX << " at " << Scale();
    const QImage drawn = Surface().copy(QRect(box.topLeft(), platform::ScaledImageOf(*Scene.ShipBmp, Scale()).size()));
    if (first.isNull())
      first = drawn;
    else
      EXPECT_EQ(drawn, first) << "the ship at " << Scene.ShipX << " looks otherwise than at 400";
  }
  EXPECT_EQ(Scene.ShipX, 400 - 2 * 24);
  if (Scale() * 2 != std::floor(Scale() * 2)) {
    EXPECT_GT(phases.size(), 1u) << "the steps went through one phase only";
  }
}

// A flight upwards and to the side: the torpedo is drawn over its previous
// image, and the box wiped where it ends takes what is left of it.
TEST_F(ScaledPlay, AFlightLeavesNothingButTheLauncher) {
  StartGame();
  for (const double angle : {std::numbers::pi / 2, std::numbers::pi / 3, 2.2}) {
    form->FormResize(nullptr);
    Scene.Angle = angle;
    Press(platform::VK_UP);
    ASSERT_TRUE(form->TM1->Enabled());
    FlyToTheEnd();
    const QRect launcher = Device(QRect(kBaseX - kBarrelLength - kLauncherWipeMargin,
                                        kBaseY - kBarrelLength - kLauncherWipeMargin,
                                        2 * (kBarrelLength + kLauncherWipeMargin), kBarrelLength + kLauncherWipeMargin));
    EXPECT_EQ(NotSeaOutside(Surface().rect(), launcher), 0) << "after a flight at " << angle << " at " << Scale();
  }
}

}  // namespace
