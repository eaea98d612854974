// Frame-sized images in large pages.
#include "render/LargeImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargeFrom = size_t{4} << 20;
// Buffers up to a 4K layer's size are kept for the next image instead of going back to the system:
// a preview or pinch picture made afresh would otherwise touch every page of it again.
constexpr size_t kKeptUpTo = size_t{64} << 20;
constexpr size_t kKeptAtMost = 2;

struct Buffer {
    void* pixels;
    size_t bytes;
};

struct Kept {
    std::mutex lock;
    std::vector<Buffer> buffers;
};

Kept& kept() {
    // Shared by every thread that makes images, under its lock; never destroyed, so an image let go
    // of after main has returned still finds it.
    static Kept* instance = new Kept;
    return *instance;
}

void* take(size_t bytes) {
    Kept& k = kept();
    std::lock_guard guard(k.lock);
    for (auto it = k.buffers.begin(); it != k.buffers.end(); ++it)
        if (it->bytes == bytes) {
            void* pixels = it->pixels;
            k.buffers.erase(it);
            return pixels;
        }
    return nullptr;
}

#ifdef __linux__
// Mapped apart from the allocator's heaps, so that a buffer let go of leaves the process at once
// instead of staying in a heap as free memory.
void* allocate(size_t bytes) {
    void* mapped = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > at) ::munmap(mapped, aligned - at);
    if (const uintptr_t tail = at + bytes + kLargePage - (aligned + bytes); tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* pixels = reinterpret_cast<void*>(aligned);
    ::madvise(pixels, bytes, MADV_HUGEPAGE);  // only advice: without it the pages are small
    return pixels;
}

void release(const Buffer& b) { ::munmap(b.pixels, b.bytes); }
#else
void* allocate(size_t bytes) { return std::aligned_alloc(kLargePage, bytes); }
void release(const Buffer& b) { std::free(b.pixels); }
#endif

void giveBack(Buffer b) {
    if (b.bytes <= kKeptUpTo) {
        Kept& k = kept();
        std::lock_guard guard(k.lock);
        k.buffers.push_back(b);
        if (k.buffers.size() <= kKeptAtMost) return;
        b = k.buffers.front();  // the longest unused goes
        k.buffers.erase(k.buffers.begin());
    }
    release(b);
}

/// A large image's row length and its buffer's size in whole large pages; no size where the image
/// is too small (or too large) for a buffer of its own.
struct Layout {
    qsizetype bytesPerLine = 0;
    size_t bytes = 0;
};

Layout layoutOf(QSize size, QImage::Format format) {
    if (size.isEmpty() || format == QImage::Format_Invalid) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to 32 bits, as QImage pads its own.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytes < qint64(kLargeFrom) || bytesPerLine > std::numeric_limits<int>::max() || bytes > qint64(std::numeric_limits<qsizetype>::max() / 2))
        return {};
    return {qsizetype(bytesPerLine), (size_t(bytes) + kLargePage - 1) / kLargePage * kLargePage};
}

}  // namespace

QImage largeImage(QSize size, QImage::Format format) {
    const Layout layout = layoutOf(size, format);
    if (layout.bytes == 0) return QImage(size, format);
    void* pixels = take(layout.bytes);
    if (!pixels) pixels = allocate(layout.bytes);
    if (!pixels) return QImage(size, format);
    auto* buffer = new Buffer{pixels, layout.bytes};
    QImage image(
        static_cast<uchar*>(pixels), size.width(), size.height(), layout.bytesPerLine, format,
        [](void* b) {
            giveBack(*static_cast<Buffer*>(b));
            delete static_cast<Buffer*>(b);
        },
        buffer);
    if (image.isNull()) {
        release({pixels, layout.bytes});
        delete buffer;
    }
    return image;
}

void keepOneReady(QSize size, QImage::Format format) {
    const size_t bytes = layoutOf(size, format).bytes;
    if (bytes == 0 || bytes > kKeptUpTo) return;
    void* waiting = nullptr;
    {
        Kept& k = kept();
        std::lock_guard guard(k.lock);
        const auto it = std::find_if(k.buffers.begin(), k.buffers.end(), [&](const Buffer& b) { return b.bytes == bytes; });
        if (it != k.buffers.end()) waiting = it->pixels;
    }
    // One given back may not have been painted whole; taken meanwhile, it keeps its pixels.
    if (waiting) {
        populatePages(waiting, bytes);
        return;
    }
    void* pixels = allocate(bytes);
    if (!pixels) return;
    std::memset(pixels, 0, bytes);  // its first touch, here rather than where it is painted
    giveBack({pixels, bytes});
}

void letGoOfFreeMemory() {
    std::vector<Buffer> gone;
    {
        Kept& k = kept();
        std::lock_guard guard(k.lock);
        gone.swap(k.buffers);
    }
    for (const Buffer& b : gone) release(b);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool populatePages(void* bits, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    uintptr_t from = reinterpret_cast<uintptr_t>(bits) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(bits) + bytes;
    // In steps, so that the memory map's lock is never held for long against a thread that frees.
    constexpr uintptr_t kStep = uintptr_t{4} << 20;
    for (; from < end; from += kStep)
        if (::madvise(reinterpret_cast<void*>(from), std::min(kStep, end - from), MADV_POPULATE_WRITE) != 0) return false;
    return true;
#else
    (void)bits;
    (void)bytes;
    return false;
#endif
}

QImage largeCopy(const QImage& image) {
    QImage out = largeImage(image.size(), image.format());
    if (out.isNull() || image.isNull()) return image.copy();
    out.setDevicePixelRatio(image.devicePixelRatio());
    const qsizetype row = std::min(out.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) std::memcpy(out.scanLine(y), image.constScanLine(y), size_t(row));
    return out;
}

}  // namespace quorvel
