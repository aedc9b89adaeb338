// The Wayland compositor, as far as the start and Qt's choice of buffers
// depend on it.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// What the Wayland compositor Qt would connect to did when asked for its
/// globals over a connection of our own.
struct WaylandAnswer {
  enum State {
    kAnswered,     // in time: the globals it offers are below
    kUnreachable,  // no compositor there, or it closed the connection
    kSilent,       // connected, and no answer in the time given
    kNotAsked,     // no Wayland client library, or a socket handed down for Qt alone
  } state;
  std::vector<std::string> globals;
};

/// Asks the compositor, waiting at most that many seconds for its answer.
WaylandAnswer AskTheWaylandCompositor(int seconds);

/// Under Wayland, when the compositor draws window frames itself (it offers
/// xdg-decoration: `globals` are those AskTheWaylandCompositor got from the
/// compositor Qt will use, empty under X11), turns Qt's own frame off where
/// Qt would load the GPU driver stack only to decide whether it could draw
/// one (Qt before 6.8): Qt never
/// shows that frame there anyway, and the program only ever draws into
/// shared-memory buffers. Does nothing on later Qt, under a compositor that
/// leaves frames to its clients (there Qt 6.4 draws the frame only with the
/// GPU stack loaded, and the frame with its caption and close box matters
/// more), or when the user has set Qt's variable already. Call before the
/// application object exists: it sets Qt's variable in the environment.
void LeaveWindowFramesToTheCompositor(const std::vector<std::string>& globals);

/// Whether Qt, started in this environment, tries its Wayland platform
/// first: QT_QPA_PLATFORM, else wherever WAYLAND_DISPLAY is set or the
/// session is a Wayland one.
bool QtChoosesWayland();

/// Whether that version of Qt ("6.4.2") is a Qt 6 before 6.<minor>.
bool Qt6Before(const char* qtVersion, int minor);

/// Whether Qt of that version ("6.4.2") loads its EGL buffer integration,
/// and with it the GPU driver stack, to decide whether it may frame a
/// window.
bool QtFramesLoadTheGpuStack(const char* qtVersion);

}  // namespace platform
