// Basic value types shared by the whole forms layer: objects, colours,
// rectangles and the event signatures the game's handlers have.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

/// Root of everything that can be the sender of an event.
class TObject {
public:
  virtual ~TObject() = default;
};

/// A colour value $00BBGGRR: blue in the third byte from the right, red in
/// the lowest. A negative value names a system colour by its low byte.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;

/// Red, green and blue of a colour value, each 0 to 255.
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGBColor(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

/// A rectangle in client coordinates. The right column and the bottom row
/// lie outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

/// Modifier keys held during a key or mouse event.
struct TShiftState {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
/// Key-down handler: the 16-bit virtual-key code is passed by reference, as
/// a handler may replace it; the game never does.
using TKeyEvent = std::function<void(TObject* sender, std::uint16_t& key, TShiftState shift)>;

}  // namespace platform
