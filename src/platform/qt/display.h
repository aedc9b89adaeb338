// Whether there is a display to open a window on, decided before Qt
// starts, so that a program started without one says so and ends instead
// of aborting inside Qt.
#pragma once

#include <string>

namespace platform {

/// The window systems Qt is asked for by these arguments and this
/// environment: "-platform NAME" (one dash or two), else QT_QPA_PLATFORM;
/// empty where Qt makes its own choice.
std::string QtPlatformNames(int argc, char** argv);

/// The line to print when Qt, started with these arguments in this
/// environment, would look for a display where there is none (it would
/// use X11 or Wayland, and neither DISPLAY nor WAYLAND_DISPLAY names one);
/// empty when there may be one, or when Qt is asked for a window system
/// that needs no display (offscreen, say).
std::string NoDisplayMessage(int argc, char** argv);

/// With no display, prints NoDisplayMessage's line and ends the process
/// with status 1. Then, until the application object exists, a fatal error
/// of Qt's (a display named but not reached) ends the process with one line
/// and status 1 as well, instead of an abort and a core dump. Call with
/// main's arguments before the application object exists; call
/// DisplayReached once it does.
void RequireADisplay(int argc, char** argv);
void DisplayReached();

}  // namespace platform
