#include "platform/bitmap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "platform/qt_bridge.h"

namespace platform {

struct TBitmap::Impl {
  QImage image;
};

TBitmap::TBitmap() : d_(std::make_unique<Impl>()) {}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return d_->image.width(); }
int TBitmap::Height() const { return d_->image.height(); }

namespace {

std::string SystemReason(int error) {
  std::string reason = std::strerror(error);
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
  return reason;
}

[[noreturn]] void CannotOpen(const std::string& fileName, int error) {
  std::error_code ec;
  std::string full = std::filesystem::absolute(fileName, ec).lexically_normal().string();
  if (ec) full = fileName;
  throw EFOpenError("Cannot open file \"" + full + "\". " + SystemReason(error));
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& fileName) {
  d_->image = QImage();
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) CannotOpen(fileName, errno);

  std::vector<std::uint8_t> bytes;
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    // A file larger than any picture we decode is refused unread.
    if (info.st_size > kMaxBitmapFileBytes) {
      std::fclose(file);
      throw EInvalidGraphic("Bitmap image is not valid");
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t chunk[65536];
  int readError = 0;
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      if (std::ferror(file)) readError = errno ? errno : EIO;
      break;
    }
    // Not a plain file (a pipe, a device): read no further than the limit.
    if (static_cast<std::int64_t>(bytes.size()) > kMaxBitmapFileBytes) break;
  }
  std::fclose(file);
  // A directory opens but cannot be read: report it as a file that cannot
  // be opened, with the system's reason.
  if (readError) CannotOpen(fileName, readError);
  LoadFromBytes(bytes);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  d_->image = QImage();
  switch (CheckBitmapHeader(bytes)) {
    case BitmapHeaderVerdict::Empty:
      return;
    case BitmapHeaderVerdict::TooShort:
      throw EReadError("Stream read error");
    case BitmapHeaderVerdict::NotValid:
      throw EInvalidGraphic("Bitmap image is not valid");
    case BitmapHeaderVerdict::Acceptable:
      break;
  }
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setDecideFormatFromContent(false);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  // Sprites are copied opaquely: keep colour only.
  d_->image = image.convertToFormat(QImage::Format_RGB32);
}

const QImage& ImageOf(const TBitmap& bitmap) { return bitmap.impl()->image; }

}  // namespace platform
