// The modal input box.
#pragma once

#include <string>

namespace platform {

/// Asks the player for one line of text and waits for the answer.
///
/// A fixed-size dialog, centred on the screen, titled `caption`: `prompt`
/// as a label above a one-line edit field that holds `defaultText`, entirely
/// selected, and takes at most 255 characters; below them "OK" (the default
/// button, also Enter) and "Cancel" (also Esc). Returns the field's text
/// after OK, and `defaultText` unchanged after Cancel, Esc or the close box.
///
/// Application-modal: while it is open no other window takes mouse or
/// keyboard input, but the message loop goes on, so timers keep ticking
/// and their handlers keep drawing on the main window.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText);

/// The edit field's length limit, in characters (code points).
constexpr int kInputBoxMaxLength = 255;

}  // namespace platform
