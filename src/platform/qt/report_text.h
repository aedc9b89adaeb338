// Inside the forms layer: how the error box lays out a message.
#pragma once

#include <QString>

class QLabel;
class QMessageBox;

#include "platform/exceptions.h"

namespace platform {

/// The message as the error box shows it. The characters stay as they
/// are, with these exceptions, all for showing the text whole and in order:
/// - a control character (NUL and the rest of C0, DEL) shows as its
///   visible picture (NUL as U+2400), a line or paragraph separator as
///   U+2424, and a direction control (U+061C, U+200E, U+200F,
///   U+202A-U+202E, U+2066-U+2069) as its code point ("<U+202E>"), so that
///   nothing after it is lost, moved or turned round;
/// - when any of it could run right to left, the sentence is laid out left
///   to right (a leading U+200E) and each part of an inserted text between
///   its slashes (each folder of a path) is isolated (U+2068 ... U+2069),
///   so that each part reads in its own direction and the parts stand in
///   their order, whatever their script;
/// - a long run without blanks gets break opportunities (U+200B), so that
///   it wraps inside the box: after each folder separator, and between
///   the characters of a name that is itself too long for a line; the
///   places inside a shorter name where a line could end (after a hyphen)
///   get a word joiner (U+2060) instead.
QString ReportBoxText(const FormattedMessage& message);

/// The label that shows the box's text; null where there is none.
QLabel* ReportBoxLabel(QMessageBox& box);

/// Widens the box's text, up to what its screen allows, until the text's
/// lines take no more than two thirds of the screen's height.
void FitReportBox(QMessageBox& box);

}  // namespace platform
