// The torpedo's flight.
#include "app/form1.h"
#include "game/flight.h"
#include "game/game_constants.h"
#include "scene/scene_state.h"

using namespace platform;

void TForm1::TM1Timer(TObject*) {
  TCanvas& canvas = *Canvas();
  // Drawn over the previous image, not after erasing it.
  const WidePoint corner =
      TorpedoCorner(Scene.BaseX, Scene.BaseY, Scene.TorpAngle, Scene.TorpDist, Scene.TorpHalfW, Scene.TorpHalfH);
  Scene.TorpX = Low32(corner.X);
  Scene.TorpY = Low32(corner.Y);
  canvas.Draw(Scene.TorpX, Scene.TorpY, Scene.TorpedoBmp.get());

  Scene.TorpDist = Scene.TorpDist + kTorpedoStep;

  const WidePoint next =
      FlightLookAhead(Scene.BaseX, Scene.BaseY, Scene.TorpAngle, Scene.TorpDist, Scene.TorpHalfW, Scene.TorpHalfH);
  if (FlightGoesOn(next, Scene.ScreenW, Scene.ScreenH)) return;

  TM1->SetEnabled(false);
  // Wiped at the new distance, one step beyond the image just drawn.
  const WidePoint centre = PointAlong(Scene.BaseX, Scene.BaseY, Scene.TorpAngle, Scene.TorpDist);
  canvas.FillRect(FlightEndEraseBox(centre, Scene.TorpHalfW, Scene.TorpHalfH));
}
