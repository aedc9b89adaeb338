// Inside the forms layer: a one-line field's length limit in characters.
#pragma once

class QLineEdit;

namespace platform {

/// Lets `field` hold at most `characters` characters (Unicode code points,
/// not the UTF-16 units Qt's own limit counts). What an edit brings beyond
/// the limit is cut where it was put in, whole characters at a time, and
/// never between the parts of one (a surrogate pair, a base and its marks);
/// the edit that is left is one undo step, like any other (the cut is made
/// just after the edit, from the event loop).
void LimitToCharacters(QLineEdit& field, int characters);

}  // namespace platform
