// Creating and destroying the main window, and the exit command.
#include <numbers>

#include "app/form1.h"
#include "scene/scene_constants.h"
#include "scene/scene_state.h"

using namespace platform;

namespace {

constexpr TColor kStartPenColor = 0x00FFFFFF;
constexpr int kStartPenWidth = 2;
constexpr double kStartAngle = std::numbers::pi / 2;  // straight up
constexpr double kAngleStep = 0.1;

/// Creates the sprite's bitmap and stores it before loading, so that a file
/// that fails to load leaves an empty bitmap behind; the half sizes are set
/// only after a load that succeeded.
void LoadSprite(std::unique_ptr<TBitmap>& bitmap, std::int32_t& halfW, std::int32_t& halfH, const char* file) {
  bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(file);
  halfW = bitmap->Width() / 2;
  halfH = bitmap->Height() / 2;
}

}  // namespace

void TForm1::FormCreate(TObject*) {
  TCanvas& canvas = *Canvas();
  canvas.SetCopyMode(cmSrcCopy);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Brush().SetColor(kBackgroundColor);
  canvas.Pen().SetColor(kStartPenColor);
  canvas.Pen().SetWidth(kStartPenWidth);

  Scene.Angle = kStartAngle;
  Scene.AngleStep = kAngleStep;

  ClearScene();

  LoadSprite(Scene.TorpedoBmp, Scene.TorpHalfW, Scene.TorpHalfH, "krug.bmp");
  LoadSprite(Scene.ShipBmp, Scene.ShipHalfW, Scene.ShipHalfH, "korabl.bmp");
  LoadSprite(Scene.BlastBmp, Scene.BlastHalfW, Scene.BlastHalfH, "bumm.bmp");
}

void TForm1::FormDestroy(TObject*) {
  Scene.TorpedoBmp.reset();
  Scene.ShipBmp.reset();
  Scene.BlastBmp.reset();
}

void TForm1::N5Click(TObject*) { Application->Terminate(); }
