// Inside the forms layer: a large image whose pixels the kernel can keep
// in huge pages, so that its first fill does not take a page fault for
// every 4 KiB of it.
#pragma once

#include <QImage>
#include <QSize>

namespace platform {

/// A new RGB32 image of the size, its pixels not set yet. Where it spans
/// at least one huge page (2 MiB: a form's client image does), its pixels
/// start on a huge-page boundary in a mapping of their own, and the whole
/// huge pages inside them are offered to the kernel's transparent huge
/// pages: the first fill then faults once per 2 MiB instead of once per
/// 4 KiB page, about a millisecond less at start-up for a client image.
/// Nothing past the pixels is offered, so the resident memory is what it
/// would be anyway. A smaller image, or a mapping refused, is Qt's own
/// allocation; an image Qt cannot make at all is null, as Qt's would be.
QImage HugePageImage(QSize size);

}  // namespace platform
