// Inside the forms layer only: the window manager's frame, asked for
// before a window is mapped.
#pragma once

#include <optional>

#include <QMargins>

class QWidget;

namespace platform {

/// The frame a hidden top-level widget will get once shown, in logical
/// pixels. On X11, asked of the window manager where it says it announces
/// frames (_NET_REQUEST_FRAME_EXTENTS), else unknown (empty) until the
/// window is framed; elsewhere, what the window system says already. The
/// native window is created where that is needed to ask: on X11 a position
/// given before that is the frame's, after it the client's.
std::optional<QMargins> FrameBeforeShowing(QWidget* widget);

}  // namespace platform
