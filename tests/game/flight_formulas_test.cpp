// The play's pure arithmetic on its own: the launch distance, the sprite's
// corner and the flight's look-ahead, the hit box, the edge test, the erase
// boxes and the ship's re-entry.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "game/flight.h"

using platform::TRect;

namespace {


TEST(FlightFormulas, TheLaunchIsFifteenTenthsOfTheBarrelTruncated) {
  const std::int32_t cases[][2] = {{80, 120}, {7, 10}, {1, 1}, {0, 0}, {-7, -10}};
  for (const auto& c : cases) EXPECT_EQ(LaunchDistance(c[0]), c[1]) << c[0];
}

TEST(FlightFormulas, TheLookAheadSubtractsTheHalfWidthBeforeRoundingTheCornerAfter) {
  // 18 pixels along acos(0.25) is exactly 4.5 across: the corner rounds it
  // to 4 and then takes the half width away, the look-ahead rounds
  // 4.5 - halfW, which for an odd half width is an odd number's half.
  const double quarter = std::acos(0.25);
  ASSERT_EQ(std::cos(quarter) * 18, 4.5);
  struct Case {
    std::int32_t halfW;
    std::int64_t cornerX, lookAheadX;
  };
  const Case cases[] = {
      {1, 100 + 4 - 1, 100 + 4},      // round(4.5) - 1 = 3, round(3.5) = 4
      {2, 100 + 4 - 2, 100 + 2},      // round(2.5) = 2: both agree
      {3, 100 + 4 - 3, 100 + 2},      // round(1.5) = 2
      {0, 100 + 4, 100 + 4},
  };
  for (const Case& c : cases) {
    const WidePoint corner = TorpedoCorner(100, 500, quarter, 18, c.halfW, 5);
    const WidePoint ahead = FlightLookAhead(100, 500, quarter, 18, c.halfW, 5);
    EXPECT_EQ(corner.X, c.cornerX) << "half width " << c.halfW;
    EXPECT_EQ(ahead.X, c.lookAheadX) << "half width " << c.halfW;
    // Upwards both take the half height after the rounding: 17.43 rounds to 17.
    EXPECT_EQ(corner.Y, 500 - 17 - 5);
    EXPECT_EQ(ahead.Y, 500 - 17 - 5);
  }
}

TEST(FlightFormulas, TheHitBoxIsStrictInBothDirections) {
  struct Case {
    std::int64_t dx, dy;
    bool hit;
  };
  const Case cases[] = {
      {0, 0, true},  {29, 9, true},   {-29, -9, true}, {30, 0, false},  {-30, 0, false},
      {0, 10, false}, {0, -10, false}, {29, 10, false}, {-4000000000LL, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TorpedoHitsShip(500, 100, 500 + c.dx, 100 + c.dy), c.hit) << c.dx << ", " << c.dy;
}

TEST(FlightFormulas, TheFlightGoesOnFromTheTopLeftEdgesToTwentyInsideTheOthers) {
  struct Case {
    std::int64_t x, y;
    bool goesOn;
  };
  const Case cases[] = {
      {0, 0, true},        {-1, 0, false},     {0, -1, false},     {842, 580, true},
      {843, 580, false},   {842, 581, false},  {400, 300, true},   {-5000000000LL, 300, false},
  };
  for (const Case& c : cases) EXPECT_EQ(FlightGoesOn({c.x, c.y}, 862, 600), c.goesOn) << c.x << ", " << c.y;
}

TEST(FlightFormulas, EraseBoxesHoldTheSpriteWithTheirMargins) {
  struct Case {
    const char* what;
    TRect box, expected;
  };
  const Case cases[] = {
      // The flight's end: whole half sizes round the centre, one short of an odd sprite.
      {"flight end, even sprite", FlightEndEraseBox({300, 200}, 10, 10), {290, 190, 310, 210}},
      {"flight end, odd sprite 21 x 15", FlightEndEraseBox({300, 200}, 10, 7), {290, 193, 310, 207}},
      {"flight end, low 32 bits", FlightEndEraseBox({0x100000000LL + 300, 200}, 10, 10), {290, 190, 310, 210}},
      // The ship's step: 2 pixels round it.
      {"ship step", ShipStepEraseBox(700, 50, 40, 12), {698, 48, 782, 76}},
      // The blast: 10 round it, 20 below.
      {"blast", BlastEraseBox(700, 50, 40, 12), {690, 40, 790, 94}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.Left, c.expected.Left) << c.what;
    EXPECT_EQ(c.box.Top, c.expected.Top) << c.what;
    EXPECT_EQ(c.box.Right, c.expected.Right) << c.what;
    EXPECT_EQ(c.box.Bottom, c.expected.Bottom) << c.what;
  }
}

TEST(FlightFormulas, TheShipReentersAQuarterOfTheWidthBeyondTheRightEdge) {
  const std::int32_t cases[][2] = {{862, 1077}, {863, 1078}, {4, 5}, {3, 3}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ShipReentryX(c[0]), c[1]) << c[0];
  EXPECT_EQ(ShipReentryX(2000000000), Low32(2500000000LL)) << "the product is taken in 64 bits, then stored";
}

}  // namespace
