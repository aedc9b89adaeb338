// The ship's step, the hit test and the explosion.
#include "app/form1.h"
#include "game/flight.h"
#include "game/game_constants.h"
#include "platform/beep.h"
#include "scene/scene_state.h"

using namespace platform;

void TForm1::TM2Timer(TObject*) {
  TCanvas& canvas = *Canvas();
  canvas.FillRect(ShipStepEraseBox(Scene.ShipX, Scene.ShipY, Scene.ShipHalfW, Scene.ShipHalfH));
  Scene.ShipX = Scene.ShipX - kShipStep;
  const std::int64_t sx = static_cast<std::int64_t>(Scene.ShipX) + Scene.ShipHalfW;
  const std::int64_t sy = static_cast<std::int64_t>(Scene.ShipY) + Scene.ShipHalfH;
  canvas.Draw(Scene.ShipX, Scene.ShipY, Scene.ShipBmp.get());

  // The torpedo is where its distance puts it, flying or not: the launcher
  // centre before the first launch, the muzzle after a hit.
  const WidePoint torpedo = PointAlong(Scene.BaseX, Scene.BaseY, Scene.TorpAngle, Scene.TorpDist);
  if (TorpedoHitsShip(sx, sy, torpedo.X, torpedo.Y)) {
    TM1->SetEnabled(false);
    TM2->SetEnabled(false);
    MessageBeep(0);
    Scene.TorpDist = Scene.BarrelLen;
    canvas.FillRect(BlastEraseBox(Scene.ShipX, Scene.ShipY, Scene.ShipHalfW, Scene.ShipHalfH));
    canvas.Draw(Low32(sx - Scene.BlastHalfW), Low32(sy - Scene.BlastHalfH), Scene.BlastBmp.get());
  }

  if (Scene.ShipX < kShipWrapLeft) Scene.ShipX = ShipReentryX(Scene.ScreenW);
}
