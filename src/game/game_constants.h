// The numbers of the game's play: the ship's crossing, the hit box, the
// torpedo's flight.
#pragma once

#include <cstdint>

// A round's start: the ship appears 0 to 99 pixels beyond the right edge, its
// top 5 to 304 pixels below the top edge, with a step period of 15 to 44 ms.
constexpr int kShipStartSpread = 100;
constexpr std::int32_t kShipTopMin = 5;
constexpr int kShipTopSpread = 300;
constexpr int kShipPeriodMinMs = 15;
constexpr int kShipPeriodSpreadMs = 30;

// The ship's step.
constexpr std::int32_t kShipStep = 2;        // pixels to the left per tick
constexpr std::int32_t kShipEraseMargin = 2;  // round the ship before each step
/// Once the ship's left edge is further left than this, it re-enters a
/// quarter of the client width beyond the right edge.
constexpr std::int32_t kShipWrapLeft = -80;
constexpr std::int32_t kShipReentryQuarters = 5;  // ScreenW · 5 div 4

// The hit: the torpedo's centre closer than these to the ship's centre,
// horizontally and vertically, both strictly.
constexpr std::int64_t kHitHalfWidth = 30;
constexpr std::int64_t kHitHalfHeight = 10;
// The wipe round a hit ship, wider than the step's so that the ship's last
// image and its wake go, and deeper at the bottom.
constexpr std::int32_t kBlastEraseMargin = 10;
constexpr std::int32_t kBlastEraseBottomMargin = 20;

// The torpedo's flight.
/// A torpedo starts half a barrel length beyond the muzzle: 15 tenths of it.
constexpr std::int32_t kLaunchTenthsOfBarrel = 15;
constexpr std::int32_t kTorpedoStep = 2;  // pixels per tick
/// The flight goes on while the sprite's next top-left corner stays this far
/// inside the right and bottom edges (no margin at the left and top).
constexpr std::int64_t kFlightEdgeMargin = 20;
