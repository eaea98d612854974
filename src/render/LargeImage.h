// Frame-sized images whose pixels sit in large pages where the kernel allows it.
#pragma once

#include <QImage>
#include <QSize>

namespace quorvel {

/// A `format` image of `size`, its pixels uninitialised as `QImage(size, format)`'s are. From a few
/// megabytes up, the buffer is aligned to 2 MB and offered to the kernel for transparent huge
/// pages, whose first touch costs a small part of what 4 KB pages cost. Smaller
/// images, and any the large form cannot be made for, are ordinary ones. Null if neither fits.
[[nodiscard]] QImage largeImage(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

/// Faults in, for writing, the pages of the `bytes` bytes at `bits` without changing what they
/// hold, so that painting there later does not stop to do it, as the first painting of a whole
/// layer does when the kernel must find its huge pages then. Safe while another thread
/// paints there, and without effect on memory let go of meanwhile. False where the kernel cannot.
bool populatePages(void* bits, size_t bytes);

/// Makes sure one buffer for a `largeImage(size, format)` is kept, its pages already in memory:
/// for the picture a pinch or a preview copies the frame into at once, on the UI thread. Meant
/// for a thread that may wait.
void keepOneReady(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied);

/// Gives back to the system what is no longer used: the kept buffers, the one made ready among
/// them, and the free memory of the allocator's heaps. For a thread that may wait, once the board
/// is idle: the next large painting, and the first pinch picture, fault those pages in again.
void letGoOfFreeMemory();

/// A copy of `image` in a `largeImage`.
[[nodiscard]] QImage largeCopy(const QImage& image);

}  // namespace quorvel
