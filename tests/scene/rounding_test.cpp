// The arithmetic every position shares: rounding halves to even, keeping
// the low 32 bits, division towards zero, and points along an angle.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "scene/geometry.h"
#include "scene/rounding.h"

namespace {

// Ties are tested on both sides of zero and beyond 32 bits: -4294967297.5 lies between an odd and
// an even number and goes to the even -4294967298. The values 2.4999 and 2.5001 show that only
// exact halves follow this rule.
TEST(Rounding, ExactHalvesGoToTheEvenNeighbourOthersToTheNearest) {
  struct Case {
    double v;
    std::int64_t rounded;
  };
  const Case cases[] = {
      {0.5, 0},     {1.5, 2},    {2.5, 2},    {3.5, 4},     {-0.5, 0},      {-1.5, -2},  {-2.5, -2},
      {2.4999, 2},  {2.5001, 3}, {-2.5001, -3}, {0.0, 0},    {-0.0, 0},      {7.0, 7},    {-7.0, -7},
      {4294967296.5, 4294967296}, {-4294967297.5, -4294967298},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.rounded) << c.v;
}

// The signed 64-bit limit is about 9.22e18, so 1e19 is outside and gives 0, while 9.1e18 is still
// converted.
TEST(Rounding, ValuesBeyondSixtyFourBitsAndNotANumberGiveZero) {
  EXPECT_EQ(RoundHalfEven(1e19), 0);
  EXPECT_EQ(RoundHalfEven(-1e19), 0);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(RoundHalfEven(9.1e18), static_cast<std::int64_t>(9.1e18));
}

TEST(Rounding, StoringKeepsTheLowThirtyTwoBitsAndDivisionTruncatesTowardsZero) {
  EXPECT_EQ(Low32(5), 5);
  EXPECT_EQ(Low32(-5), -5);
  EXPECT_EQ(Low32(0x80000000LL), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Low32(0x100000005LL), 5);
  EXPECT_EQ(Low32(-0x100000005LL), -5);

  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Div(7, -2), -3);
  EXPECT_EQ(Div(863, 2), 431);
  // The true quotient is 2147483648, one more than 32 signed bits hold; its low 32 bits read as
  // the minimum again.
  EXPECT_EQ(Div(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min())
      << "the quotient's low 32 bits, not a trap";
}

TEST(PointAlong, PointsAlongTheBarrelRoundEachAxisAndGrowUpwardsOnScreen) {
  // cos(acos(0.25)) is exactly 0.25, so 18 pixels along it is an exact half
  // across: 4.5, which rounds to 4.
  const double quarter = std::acos(0.25);
  // Guards the tie case: if cos did not give back exactly 0.25, the offset would not be a half and
  // the case would prove nothing.
  ASSERT_EQ(std::cos(quarter) * 18, 4.5);
  struct Case {
    const char* what;
    double angle;
    std::int32_t distance;
    std::int64_t x, y;
  };
  const Case cases[] = {
      {"to the right", 0.0, 80, 431 + 80, 600},
      {"straight up", std::numbers::pi / 2, 80, 431, 600 - 80},
      {"to the left", std::numbers::pi, 80, 431 - 80, 600},
      {"straight down", -std::numbers::pi / 2, 80, 431, 600 + 80},
      {"up and right", std::numbers::pi / 4, 80, 431 + 57, 600 - 57},  // 56.57
      {"an exact half across rounds to even", quarter, 18, 431 + 4, 600 - 17},  // 4.5, 17.43
      {"at the centre", 1.0, 0, 431, 600},
  };
  for (const Case& c : cases) {
    // The offset is rounded before the centre is added: 4.5 becomes 4 and gives 435, whereas
    // rounding 435.5 as a whole would give 436.
    const WidePoint p = PointAlong(431, 600, c.angle, c.distance);
    EXPECT_EQ(p.X, c.x) << c.what;
    EXPECT_EQ(p.Y, c.y) << c.what;
  }
}

}  // namespace
