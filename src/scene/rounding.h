// The arithmetic every position formula shares: products are rounded to
// the nearest integer with halves to the even neighbour, as a 64-bit
// value, and only its low 32 bits are kept where it is stored.
#pragma once

#include <cmath>
#include <cstdint>

/// round(v): nearest integer, halves to even (2.5 gives 2, 3.5 gives 4).
/// Values beyond the 64-bit range (never met by the game) give 0.
inline std::int64_t RoundHalfEven(double v) {
  if (!(std::fabs(v) < 9.2e18)) return 0;
  const double r = std::nearbyint(v);  // the default rounding mode: ties to even
  return static_cast<std::int64_t>(r);
}

/// The low 32 bits of a 64-bit result, as a 32-bit variable stores it.
inline std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

/// div: integer division truncating towards zero (C++'s own).
inline std::int32_t Div(std::int32_t a, std::int32_t b) { return Low32(static_cast<std::int64_t>(a) / b); }
