// Whether there is a display to open a window on, decided before Qt
// starts, so that a program started without one, or with one that cannot
// be reached or does not answer, says so in one line and ends instead of
// aborting inside Qt or waiting for ever.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// The window systems Qt tries, in its order: QT_QPA_PLATFORM's list
/// ("wayland;xcb", each with its options after ":"), else Qt's own choice:
/// Wayland first wherever WAYLAND_DISPLAY is set or the session is a
/// Wayland one, then X11. (Qt's own command-line options are not passed
/// on to it: the application object gives it the program's name only.)
std::vector<std::string> QtPlatformOrder();

/// The line to print when Qt, started with these arguments in this
/// environment, would look for a display where there is none (it would
/// use X11 or Wayland, and neither DISPLAY nor WAYLAND_DISPLAY names one);
/// empty when there may be one, or when Qt is asked for a window system
/// that needs no display (offscreen, say).
std::string NoDisplayMessage(int argc, char** argv);

/// How long the program waits at start for a display server to answer:
/// one that accepts the connection and never answers would otherwise hold
/// the start for ever.
constexpr int kDisplayAnswerSeconds = 5;

/// With no display, prints NoDisplayMessage's line and ends the process
/// with status 1. Otherwise asks the display servers of QtPlatformOrder in
/// turn, over connections of its own, each for at most
/// kDisplayAnswerSeconds: where none answers before Qt would give up or
/// wait for ever, prints one line naming them and what each did, and ends
/// the process with status 1. Then, until the application object exists,
/// a fatal error of Qt's ends the process with one line and status 1 as
/// well, instead of an abort and a core dump. Returns the names of the
/// globals of the Wayland compositor Qt will use, where that is Qt's
/// choice (empty under X11). Call with main's arguments before the
/// application object exists; call DisplayReached once it does.
std::vector<std::string> RequireADisplay(int argc, char** argv);
void DisplayReached();

}  // namespace platform
