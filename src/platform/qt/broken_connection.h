// Inside the forms layer: Qt's last words when the Wayland connection
// breaks, written once.
#pragma once

namespace platform {

/// From now on, Qt's line for a broken Wayland connection ("The Wayland
/// connection broke. ..." or "... experienced a fatal error: ...") is
/// written once. Qt writes it from each of its threads that finds the
/// connection broken, and each then ends the process: two of them at once
/// write it twice, or one ends the process while the other is still writing
/// it. The first to come writes it whole; any other waits until it has, and
/// writes nothing. Every other message goes on to the handler installed
/// before.
void SayTheConnectionBrokeOnce();

}  // namespace platform
