// The failures the forms layer reports. Each carries the message the
// player sees in the application's error report.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

/// A file could not be opened.
class EFOpenError : public Exception {
public:
  using Exception::Exception;
};

/// A stream ended before the bytes a reader needed.
class EReadError : public Exception {
public:
  using Exception::Exception;
};

/// A picture file is not a picture the bitmap class can read.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

/// A text is not a number of the form asked for.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace platform
