// Points measured from the launcher centre along an angle.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/rounding.h"

/// A point in client coordinates, before it is stored in 32 bits.
struct WidePoint {
  std::int64_t X = 0;
  std::int64_t Y = 0;
};

/// The point at distance d along angle a (radians, counter-clockwise from
/// the right) from (baseX, baseY); y grows downwards on screen.
inline WidePoint PointAlong(std::int32_t baseX, std::int32_t baseY, double angle, std::int32_t distance) {
  return {baseX + RoundHalfEven(std::cos(angle) * distance), baseY - RoundHalfEven(std::sin(angle) * distance)};
}
