// Prints, for broken run-length pictures, what the sprite loader makes of
// them: size and a hash of every pixel, or the refusal. rle_definedness.sh
// runs it with the heap filled with different bytes, and under valgrind:
// a pixel the stream never sets must not depend on what the heap held.
//
// Usage: bitmap_pixels [file.bmp ...]   (the built-in cases, then the files)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <QImage>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "../support/little_endian.h"
#include "qt/qt_bridge.h"

namespace {

/// A run-length coded file (RLE8 at 8 bits, RLE4 at 4) of `width` x `height`
/// with a palette of distinct colours and the given stream.
std::vector<std::uint8_t> RleBmp(int width, int height, int bits, const std::vector<std::uint8_t>& stream) {
  const std::size_t colours = std::size_t{1} << bits;
  const std::size_t offset = 14 + 40 + 4 * colours;
  std::vector<std::uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bits));
  Put32(b, 30, bits == 8 ? 1 : 2);
  Put32(b, 34, static_cast<std::uint32_t>(stream.size()));
  for (std::size_t i = 0; i < colours; ++i) {
    b[54 + 4 * i] = static_cast<std::uint8_t>(i * 37 + 11);  // blue
    b[55 + 4 * i] = static_cast<std::uint8_t>(i * 91 + 3);   // green
    b[56 + 4 * i] = static_cast<std::uint8_t>(200 - i);      // red
  }
  b.insert(b.end(), stream.begin(), stream.end());
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Case> BuiltInCases() {
  return {
      {"rle8-run-past-the-row-end", RleBmp(9, 5, 8, {40, 3, 0, 0, 40, 4, 0, 1})},
      {"rle8-delta-past-the-picture", RleBmp(9, 5, 8, {2, 5, 0, 2, 200, 200, 3, 6, 0, 1})},
      {"rle8-no-end-of-line", RleBmp(9, 5, 8, {4, 2, 3, 7})},
      {"rle8-only-end-of-picture", RleBmp(9, 5, 8, {0, 1})},
      {"rle8-empty-stream", RleBmp(9, 5, 8, {})},
      {"rle8-absolute-run-past-the-row-end", RleBmp(9, 5, 8, {0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 0, 1})},
      {"rle8-lines-past-the-last", RleBmp(9, 3, 8, {0, 0, 0, 0, 0, 0, 0, 0, 5, 1})},
      {"rle4-run-past-the-row-end", RleBmp(9, 5, 4, {40, 0x35, 0, 0, 40, 0x46, 0, 1})},
      {"rle4-delta-past-the-picture", RleBmp(9, 5, 4, {2, 0x51, 0, 2, 200, 200, 3, 0x66, 0, 1})},
      {"rle4-no-end-of-line", RleBmp(9, 5, 4, {4, 0x23, 3, 0x77})},
      {"rle4-only-end-of-picture", RleBmp(9, 5, 4, {0, 1})},
      {"rle4-absolute-run-past-the-row-end", RleBmp(9, 5, 4, {0, 12, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 1})},
  };
}

/// FNV-1a over the RGB32 pixels, row by row.
std::uint64_t Hash(const QImage& image) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      h = (h ^ (row[x] & 0xFFFFFFu)) * 1099511628211ull;
    }
  }
  return h;
}

template <class Load>
void Report(const std::string& name, Load load) {
  platform::TBitmap bitmap;
  try {
    load(bitmap);
    const QImage& image = platform::ImageOf(bitmap);
    std::printf("%s %dx%d %016llx\n", name.c_str(), bitmap.Width(), bitmap.Height(),
                static_cast<unsigned long long>(Hash(image)));
  } catch (const platform::Exception& error) {
    std::printf("%s refused: %s\n", name.c_str(), error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : BuiltInCases()) Report(c.name, [&](platform::TBitmap& b) { b.LoadFromBytes(c.bytes); });
  for (int i = 1; i < argc; ++i) Report(argv[i], [&](platform::TBitmap& b) { b.LoadFromFile(argv[i]); });
  return 0;
}
