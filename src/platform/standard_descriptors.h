// The three standard descriptors, kept open for the program's own use.
#pragma once

namespace platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a
/// program started with one of them closed ("torpedo 2>&-") would otherwise
/// have the next file or connection it opens take that number: the X
/// connection as descriptor 2, say, with Qt's warnings then written into the
/// X socket. Call it first thing, before anything opens a file.
void KeepStandardDescriptorsOpen();

}  // namespace platform
