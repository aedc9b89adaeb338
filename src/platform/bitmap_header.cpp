#include "platform/bitmap_header.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool KnownHeaderSize(std::uint32_t size) {
  // 12: OS/2 1.x core header; 16 to 64: OS/2 2.x; 40, 52, 56, 108, 124:
  // the Windows info header and its later versions.
  return size == 12 || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

bool KnownBitCount(std::uint16_t bits) {
  switch (bits) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 64:
      return true;
    default:
      return false;
  }
}

/// The file header and the info header alone: everything but where the
/// pixels are and whether the file holds them.
BitmapHeaderVerdict CheckHeaders(std::span<const std::uint8_t> file, BitmapHeaderInfo& info) {
  if (file.empty()) return BitmapHeaderVerdict::Empty;
  if (file.size() < kFileHeaderSize) return BitmapHeaderVerdict::TooShort;
  if (file[0] != 'B' || file[1] != 'M') return BitmapHeaderVerdict::NotValid;
  if (static_cast<std::int64_t>(file.size()) > kMaxBitmapFileBytes) return BitmapHeaderVerdict::NotValid;
  if (file.size() < kFileHeaderSize + 4) return BitmapHeaderVerdict::NotValid;

  info.headerSize = U32(file, kFileHeaderSize);
  if (!KnownHeaderSize(info.headerSize) || file.size() < kFileHeaderSize + info.headerSize)
    return BitmapHeaderVerdict::NotValid;

  const std::size_t h = kFileHeaderSize;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint16_t planes = 0;
  if (info.headerSize == 12) {
    width = U16(file, h + 4);
    height = U16(file, h + 6);
    planes = U16(file, h + 8);
    info.bitCount = U16(file, h + 10);
  } else {
    width = static_cast<std::int32_t>(U32(file, h + 4));
    height = static_cast<std::int32_t>(U32(file, h + 8));
    planes = U16(file, h + 12);
    info.bitCount = U16(file, h + 14);
    info.compression = info.headerSize >= 20 ? U32(file, h + 16) : 0;
  }
  if (height < 0) {
    info.topDown = true;
    height = -height;
  }
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    return BitmapHeaderVerdict::NotValid;
  if (width * height > kMaxBitmapPixels) return BitmapHeaderVerdict::NotValid;
  if (planes != 1 || !KnownBitCount(info.bitCount)) return BitmapHeaderVerdict::NotValid;
  info.width = static_cast<std::int32_t>(width);
  info.height = static_cast<std::int32_t>(height);
  return BitmapHeaderVerdict::Acceptable;
}

bool Uncompressed(const BitmapHeaderInfo& info) {
  return info.compression == 0 || info.compression == 3 || info.compression == 6;
}

std::int64_t RowBytes(const BitmapHeaderInfo& info) {
  return ((std::int64_t{info.width} * info.bitCount + 31) / 32) * 4;
}

}  // namespace

BitmapHeaderVerdict CheckBitmapHeader(std::span<const std::uint8_t> file, BitmapHeaderInfo* out) {
  BitmapHeaderInfo info;
  if (const BitmapHeaderVerdict verdict = CheckHeaders(file, info); verdict != BitmapHeaderVerdict::Acceptable)
    return verdict;

  // The pixels start where the file header says; uncompressed rows (plain
  // or bit fields) must all be in the file from there. A header that
  // promises more than the file holds is refused before the decoder
  // allocates the picture, and a file cut short is not a valid bitmap
  // (the decoder would quietly fill the missing rows).
  const std::int64_t fileSize = static_cast<std::int64_t>(file.size());
  const std::int64_t dataOffset = U32(file, 10);
  if (dataOffset > fileSize) return BitmapHeaderVerdict::NotValid;
  if (Uncompressed(info) && dataOffset + RowBytes(info) * info.height > fileSize) return BitmapHeaderVerdict::NotValid;

  if (out) *out = info;
  return BitmapHeaderVerdict::Acceptable;
}

std::int64_t BitmapBytesToRead(std::span<const std::uint8_t> head) {
  const auto have = static_cast<std::int64_t>(head.size());
  constexpr std::int64_t kUpToHeaderSize = kFileHeaderSize + 4;
  // The file header and the info header's size are read whatever they
  // hold, so that a file shorter than the file header is told from one
  // that is not a bitmap, from any source.
  if (have < kUpToHeaderSize) return kUpToHeaderSize;
  const std::uint32_t headerSize = U32(head, kFileHeaderSize);
  if (!KnownHeaderSize(headerSize)) return have;
  const std::int64_t headersEnd = kFileHeaderSize + headerSize;
  if (have < headersEnd) return headersEnd;

  BitmapHeaderInfo info;
  if (CheckHeaders(head.first(static_cast<std::size_t>(headersEnd)), info) != BitmapHeaderVerdict::Acceptable)
    return have;
  // The decoder reads bit masks and a colour table of at most 256 entries
  // after the info header, then the pixels from the data offset, or from
  // there if the offset points back into the headers.
  const std::int64_t dataOffset = U32(head, 10);
  const std::int64_t pixelsStart = std::max(dataOffset, headersEnd + 16 + 4 * 256);
  std::int64_t pixelBytes = 0;
  if (Uncompressed(info)) {
    pixelBytes = RowBytes(info) * info.height;
  } else if (info.compression == 1 || info.compression == 2) {
    // A run-length stream that paints or skips every pixel once: at most
    // 4 bytes a pixel (a jump over a single pixel), an end of line for
    // each row and the end of the picture.
    pixelBytes = 4 * std::int64_t{info.width} * info.height + 2 * std::int64_t{info.height} + 2;
  }
  return std::min(pixelsStart + pixelBytes, kMaxBitmapFileBytes);
}

}  // namespace platform
