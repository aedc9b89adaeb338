// What a picture file may cost: a header that declares more than
// kMaxBitmapPixels, or rows the file does not hold, is refused before any
// block of the declared size is allocated.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "allocation_watch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "support/little_endian.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

/// A BMP with a 40-byte info header declaring the given picture, followed by
/// `payload` bytes of pixel data (and a grey palette where one is needed).
std::vector<std::uint8_t> Bmp(std::int32_t width, std::int32_t height, int bits, int compression,
                              std::size_t payload) {
  const std::size_t palette = bits <= 8 ? (std::size_t{4} << bits) : 0;
  const std::size_t offset = 14 + 40 + palette;
  std::vector<std::uint8_t> b(offset + payload, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bits));
  Put32(b, 30, static_cast<std::uint32_t>(compression));
  for (std::size_t i = 0; i < palette / 4; ++i) {
    const auto grey = static_cast<std::uint8_t>(i * 255 / (palette / 4 - 1 ? palette / 4 - 1 : 1));
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = grey;
  }
  return b;
}

constexpr int kRle8 = 1;

struct HostileHeader {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

}  // namespace

TEST(BitmapBound, HeadersDeclaringHugePicturesAreRefusedWithoutAllocatingThem) {
  const HostileHeader cases[] = {
      {"20000 x 20000 at 24 bits in 4 KiB", Bmp(20000, 20000, 24, 0, 4096)},
      {"20000 x 20000 top-down", Bmp(20000, -20000, 24, 0, 4096)},
      {"20000 x 20000 run-length coded, whose rows need not be in the file", Bmp(20000, 20000, 8, kRle8, 4096)},
      {"one pixel more than the bound, run-length coded", Bmp(4097, 4096, 8, kRle8, 4096)},
      {"a side beyond 32768 on a one-pixel-high picture", Bmp(40000, 1, 8, kRle8, 4096)},
      {"the most negative height", Bmp(1, INT32_MIN, 24, 0, 4096)},
      {"4096 x 4096 at 32 bits whose rows the file does not hold", Bmp(4096, 4096, 32, 0, 4096)},
  };
  for (const HostileHeader& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TBitmap bitmap;
    AllocationWatch watch;
    try {
      bitmap.LoadFromBytes(c.bytes);
      ADD_FAILURE() << "loaded as " << bitmap.Width() << " x " << bitmap.Height();
    } catch (const platform::EInvalidGraphic& error) {
      EXPECT_STREQ(error.what(), "Bitmap image is not valid");
    }
    EXPECT_LT(watch.Largest(), kMiB);
    EXPECT_TRUE(bitmap.Empty());
  }
}

// The other side of the bound, and a check that the watch sees the decoder's
// blocks at all: a picture at the limit is decoded, at a cost of about
// 4 bytes a pixel.
TEST(BitmapBound, APictureAtTheBoundIsDecodedWithinItsStatedCost) {
  // A run-length coded file of 4096 x 4096: each row is one run of 4096
  // pixels of index 1 (two runs of 2048), then an end of line.
  std::vector<std::uint8_t> bytes = Bmp(4096, 4096, 8, kRle8, 0);
  for (int row = 0; row < 4096; ++row) {
    const std::uint8_t rowCode[] = {255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1,
                                    255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1, 255, 1,
                                    16, 1, 0, 0};
    bytes.insert(bytes.end(), std::begin(rowCode), std::end(rowCode));
  }
  bytes.push_back(0);
  bytes.push_back(1);
  Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  ASSERT_EQ(std::int64_t{4096} * 4096, platform::kMaxBitmapPixels);

  platform::TBitmap bitmap;
  AllocationWatch watch;
  bitmap.LoadFromBytes(bytes);
  EXPECT_EQ(bitmap.Width(), 4096);
  EXPECT_EQ(bitmap.Height(), 4096);
  EXPECT_GE(watch.Largest(), std::size_t{16} * kMiB);
  EXPECT_LE(watch.Largest(), std::size_t{4} * platform::kMaxBitmapPixels + kMiB);
}

// A file larger than any picture we decode (a sparse gigabyte that starts
// like a bitmap) is refused from its size, before its bytes are read.
TEST(BitmapBound, AFileLargerThanAnyPictureIsRefusedUnread) {
  char name[] = "/tmp/torpedo-huge-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "BM", 2), 2);
  ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
  close(fd);
  AllocationWatch watch;
  platform::TBitmap bitmap;
  try {
    bitmap.LoadFromFile(name);
    ADD_FAILURE() << "a gigabyte file was loaded";
  } catch (const platform::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  }
  EXPECT_LT(watch.Largest(), kMiB);
  EXPECT_TRUE(bitmap.Empty());
  unlink(name);
}
