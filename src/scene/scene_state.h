// The whole state of the game: one set of variables for the life of the
// process, read and written directly by the main window's handlers.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/bitmap.h"

struct SceneState {
  // Sprites, created by FormCreate and freed by FormDestroy; absent until then.
  std::unique_ptr<platform::TBitmap> TorpedoBmp;
  std::unique_ptr<platform::TBitmap> ShipBmp;
  std::unique_ptr<platform::TBitmap> BlastBmp;

  std::int32_t BaseX = 0;      // launcher centre, x: ScreenW div 2
  std::int32_t BaseY = 0;      // launcher centre, y: the bottom edge
  std::int32_t TorpX = 0;      // torpedo sprite's top-left corner as last drawn
  std::int32_t TorpY = 0;
  std::int32_t ShipX = 0;      // ship sprite's top-left corner
  std::int32_t ShipY = 0;
  std::int32_t BarrelLen = 0;  // set by every launcher drawing
  std::int32_t TorpDist = 0;   // torpedo centre's distance from the launcher centre
  std::int32_t ScreenW = 0;    // client size, from the last resize
  std::int32_t ScreenH = 0;
  std::int32_t TorpHalfW = 0;
  std::int32_t TorpHalfH = 0;
  std::int32_t ShipHalfW = 0;
  std::int32_t ShipHalfH = 0;
  std::int32_t BlastHalfW = 0;
  std::int32_t BlastHalfH = 0;

  double Angle = 0;      // barrel angle, radians counter-clockwise from the right
  double TorpAngle = 0;  // the barrel angle when the torpedo was fired
  double AngleStep = 0;  // turn of one key press
};

/// The one scene of the process.
extern SceneState Scene;
