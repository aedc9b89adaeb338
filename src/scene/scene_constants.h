// Colours and sizes of the play area and the launcher.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr platform::TColor kBackgroundColor = 0x00990000;  // dark blue
constexpr platform::TColor kLauncherColor = 0x00009999;    // olive
constexpr std::int32_t kBarrelLength = 80;
constexpr int kBarrelPenWidth = 12;
constexpr int kDomeRadius = 30;
/// The wipe above the launcher reaches this far beyond the barrel's length,
/// so that it holds every barrel position above the bottom edge.
constexpr int kLauncherWipeMargin = 8;
