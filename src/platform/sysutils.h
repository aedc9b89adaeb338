// Conversions of the player's text into numbers.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Reads a whole text as a 32-bit signed integer. Accepted: any number of
/// leading spaces (not tabs), then at most one "+" or "-", then either
/// decimal digits whose value fits the 32-bit signed range, or a hexadecimal
/// number introduced by "$", "x", "X", "0x" or "0X" with one to eight
/// significant digits in either case (leading zeros do not count), taken as
/// a 32-bit two's-complement value ("$FFFFFFFF" is -1) that a "-" negates.
/// Nothing may follow the number.
///
/// Throws EConvertError "'<text>' is not a valid integer value", with the
/// text exactly as given, for anything else.
std::int32_t StrToInt(const std::string& text);

}  // namespace platform
