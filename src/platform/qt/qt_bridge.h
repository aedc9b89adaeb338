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
/// The bitmap's picture at `scale` device pixels to a pixel (the picture
/// itself at 1), made once for each scale: enlarged by nearest neighbour,
/// so that it keeps its colours and each pixel becomes one or two device
/// pixels at 1.5, two or three at 2.5. It is as large as the picture's
/// logical rectangle can be on the surface; a copy is cut to the device
/// pixels of the rectangle where it is drawn.
const QImage& ScaledImageOf(const TBitmap& bitmap, qreal scale);

/// The device pixel where the logical edge `v` falls at `scale` device
/// pixels to a logical pixel, rounded to the nearest, halves up.
int DeviceEdge(int v, qreal scale);
/// A surface's size in device pixels for its logical size: rounded up, as
/// the window system rounds a window's, so that it covers the window.
QSize DeviceSize(const QSize& logical, qreal scale);
/// The logical size of a surface of DeviceSize.
QSize LogicalSize(const QSize& device, qreal scale);
/// The device pixels of a surface of `device` size that a logical
/// rectangle covers: its edges by DeviceEdge, so that neighbouring
/// rectangles meet without gap or overlap, an edge on or beyond the
/// surface's logical size at the surface's device edge.
QRect DeviceRect(const QRect& logical, qreal scale, const QSize& device);

/// A colour value as Qt's colour; system colours come from the palette.
QColor ToQColor(TColor color);

/// Points a canvas at the image it draws into, which has `scale` device
/// pixels to each of the canvas's logical pixels (its size is the logical
/// size by DeviceEdge). `touched` is told the logical rectangle of every
/// operation, already clipped to the image.
void AttachCanvas(TCanvas& canvas, QImage* image, std::function<void(const QRect&)> touched, qreal scale = 1);
/// The image's scale, changed with the image.
void SetCanvasScale(TCanvas& canvas, qreal scale);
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

/// Gives the application, and so every window without an icon of its own,
/// the program's icon, where the program has its identity and the icon is
/// not there yet: after the first paint, and before any box is shown, so
/// that a box shown before the main window has it too.
void GiveProgramIcon();

QWidget* NativeWidget(const TForm& form);
QWidget* NativeClientWidget(const TForm& form);

}  // namespace platform
