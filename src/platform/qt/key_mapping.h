// Inside the forms layer: Qt's key codes to virtual-key codes.
#pragma once

#include <cstdint>

namespace platform {

/// The virtual-key code of a Qt key (Qt::Key); `keypad` is set for keys of
/// the numeric keypad. Keys without a code give 0; the handler is called
/// for them all the same.
std::uint16_t VirtualKeyFromQt(int qtKey, bool keypad);

}  // namespace platform
