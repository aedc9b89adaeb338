// The Wayland compositor, as far as Qt's choice of buffers depends on it.
#pragma once

namespace platform {

/// Under Wayland, when the compositor draws window frames itself (it offers
/// xdg-decoration), turns Qt's own frame off: Qt then never shows it anyway,
/// and deciding whether it could draw one is what loads the GPU driver
/// stack into a program that only ever draws into shared-memory buffers.
/// Does nothing under X11, under a compositor that leaves frames to its
/// clients (there Qt 6.4 draws the frame only with the GPU stack loaded, and
/// the frame with its caption and close box matters more), or when the user
/// has set Qt's variable already.
/// Call after the application object exists and before the first window
/// is shown.
void LeaveWindowFramesToTheCompositor();

}  // namespace platform
