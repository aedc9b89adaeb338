// The failures the forms layer reports. Each carries the message the
// player sees in the application's error report.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// A message with texts from outside put into it (a path, the player's
/// entry): where each inserted text lies, in bytes, so that the report can
/// keep it apart from the sentence around it.
struct FormattedMessage {
  struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const Span&) const = default;
  };
  std::string text;
  std::vector<Span> inserted;
};

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message), message_{message, {}} {}
  explicit Exception(FormattedMessage message)
      : std::runtime_error(message.text), message_(std::move(message)) {}
  /// The whole message. what() stops at the first NUL; this does not.
  const std::string& Message() const { return message_.text; }
  const FormattedMessage& Formatted() const { return message_; }

private:
  FormattedMessage message_;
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

/// There was not enough memory for what was asked (a picture to load).
class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

/// A text is not a number of the form asked for.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

}  // namespace platform
