// Inside the forms layer only: the window manager's frame, asked for
// before a window is mapped.
#pragma once

#include <optional>

#include <QMargins>

class QWindow;

namespace platform {

/// Whether a running window manager says it announces the frame of a
/// window before mapping it (X11: _NET_REQUEST_FRAME_EXTENTS).
bool FrameIsAnnounced();

/// The frame the window manager will put round `window` (created, not yet
/// shown), in the window's logical pixels, as the manager announces it in
/// answer to a request. Empty where the window system has no such request
/// or no manager answers it in time.
std::optional<QMargins> AnnouncedFrameMargins(QWindow* window);

}  // namespace platform
