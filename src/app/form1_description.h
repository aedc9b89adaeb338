// The main window's description: the values it is built with.
#pragma once

#include "platform/types.h"

constexpr const char* kFormCaption = "  Новый старт: щелчок или Enter.";
constexpr int kFormLeft = 692;
constexpr int kFormTop = 279;
constexpr int kFormWidth = 862;
constexpr int kFormHeight = 661;
constexpr platform::TColor kFormColor = 0x00990000;
constexpr int kTorpedoTimerMs = 10;
constexpr int kShipTimerMs = 20;  // replaced by every round's start
