// Small helpers for the forms layer's tests: a canvas drawing into a plain
// image, and BMP files built byte by byte.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <QImage>
#include <QRegion>

#include "platform/canvas.h"
#include "qt/qt_bridge.h"
#include "platform/types.h"

/// A canvas on an image of its own, filled with one colour, that records
/// the rectangles its operations report as touched.
struct ImageCanvas {
  ImageCanvas(int width, int height, platform::TColor background = platform::clBlack)
      : image(width, height, QImage::Format_RGB32) {
    image.fill(platform::ToQColor(background));
    platform::AttachCanvas(canvas, &image, [this](const QRect& r) { touched |= r; });
  }
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  platform::TColor At(int x, int y) const { return canvas.Pixel(x, y); }

  /// Every colour value that appears on the image.
  std::set<platform::TColor> Colours() const {
    std::set<platform::TColor> result;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) result.insert(canvas.Pixel(x, y));
    return result;
  }

  QImage image;
  platform::TCanvas canvas;
  QRegion touched;
};

/// A 24-bit bottom-up BMP file of the given pixels (colour values, row by
/// row from the top).
inline std::vector<std::uint8_t> Bmp24(int width, int height, const std::vector<platform::TColor>& pixels) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<std::uint8_t> b;
  auto u16 = [&b](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {
    int written = 0;
    for (int x = 0; x < width; ++x) {
      const platform::TColor c = pixels[static_cast<std::size_t>(y * width + x)];
      b.push_back(static_cast<std::uint8_t>(platform::BlueOf(c)));
      b.push_back(static_cast<std::uint8_t>(platform::GreenOf(c)));
      b.push_back(static_cast<std::uint8_t>(platform::RedOf(c)));
      written += 3;
    }
    for (; written < rowBytes; ++written) b.push_back(0);
  }
  return b;
}

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

/// A fresh directory under the system's temporary folder, removed with
/// everything in it when the object goes.
class TempDir {
public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("torpedo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  /// Writes a file of these bytes and returns its path.
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

private:
  std::filesystem::path path_;
};

/// The bytes of a file.
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
