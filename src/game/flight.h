// Pure arithmetic of the play: where the torpedo is, whether it hits the
// ship, whether its flight goes on, and the boxes that are wiped. Positions
// are computed as 64-bit values; callers keep the low 32 bits where they
// store them.
#pragma once

#include <cstdint>

#include "game/game_constants.h"
#include "platform/types.h"
#include "scene/geometry.h"
#include "scene/rounding.h"

/// The distance from the launcher centre at which a torpedo is launched.
inline std::int32_t LaunchDistance(std::int32_t barrelLen) {
  return Low32(static_cast<std::int64_t>(barrelLen) * kLaunchTenthsOfBarrel / 10);
}

/// The top-left corner of a torpedo sprite whose centre lies at `distance`
/// along `angle` from the launcher centre.
inline WidePoint TorpedoCorner(std::int32_t baseX, std::int32_t baseY, double angle, std::int32_t distance,
                               std::int32_t halfW, std::int32_t halfH) {
  const WidePoint centre = PointAlong(baseX, baseY, angle, distance);
  return {centre.X - halfW, centre.Y - halfH};
}

/// The hit box: the torpedo's centre (tx, ty) closer than 30 pixels
/// horizontally and 10 vertically to the ship's centre (sx, sy).
inline bool TorpedoHitsShip(std::int64_t sx, std::int64_t sy, std::int64_t tx, std::int64_t ty) {
  const std::int64_t dx = sx - tx;
  const std::int64_t dy = sy - ty;
  return (dx < 0 ? -dx : dx) < kHitHalfWidth && (dy < 0 ? -dy : dy) < kHitHalfHeight;
}

/// Where the flight looks ahead to: the sprite's top-left corner at the new
/// distance. The half width is subtracted before the rounding, the half
/// height after it: at an exact half an odd half width rounds x the other
/// way than TorpedoCorner would.
inline WidePoint FlightLookAhead(std::int32_t baseX, std::int32_t baseY, double angle, std::int32_t distance,
                                 std::int32_t halfW, std::int32_t halfH) {
  return {baseX + RoundHalfEven(std::cos(angle) * distance - halfW),
          baseY - RoundHalfEven(std::sin(angle) * distance) - halfH};
}

/// Whether a sprite corner lies where the flight goes on: not left of or
/// above the client area, and at least 20 pixels inside its right and
/// bottom edges.
inline bool FlightGoesOn(const WidePoint& corner, std::int32_t screenW, std::int32_t screenH) {
  return corner.X >= 0 && corner.X <= screenW - kFlightEdgeMargin && corner.Y >= 0 &&
         corner.Y <= screenH - kFlightEdgeMargin;
}

/// The box wiped when a flight ends: the sprite's size round the torpedo's
/// centre at its final distance, by whole half sizes (so one pixel short of
/// a sprite of odd width or height).
inline platform::TRect FlightEndEraseBox(const WidePoint& centre, std::int32_t halfW, std::int32_t halfH) {
  return {Low32(centre.X - halfW), Low32(centre.Y - halfH), Low32(centre.X + halfW), Low32(centre.Y + halfH)};
}

/// The box wiped round the ship before each step.
inline platform::TRect ShipStepEraseBox(std::int32_t shipX, std::int32_t shipY, std::int32_t halfW,
                                        std::int32_t halfH) {
  return {shipX - kShipEraseMargin, shipY - kShipEraseMargin, shipX + 2 * halfW + kShipEraseMargin,
          shipY + 2 * halfH + kShipEraseMargin};
}

/// The larger box wiped round a hit ship: 10 pixels at the left, top and
/// right, 20 at the bottom.
inline platform::TRect BlastEraseBox(std::int32_t shipX, std::int32_t shipY, std::int32_t halfW,
                                     std::int32_t halfH) {
  return {shipX - kBlastEraseMargin, shipY - kBlastEraseMargin, shipX + 2 * halfW + kBlastEraseMargin,
          shipY + 2 * halfH + kBlastEraseBottomMargin};
}

/// Where the ship re-enters after leaving on the left: a quarter of the
/// client width beyond the right edge.
inline std::int32_t ShipReentryX(std::int32_t screenW) {
  return Low32(static_cast<std::int64_t>(screenW) * kShipReentryQuarters / 4);
}
