// Inside the forms layer: the old-style title of X11 windows (WM_NAME).
#pragma once

namespace platform {

/// On X11, from now on writes the old-style title (WM_NAME) of every
/// top-level window again whenever Qt has written it: when the window is
/// shown and when its title changes. Qt hands the title to Xlib in UTF-8
/// as though it were in the locale's own encoding, so that outside a UTF-8
/// locale the property holds the UTF-8 bytes of any character beyond ASCII
/// labelled as Latin-1 text. Such a title is written here from its UTF-8,
/// as Latin-1 where that holds it and as compound text where not, the same
/// in every locale. Does nothing elsewhere.
void KeepOldStyleTitles();

}  // namespace platform
