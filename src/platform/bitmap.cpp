#include "platform/bitmap.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "qt/qt_bridge.h"
#include "platform/sysutils.h"

namespace platform {

struct TBitmap::Impl {
  QImage image;
  QImage scaled;  // the picture at scaledFor, made when first drawn there
  qreal scaledFor = 0;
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

/// The file's full path, as the player would look for it.
std::string FullPath(const std::string& fileName) {
  std::error_code ec;
  std::string full = std::filesystem::absolute(fileName, ec).lexically_normal().string();
  return ec ? fileName : full;
}

[[noreturn]] void CannotOpen(const std::string& fileName, int error) {
  throw EFOpenError(Format("Cannot open file \"%s\". %s", {FullPath(fileName), SystemReason(error)}));
}

[[noreturn]] void NotEnoughMemory(const std::string& fileName) {
  throw EOutOfMemory(Format("Not enough memory to load file \"%s\"", {FullPath(fileName)}));
}

/// A source that is not a plain file (a pipe, a device) has this long in
/// all to deliver what the picture needs; what has come by then is all
/// there is, as if the file ended there.
constexpr int kSlowSourceMilliseconds = 500;

/// Reads from `fd` what the picture in it can use (BitmapBytesToRead),
/// never waiting on a pipe or device beyond kSlowSourceMilliseconds.
/// Returns 0, or the error number of a failed read.
int ReadPicture(int fd, bool plainFile, std::vector<std::uint8_t>& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSlowSourceMilliseconds);
  for (;;) {
    const std::int64_t need = BitmapBytesToRead(bytes);
    const auto have = static_cast<std::int64_t>(bytes.size());
    if (have >= need) return 0;
    // The buffer is sized for what the header says the picture needs (the
    // header's own bytes first), not grown step by step.
    if (bytes.capacity() < static_cast<std::size_t>(need)) bytes.reserve(static_cast<std::size_t>(need));
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(need - have, 1 << 20));
    bytes.resize(bytes.size() + want);
    const ssize_t got = read(fd, bytes.data() + have, want);
    bytes.resize(static_cast<std::size_t>(have + std::max<ssize_t>(got, 0)));
    if (got > 0) continue;
    if (got == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || plainFile) return errno;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count()) + 1) == 0) return 0;
  }
}

}  // namespace

