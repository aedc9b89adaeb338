// Inside the forms layer only: the window manager's frame, asked for
// before a window is mapped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QMargins>
#include <QSize>

class QWidget;
class QWindow;

namespace platform {

/// Sends the frame request for a hidden top-level widget now, on X11 where
/// the window manager announces frames (creating the native window for
/// it); does nothing elsewhere. The manager's answer is then on its way
/// while the window is being built, and FrameKnownSoFar and
/// FrameBeforeShowing find it there instead of asking and waiting.
void AskForFrame(QWidget* widget);

/// The frame a hidden top-level widget will get once shown, in logical
/// pixels, as far as it is known now: waits for nothing. On X11, asked of
/// the window manager where it says it announces frames
/// (_NET_REQUEST_FRAME_EXTENTS; the request goes out once, until the window
/// is mapped), and known once it has answered; unknown (empty) where it
/// does not announce them, until the window is framed. Elsewhere, what the
/// window system says already. The native window is created where that is
/// needed to ask: on X11 a position given before that is the frame's, after
/// it the client's.
///
/// Frames that do not make sense are unknown: a frame announced as larger
/// than the screen, or with "negative" sides (all are unsigned 32-bit
/// numbers on the wire), is placed as though the manager had announced
/// nothing.
std::optional<QMargins> FrameKnownSoFar(QWidget* widget);

/// The same, where the window is about to be shown: on X11, where the
/// manager has not answered yet, sleeps until it does, for two seconds at
/// most. The one wait for a frame before showing.
std::optional<QMargins> FrameBeforeShowing(QWidget* widget);

/// Once a window is shown, runs `check` from the event loop whenever the
/// window system may have told its frame, until `check` returns true; the
/// first time at once. On X11: whenever the manager set the frame's
/// extents, put the window into a frame or moved it, for as long as the
/// window lives. Elsewhere, where nothing tells it: every 50 ms, for two
/// seconds at most.
void WhenFramed(QWidget* widget, std::function<bool()> check);

/// Whether a frame makes sense on a screen of that size: no side is
/// negative, and both pairs of sides leave some of the screen between
/// them. In 64 bits, so that no value the window system may send overflows.
bool FrameFits(std::int64_t left, std::int64_t right, std::int64_t top, std::int64_t bottom, std::int64_t screenWidth,
               std::int64_t screenHeight);

/// Whether a frame leaves the window a usable client area inside outer
/// bounds: its sides take at most half of the bounds' width and half of
/// their height. A manager's frame is borders and a title bar, a small part
/// of any window it frames; one that would leave the client less than half
/// of the window each way is no frame to draw a game inside, and the window
/// is then placed as though no frame had been announced.
bool FrameLeavesClient(const QMargins& frame, const QSize& outer);

/// The frame round a shown window as Qt knows it, where it fits the
/// window's screen (FrameFits); else none (null margins), as before the
/// window is framed.
QMargins ShownFrameMargins(const QWindow* window);

/// The size inside a frame of sensible sides: at least one pixel each way.
QSize InsideFrame(const QSize& outer, const QMargins& frame);

}  // namespace platform
