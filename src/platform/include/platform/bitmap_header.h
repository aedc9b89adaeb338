// Checks a BMP file's headers before any pixel is decoded, so that our own
// errors are raised for broken files and nothing large is allocated for a
// picture the file cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

/// The largest picture we decode: 16,777,216 pixels (4096 × 4096), that is
/// 64 MiB as 32-bit pixels. Sprites are a few hundred pixels wide, and this
/// keeps a hostile header from making the decoder allocate gigabytes.
constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;
/// Neither side may exceed this, whatever the other is.
constexpr std::int32_t kMaxBitmapSide = 32768;
/// A file larger than this is refused without being read: no picture within
/// kMaxBitmapPixels needs more, even at 64 bits a pixel.
constexpr std::int64_t kMaxBitmapFileBytes = std::int64_t{256} << 20;

enum class BitmapHeaderVerdict {
  Empty,       ///< 0 bytes: an empty bitmap, no error
  TooShort,    ///< shorter than the 14-byte file header
  NotValid,    ///< not a bitmap we accept
  Acceptable,  ///< headers are sound; the decoder has the last word
};

struct BitmapHeaderInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;  ///< always positive; topDown tells the order
  bool topDown = false;
  std::uint32_t headerSize = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
};

/// Pure check of the file and info headers (no decoding).
BitmapHeaderVerdict CheckBitmapHeader(std::span<const std::uint8_t> file, BitmapHeaderInfo* info = nullptr);

/// How many bytes from the start of a file a loader needs, given its first
/// bytes `head`: while the file header and the info header are incomplete,
/// as far as the next header reaches; then all the decoder can use of the
/// picture they declare (headers, colour table, pixels), never more than
/// kMaxBitmapFileBytes. For headers we refuse anyway, no more than `head`.
/// A reader reads until it has this many bytes or the source ends, asking
/// again after each read; nothing beyond is ever needed.
std::int64_t BitmapBytesToRead(std::span<const std::uint8_t> head);

}  // namespace platform
