// Clearing the play area and drawing the launcher, on resize and on paint.
#include "app/form1.h"
#include "scene/geometry.h"
#include "scene/scene_constants.h"
#include "scene/scene_state.h"

using namespace platform;

void TForm1::ClearScene() { Canvas()->FillRect(ClientRect()); }

void TForm1::DrawLauncher(double angle) {
  // The launcher's place is worked out from the client size at every drawing, so ScreenW and
  // ScreenH must be set before; a width of 801 puts the centre at 400.
  Scene.BarrelLen = kBarrelLength;
  Scene.BaseY = Scene.ScreenH;
  Scene.BaseX = Div(Scene.ScreenW, 2);

  TCanvas& canvas = *Canvas();
  const TColor savedBrush = canvas.Brush().Color();
  const TColor savedPen = canvas.Pen().Color();
  const int savedWidth = canvas.Pen().Width();

  canvas.Pen().SetWidth(kBarrelPenWidth);
  canvas.Pen().SetColor(kLauncherColor);
  canvas.Brush().SetColor(kBackgroundColor);
  // 80 + 8 = 88 pixels to each side and upwards, which covers the barrel's tip with half of its
  // 12-pixel pen.
  const std::int32_t reach = Scene.BarrelLen + kLauncherWipeMargin;
  canvas.FillRect(TRect{Scene.BaseX - reach, Scene.BaseY - reach, Scene.BaseX + reach, Scene.BaseY});

  canvas.Brush().SetColor(kLauncherColor);
  // The circle is centred on the bottom edge, so only its upper half shows.
  canvas.Ellipse(Scene.BaseX - kDomeRadius, Scene.BaseY - kDomeRadius, Scene.BaseX + kDomeRadius,
                 Scene.BaseY + kDomeRadius);

  canvas.MoveTo(Scene.BaseX, Scene.BaseY);
  const WidePoint muzzle = PointAlong(Scene.BaseX, Scene.BaseY, angle, Scene.BarrelLen);
  canvas.LineTo(Low32(muzzle.X), Low32(muzzle.Y));

  canvas.Brush().SetColor(savedBrush);
  canvas.Pen().SetColor(savedPen);
  canvas.Pen().SetWidth(savedWidth);
}

void TForm1::FormResize(TObject*) {
  // The size is stored first, because DrawLauncher places the launcher by it.
  Scene.ScreenW = ClientWidth();
  Scene.ScreenH = ClientHeight();
  ClearScene();
  DrawLauncher(Scene.Angle);
}

void TForm1::FormPaint(TObject*) { DrawLauncher(Scene.Angle); }
