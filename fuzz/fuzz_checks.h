// What the fuzz targets demand of each input, shared with the test that
// replays every input that ever failed (tests/reliability). Each check
// returns an empty string when the input was handled soundly, else what went
// wrong; a crash, a leak or an exception other than ours shows by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "platform/sysutils.h"

namespace fuzz_checks {

/// The bytes as a sprite file: loaded within kMaxBitmapPixels, or refused
/// with one of our two errors and an empty bitmap. `loaded` is told which.
inline std::string CheckBitmapBytes(std::span<const std::uint8_t> bytes, bool* loaded = nullptr) {
  if (loaded) *loaded = false;
  platform::TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(bytes);
  } catch (const platform::EReadError&) {
    return bitmap.Empty() ? "" : "a refused file left a picture behind";
  } catch (const platform::EInvalidGraphic&) {
    return bitmap.Empty() ? "" : "a refused file left a picture behind";
  }
  const std::int64_t pixels = std::int64_t{bitmap.Width()} * bitmap.Height();
  if (bitmap.Width() < 0 || bitmap.Height() < 0) return "negative size";
  if (pixels > platform::kMaxBitmapPixels) return "a picture beyond kMaxBitmapPixels loaded";
  if (bytes.empty() && !bitmap.Empty()) return "an empty file gave a picture";
  if (loaded) *loaded = true;
  return "";
}

namespace detail {

inline bool IsDec(char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// A second, deliberately plain reading of the accepted number forms.
inline std::optional<std::int32_t> ExpectedInt(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  bool hex = true;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
  } else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
    s.remove_prefix(1);
  } else {
    hex = false;
  }
  if (s.empty()) return std::nullopt;
  for (const char c : s)
    if (!(hex ? IsHex(c) : IsDec(c))) return std::nullopt;
  while (!s.empty() && s.front() == '0') s.remove_prefix(1);
  if (s.size() > (hex ? 8u : 10u)) return std::nullopt;
  const std::int64_t magnitude = s.empty() ? 0 : std::stoll(std::string(s), nullptr, hex ? 16 : 10);
  if (hex) {
    // Eight digits are a 32-bit two's-complement value; "-" negates it in 32 bits.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace detail

/// The bytes as text typed into an input box: the same number as the plain
/// reading gives, or exactly our conversion error with the text in it.
inline std::string CheckStrToIntText(std::span<const std::uint8_t> bytes) {
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::optional<std::int32_t> expected = detail::ExpectedInt(text);
  try {
    const std::int32_t got = platform::StrToInt(text);
    if (!expected) return "accepted as " + std::to_string(got) + ", expected an error";
    if (*expected != got) return "read as " + std::to_string(got) + ", expected " + std::to_string(*expected);
    // The decimal form of any result reads back as itself.
    if (platform::StrToInt(std::to_string(got)) != got) return "its decimal form reads differently";
  } catch (const platform::EConvertError& error) {
    if (expected) return "refused, expected " + std::to_string(*expected);
    // The message carries the text whole, as typed, NULs included.
    const std::string message = "'" + text + "' is not a valid integer value";
    if (error.Message() != message) return "wrong message: " + error.Message();
    if (error.Formatted().inserted != std::vector<platform::FormattedMessage::Span>{{1, text.size()}})
      return "the entry is not marked as inserted";
  }
  return "";
}

}  // namespace fuzz_checks
