// Inside the forms layer only: how its classes reach the Qt objects behind
// them. Game code never includes this file.
#pragma once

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

QWidget* NativeWidget(const TForm& form);
QWidget* NativeClientWidget(const TForm& form);

}  // namespace platform
