// The player's commands: starting a round, aiming and firing.
#include "app/form1.h"
#include "game/flight.h"
#include "game/game_constants.h"
#include "platform/random.h"
#include "scene/scene_state.h"

using namespace platform;

void TForm1::FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState) {
  switch (Key) {
    case VK_RETURN:
      N6Click(Sender);  // a new round
      break;
    case VK_LEFT:
      Scene.Angle = Scene.Angle + Scene.AngleStep;
      break;
    case VK_RIGHT:
      Scene.Angle = Scene.Angle - Scene.AngleStep;
      break;
    case VK_UP: {
      // Launch a torpedo along the barrel, half a barrel length beyond the muzzle.
      Scene.TorpAngle = Scene.Angle;
      Scene.TorpDist = LaunchDistance(Scene.BarrelLen);
      const WidePoint corner =
          TorpedoCorner(Scene.BaseX, Scene.BaseY, Scene.TorpAngle, Scene.TorpDist, Scene.TorpHalfW, Scene.TorpHalfH);
      Scene.TorpX = Low32(corner.X);
      Scene.TorpY = Low32(corner.Y);
      Canvas()->Draw(Scene.TorpX, Scene.TorpY, Scene.TorpedoBmp.get());
      TM1->SetEnabled(true);
      break;
    }
    default:
      break;
  }
  DrawLauncher(Scene.Angle);
}

// A click on the play area is the same as the menu's new round.
void TForm1::FormClick(TObject* Sender) { N6Click(Sender); }

void TForm1::N6Click(TObject*) {
  ClearScene();
  DrawLauncher(Scene.Angle);
  StartShip();
}

void TForm1::N4Click(TObject*) { DrawLauncher(Scene.Angle); }

void TForm1::StartShip() {
  Randomize();
  Scene.ShipX = Low32(static_cast<std::int64_t>(Scene.ScreenW) + Random(kShipStartSpread));
  Scene.ShipY = kShipTopMin + Random(kShipTopSpread);
  TM2->SetInterval(kShipPeriodMinMs + Random(kShipPeriodSpreadMs));
  TM2->SetEnabled(true);
}
