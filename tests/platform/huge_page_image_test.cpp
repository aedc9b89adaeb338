// The memory of a large image laid out for huge pages: every pixel usable,
// the pixels on a huge-page boundary where they span one, and the mapping
// given back with the image's last copy.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <gtest/gtest.h>

#include "qt/huge_page_image.h"

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

/// Whether the page holding the address is mapped in this process.
bool Mapped(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) / page * page);
  unsigned char resident = 0;
  return mincore(start, page, &resident) == 0 || errno != ENOMEM;
}

struct SizeCase {
  int width, height;
  bool huge;  // spans a huge page
};

TEST(HugePageImage, EveryPixelOfEverySizeIsUsable) {
  const SizeCase cases[] = {
      {1, 1, false},
      {640, 480, false},    // 1.2 MiB
      {1024, 512, true},    // exactly one huge page
      {862, 642, true},     // a client image: a huge page and a tail of small pages
      {1720, 1234, true},   // the same, doubled for a scaled screen: four and a tail
      {1, 524289, true},    // one pixel a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    QImage image = platform::HugePageImage(QSize(c.width, c.height));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.bytesPerLine(), 4 * c.width);
    if (c.huge) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.constBits()) % kHugePage, 0u);
    }
    image.fill(QColor(0, 0, 0x99));
    image.setPixel(0, 0, 0xff00ff00);
    image.setPixel(c.width - 1, c.height - 1, 0xffffff00);  // the same one at 1 x 1
    EXPECT_EQ(image.pixel(c.width - 1, c.height - 1), 0xffffff00);
    if (c.width * c.height > 1) {
      EXPECT_EQ(image.pixel(0, 0), 0xff00ff00);
    }
    if (c.width * c.height > 2) {
      EXPECT_EQ(image.pixel(c.width / 2, c.height / 2), 0xff000099);
    }
  }
}

TEST(HugePageImage, NoSizeIsANullImageAndAnImpossibleOneToo) {
  EXPECT_TRUE(platform::HugePageImage(QSize(0, 0)).isNull());
  EXPECT_TRUE(platform::HugePageImage(QSize(-1, 10)).isNull());
  // Beyond what Qt makes: null, as Qt's own image would be, and no crash.
  EXPECT_TRUE(platform::HugePageImage(QSize(1 << 30, 1 << 30)).isNull());
}

TEST(HugePageImage, TheMappingGoesWithTheLastCopy) {
  QImage image = platform::HugePageImage(QSize(862, 642));
  image.fill(0xff000099);
  const uchar* pixels = image.constBits();
  const uchar* last = pixels + image.sizeInBytes() - 1;
  ASSERT_TRUE(Mapped(pixels));
  QImage copy = image;  // shares the pixels
  image = QImage();
  ASSERT_TRUE(Mapped(last));
  EXPECT_EQ(copy.constBits(), pixels);
  EXPECT_EQ(copy.pixel(861, 641), 0xff000099);
  copy = QImage();
  EXPECT_FALSE(Mapped(pixels));
  EXPECT_FALSE(Mapped(last));
}

}  // namespace
