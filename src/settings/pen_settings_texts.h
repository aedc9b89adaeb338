// The texts of the pen settings' input boxes.
#pragma once

constexpr const char* kPenWidthCaption = "Толщина линии пера (Pen.Width)";
constexpr const char* kPenColorCaption = "Цвет линии пера (Pen.Color)";
constexpr const char* kPenPrompt = "Введите значение";
constexpr const char* kPenWidthDefault = "2";
constexpr const char* kPenColorDefault = "$BBBB00";
