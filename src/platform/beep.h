// The system's beep.
#pragma once

#include <functional>

namespace platform {

/// Sounds the default beep (type 0; other types sound the same): the
/// desktop sound theme's "bell" event over the desktop's sound server, or
/// the window system's bell where no sound server answers. Returns at once
/// and prints nothing.
void MessageBeep(unsigned type);

/// For tests: every beep calls `hook` instead of making a sound; an empty
/// hook restores the sound.
void SetBeepHookForTesting(std::function<void(unsigned type)> hook);

}  // namespace platform
