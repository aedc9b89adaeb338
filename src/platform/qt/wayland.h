// The Wayland compositor, as far as Qt's choice of buffers depends on it.
#pragma once

namespace platform {

/// Under Wayland, when the compositor draws window frames itself (it offers
/// xdg-decoration), turns Qt's own frame off where Qt would load the GPU
/// driver stack only to decide whether it could draw one (Qt before 6.8;
/// measured on 6.4, and 6.8 no longer does): Qt never shows that frame
/// there anyway, and the program only ever draws into shared-memory
/// buffers. Does nothing on later Qt, when Qt will not choose its Wayland
/// platform, under a compositor that leaves frames to its clients (there
/// Qt 6.4 draws the frame only with the GPU stack loaded, and the frame
/// with its caption and close box matters more), or when the user has set
/// Qt's variable already. Asks the compositor over a connection of its own.
/// Call with main's arguments, before the application object exists: it
/// sets Qt's variable in the environment.
void LeaveWindowFramesToTheCompositor(int argc, char** argv);

/// Whether Qt, started with these arguments in this environment, tries its
/// Wayland platform first: "-platform", else QT_QPA_PLATFORM, else wherever
/// WAYLAND_DISPLAY is set or the session is a Wayland one.
bool QtChoosesWayland(int argc, char** argv);

/// Whether that version of Qt ("6.4.2") is a Qt 6 before 6.<minor>.
bool Qt6Before(const char* qtVersion, int minor);

/// Whether Qt of that version ("6.4.2") loads its EGL buffer integration,
/// and with it the GPU driver stack, to decide whether it may frame a
/// window.
bool QtFramesLoadTheGpuStack(const char* qtVersion);

}  // namespace platform
