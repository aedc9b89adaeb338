#include "qt/huge_page_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// A mapping made for an image's pixels, unmapped with its last copy.
struct Mapping {
  void* start;
  std::size_t length;
};

void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->start, mapping->length);
  delete mapping;
}

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t step) { return (value + step - 1) / step * step; }

}  // namespace

QImage HugePageImage(QSize size) {
  constexpr QImage::Format kFormat = QImage::Format_RGB32;
  if (size.isEmpty()) return QImage(size, kFormat);
  // Four bytes a pixel: every line is already as aligned as Qt's own.
  const std::size_t line = std::size_t{4} * static_cast<std::size_t>(size.width());
  const auto height = static_cast<std::size_t>(size.height());
  if (height > std::numeric_limits<qsizetype>::max() / line) return QImage(size, kFormat);
  const std::size_t bytes = line * height;
  if (bytes < kHugePage) return QImage(size, kFormat);

  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t length = RoundUp(bytes, page);
  // Mapped a huge page longer than needed, so that a huge-page boundary
  // lies within the first huge page of it; what lies before that boundary
  // and past the pixels' pages is given back at once.
  const std::size_t span = length + kHugePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return QImage(size, kFormat);
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = RoundUp(base, kHugePage);
  if (start > base) munmap(mapped, start - base);
  if (base + span > start + length) munmap(reinterpret_cast<void*>(start + length), base + span - (start + length));
  // Advice only: where the kernel has no transparent huge pages, the
  // pixels are in small pages as before.
  madvise(reinterpret_cast<void*>(start), bytes / kHugePage * kHugePage, MADV_HUGEPAGE);

  auto* mapping = new (std::nothrow) Mapping{reinterpret_cast<void*>(start), length};
  if (!mapping) {
    munmap(reinterpret_cast<void*>(start), length);
    return QImage(size, kFormat);
  }
  QImage image(reinterpret_cast<uchar*>(start), size.width(), size.height(), static_cast<qsizetype>(line), kFormat,
               Unmap, mapping);
  // An image Qt refuses does not take the mapping: it is given back here.
  if (image.isNull()) {
    Unmap(mapping);
    return QImage(size, kFormat);
  }
  return image;
}

}  // namespace platform