void TBitmap::LoadFromFile(const std::string& fileName) {
  d_->image = QImage();
  // Opening a pipe without a writer would wait for one: open without
  // waiting, and read only what the picture needs, so that neither a pipe
  // nor an endless device (/dev/zero) can stall or flood the loading.
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) CannotOpen(fileName, errno);

  std::vector<std::uint8_t> bytes;
  struct stat info {};
  const bool plainFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // A file larger than any picture we decode is refused unread.
  if (plainFile && info.st_size > kMaxBitmapFileBytes) {
    close(fd);
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  int readError = 0;
  try {
    readError = ReadPicture(fd, plainFile, bytes);
  } catch (const std::bad_alloc&) {
    close(fd);
    std::vector<std::uint8_t>().swap(bytes);  // the report needs a little memory
    NotEnoughMemory(fileName);
  }
  close(fd);
  // A directory opens but cannot be read: report it as a file that cannot
  // be opened, with the system's reason.
  if (readError) CannotOpen(fileName, readError);
  try {
    LoadFromBytes(bytes);
  } catch (const std::bad_alloc&) {
    std::vector<std::uint8_t>().swap(bytes);
    NotEnoughMemory(fileName);
  }
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  d_->image = QImage();
  d_->scaled = QImage();
  d_->scaledFor = 0;
  BitmapHeaderInfo header;
  switch (CheckBitmapHeader(bytes, &header)) {
    case BitmapHeaderVerdict::Empty:
      return;
    case BitmapHeaderVerdict::TooShort:
      throw EReadError("Stream read error");
    case BitmapHeaderVerdict::NotValid:
      throw EInvalidGraphic("Bitmap image is not valid");
    case BitmapHeaderVerdict::Acceptable:
      break;
  }
  // The decoder sees what a file's loading reads of it, no more.
  bytes = bytes.first(std::min(bytes.size(), static_cast<std::size_t>(BitmapBytesToRead(bytes))));
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setDecideFormatFromContent(false);
  // Read by Qt's own BMP decoder only: asking the image format plugins
  // whether they read "bmp" loads every one of them, and the libraries
  // under them, at the first sprite.
  reader.setAutoDetectImageFormat(false);
  // Qt decodes a run-length picture into the image it is given when that
  // has the picture's size and format, and leaves the pixels the stream
  // skips or never reaches as they were: they start as palette entry 0.
  QImage image;
  const bool runLength = (header.compression == 1 && header.bitCount == 8) ||
                         (header.compression == 2 && header.bitCount == 4);
  if (runLength) {
    image = QImage(header.width, header.height, QImage::Format_Indexed8);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(0);
  }
  if (!reader.read(&image) || image.isNull()) {
    // Qt gives no image, without saying why, also when it could not get the
    // memory for one: where a picture of the header's size cannot be had
    // either, memory is what failed, not the file.
    if (QImage(header.width, header.height, QImage::Format_RGB32).isNull()) throw std::bad_alloc();
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  // Sprites are copied opaquely: keep colour only.
  QImage opaque = image.convertToFormat(QImage::Format_RGB32);
  if (opaque.isNull()) throw std::bad_alloc();
  d_->image = std::move(opaque);
  d_->scaled = QImage();
  d_->scaledFor = 0;
}

const QImage& ImageOf(const TBitmap& bitmap) { return bitmap.impl()->image; }

namespace {

/// For each device pixel of a picture `from` pixels long at `scale`, the
/// picture pixel it shows. Picture edge i falls on device pixel i · scale
/// rounded up in the first half and down in the second, so that the outer
/// k pixels at either end take at least as many device pixels as k logical
/// pixels ever span on the surface: a picture whose margin covers a move
/// of k pixels covers it at every scale. The halves meet where i · scale is
/// whole or its fraction is no less than one less the scale's, so that the
/// pixel there is as wide as the others, and in the middle half where the
/// fewest lines of the picture run on across them (`joined(m)`: in how
/// many lines pixels m − 1 and m are alike), so that few runs take the
/// rounding of both halves. The device pixels past the last
/// edge repeat the last picture pixel: the copy is cut to the logical
/// rectangle's device pixels, one fewer at some places than at others.
std::vector<int> NearestSources(int from, qreal scale, const std::function<int(int)>& joined) {
  const auto fraction = [](qreal v) { return v - std::floor(v + 1e-6); };
  const auto fits = [&](int m) {
    const qreal f = fraction(m * scale);
    return f < 1e-6 || f > 1 - fraction(scale) - 1e-6;
  };
  int middle = 0;
  for (int m = 0; m <= from; ++m)
    if (fits(m) && std::abs(2 * m - from) < std::abs(2 * middle - from)) middle = m;
  int fewest = middle > 0 && middle < from ? joined(middle) : 0;
  for (int m = std::max(1, from / 4); m <= from - from / 4 && m < from && fewest > 0; ++m) {
    if (!fits(m)) continue;
    const int n = joined(m);
    if (n < fewest) {
      fewest = n;
      middle = m;
    }
  }
  const auto edge = [&](int i) {
    return static_cast<int>(i <= middle ? std::ceil(i * scale - 1e-6) : std::floor(i * scale + 1e-6));
  };
  std::vector<int> sources(static_cast<std::size_t>(std::ceil(from * scale - 1e-6)), from - 1);
  for (int i = 0; i < from; ++i)
    for (int j = edge(i); j < edge(i + 1); ++j) sources[static_cast<std::size_t>(j)] = i;
  return sources;
}

}  // namespace

const QImage& ScaledImageOf(const TBitmap& bitmap, qreal scale) {
  TBitmap::Impl& d = *bitmap.impl();
  if (scale == 1 || d.image.isNull()) return d.image;
  if (d.scaledFor == scale) return d.scaled;
  const QImage& image = d.image;
  const std::vector<int> columns = NearestSources(image.width(), scale, [&](int m) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += image.pixel(m - 1, y) == image.pixel(m, y);
    return n;
  });
  const std::vector<int> rows = NearestSources(image.height(), scale, [&](int m) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, m - 1) == image.pixel(x, m);
    return n;
  });
  QImage scaled(static_cast<int>(columns.size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
  if (scaled.isNull()) throw std::bad_alloc();
  for (int y = 0; y < scaled.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(d.image.constScanLine(rows[static_cast<std::size_t>(y)]));
    auto* to = reinterpret_cast<QRgb*>(scaled.scanLine(y));
    for (int x = 0; x < scaled.width(); ++x) to[x] = from[columns[static_cast<std::size_t>(x)]];
  }
  d.scaled = std::move(scaled);
  d.scaledFor = scale;
  return d.scaled;
}

}  // namespace platform
