// The system's beep.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

/// Sounds the default beep (type 0; other types sound the same): the
/// desktop sound theme's "bell" event over the desktop's sound server, or
/// the window system's bell where no sound server answers. Returns at once,
/// whatever the sound server does, and prints nothing: the sound is made on
/// a thread of its own, and a beep that thread cannot take up soon enough
/// to go with what the caller draws at the same moment is dropped.
void MessageBeep(unsigned type);

/// Opens the sound output ahead of the first beep, on the sound thread, and
/// returns at once; only the first call does anything. Called at the
/// player's first key or click, the earliest a hit can follow, so that the
/// first hit's bell does not wait for the library and the connection, while
/// a program nobody plays with never loads them.
void PrepareBeep();

/// For tests: every beep calls `hook` instead of making a sound; an empty
/// hook restores the sound.
void SetBeepHookForTesting(std::function<void(unsigned type)> hook);

/// For tests and measurements: waits up to `limit` for every beep so far to
/// have been sounded or dropped; true if they were.
bool WaitForBeepsForTesting(std::chrono::milliseconds limit);

}  // namespace platform
