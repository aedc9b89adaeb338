// Conversions of the player's text into numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/exceptions.h"

namespace platform {

/// The pattern with each "%s" replaced by the next of `args`, whole (NULs
/// included), remembering where each went.
FormattedMessage Format(const std::string& pattern, std::initializer_list<std::string> args);

/// Reads a whole text as a 32-bit signed integer. Accepted: any number of
/// leading spaces (not tabs), then at most one "+" or "-", then either
/// decimal digits whose value fits the 32-bit signed range, or a hexadecimal
/// number introduced by "$", "x", "X", "0x" or "0X" with one to eight
/// significant digits in either case (leading zeros do not count), taken as
/// a 32-bit two's-complement value ("$FFFFFFFF" is -1) that a "-" negates.
/// Nothing may follow the number.
///
/// Throws EConvertError "'<text>' is not a valid integer value", with the
/// text exactly as given (NULs and all), for anything else.
std::int32_t StrToInt(const std::string& text);

}  // namespace platform
