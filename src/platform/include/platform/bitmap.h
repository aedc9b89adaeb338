// Pictures loaded from BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/types.h"

namespace platform {

/// A picture in memory. A new bitmap is empty (0 × 0) and draws nothing.
class TBitmap : public TObject {
public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  /// Loads a BMP file, reading no more of it than the picture its headers
  /// declare can use, and never waiting on a pipe or device for longer
  /// than half a second in all (what has come by then is the file). Pixels
  /// a run-length stream leaves unset are palette entry 0. Errors, all of
  /// them leaving the bitmap empty:
  /// - EFOpenError "Cannot open file "<full path>". <system's reason>";
  /// - EReadError "Stream read error" for a file shorter than 14 bytes;
  /// - EInvalidGraphic "Bitmap image is not valid" for anything that is not
  ///   a bitmap we can decode, or that declares a picture beyond
  ///   kMaxBitmapPixels. A file of 0 bytes is an empty bitmap, no error.
  void LoadFromFile(const std::string& fileName);
  /// The same from the bytes of a file.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);

  int Width() const;
  int Height() const;
  bool Empty() const { return Width() == 0 || Height() == 0; }

  struct Impl;
  Impl* impl() const { return d_.get(); }

private:
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
