// Inside the forms layer only: how its classes reach the Qt objects behind
// them. Game code never includes this file.
#pragma once

#include <cstdint>
#include <functional>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

#include "platform/menus.h"
#include "platform/types.h"

class QAction;
class QWidget;

namespace platform {

class TBitmap;
class TCanvas;
class TForm;

struct TMenuItem::Impl {
  QAction* action = nullptr;  // owned by the Qt menu that shows the item
};

const QImage& ImageOf(const TBitmap& bitmap);

/// A colour value as Qt's colour; system colours come from the palette.
QColor ToQColor(TColor color);

/// Points a canvas at the image it draws into. `touched` is told the
/// rectangle of every operation, already clipped to the image.
void AttachCanvas(TCanvas& canvas, QImage* image, std::function<void(const QRect&)> touched);
/// Restricts the canvas's drawing to `clip`, or lifts the restriction.
void SetCanvasClip(TCanvas& canvas, const QRegion* clip);

/// What a form's client area asked the window system to show and what it
/// painted, in pixels summed over rectangles (overlaps counted twice). For
/// the benchmarks; reset them by assigning a fresh value.
struct RepaintCounters {
  std::int64_t requests = 0;        // rectangles handed to the window system
  std::int64_t requestedPixels = 0;
  std::int64_t paints = 0;          // paint events of the client area
  std::int64_t paintedPixels = 0;   // pixels copied to the screen by them
  std::int64_t surfaces = 0;        // retained images allocated for the client area
};
RepaintCounters& RepaintCountersOf(const TForm& form);

/// Runs `work` from the event loop once the first paint of any form's
/// client area has been done (at once if it has): for what need not delay
/// the first picture on screen.
void AfterFirstPaint(std::function<void()> work);

QWidget* NativeWidget(const TForm& form);
QWidget* NativeClientWidget(const TForm& form);

}  // namespace platform
