// Inside the forms layer: how the error box lays out a message.
#pragma once

#include <QString>

class QMessageBox;

#include "platform/exceptions.h"

namespace platform {

/// The message as the error box shows it. The characters stay as they
/// are, with these exceptions, all for showing the text whole and in order:
/// - a control character (NUL and the rest of C0, DEL) shows as its
///   visible picture (NUL as U+2400), and a line or paragraph separator
///   as U+2424, so that nothing after it is lost or moved;
/// - when any of it could run right to left, the sentence is laid out left
///   to right (a leading U+200E) and each inserted text is isolated
///   (U+2068 … U+2069, balanced against the isolates it holds itself), so
///   that right-to-left text and direction overrides in it cannot reorder
///   the sentence around it;
/// - a long run without blanks gets break opportunities (U+200B) between
///   its characters, so that it wraps inside the box.
QString ReportBoxText(const FormattedMessage& message);

/// Widens the box's text, up to what its screen allows, until the text's
/// lines take no more than two thirds of the screen's height.
void FitReportBox(QMessageBox& box);

}  // namespace platform
