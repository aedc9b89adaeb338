// The three standard descriptors, kept open for the program's own use.
#pragma once

namespace platform {

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a
/// program started with one of them closed ("torpedo 2>&-") would otherwise
/// have the next file or connection it opens take that number: the X
/// connection as descriptor 2, say, with Qt's warnings then written into the
/// X socket. Call it first thing, before anything opens a file.
void KeepStandardDescriptorsOpen();

/// Makes a write to a pipe whose reader is gone fail (EPIPE) instead of
/// ending the program: standard error a pipe to a reader that has quit
/// would otherwise end it at the first warning. The program writes to no
/// pipe of its own that needs the signal to stop it. The signal is caught
/// by a handler that does nothing rather than ignored, so that a program
/// this one starts has it at its default again, as an ignored one would
/// stay ignored across exec.
void WritesToAGoneReaderFail();

}  // namespace platform
