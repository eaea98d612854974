// PNG chunks around one deflate stream of unfiltered rows.
#include "picture/PngRows.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvel {
namespace {

constexpr size_t kIdatBytes = 1 << 16;

void putU32(QByteArray& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void chunk(QByteArray& out, const char type[4], const unsigned char* data, size_t size) {
    putU32(out, static_cast<uint32_t>(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto* typed = reinterpret_cast<const Bytef*>(out.constData() + start);
    putU32(out, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(size + 4))));
}

}  // namespace

struct PngRows::State {
    QByteArray& out;
    int width;
    int height;
    int rowsDone = 0;
    bool ok = true;
    z_stream z{};
    std::vector<unsigned char> row;
    std::vector<unsigned char> idat = std::vector<unsigned char>(kIdatBytes);

    State(QByteArray& o, int w, int h) : out(o), width(w), height(h) {}

    /// Deflates what `z` holds, writing an IDAT each time the buffer fills.
    bool pump(int flush) {
        for (;;) {
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) return false;
            const bool done = flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0;
            if (z.avail_out == 0) {
                chunk(out, "IDAT", idat.data(), idat.size());
                z.next_out = idat.data();
                z.avail_out = static_cast<uInt>(idat.size());
            }
            if (done) return true;
        }
    }
};

PngRows::PngRows(QByteArray& out, int width, int height, int level) : s_(std::make_unique<State>(out, width, height)) {
    State& s = *s_;
    if (width <= 0 || height <= 0 || deflateInit2(&s.z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        s.ok = false;
        return;
    }
    s.z.next_out = s.idat.data();
    s.z.avail_out = static_cast<uInt>(s.idat.size());
    s.row.resize(1 + 3 * static_cast<size_t>(width));
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.append(reinterpret_cast<const char*>(signature), 8);
    std::array<unsigned char, 13> ihdr{};
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        ihdr[static_cast<size_t>(i)] = static_cast<unsigned char>(w >> (24 - 8 * i));
        ihdr[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    ihdr[8] = 8;  // bits per sample
    ihdr[9] = 2;  // RGB
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    // 3780 dots per metre both ways, unit metre: what QImage's default resolution writes.
    static constexpr unsigned char phys[9] = {0, 0, 0x0e, 0xc4, 0, 0, 0x0e, 0xc4, 1};
    chunk(out, "pHYs", phys, sizeof phys);
}

PngRows::~PngRows() {
    if (s_->z.state) deflateEnd(&s_->z);
}

bool PngRows::add(const QImage& band, int rows) {
    State& s = *s_;
    if (!s.ok) return false;
    if (band.format() != QImage::Format_RGB32 || band.width() != s.width || rows < 0 || rows > band.height() ||
        rows > s.height - s.rowsDone)
        return s.ok = false;
    for (int y = 0; y < rows; ++y) {
        const auto* px = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        unsigned char* o = s.row.data();
        *o++ = 0;  // filter: none
        for (int x = 0; x < s.width; ++x) {
            *o++ = static_cast<unsigned char>(qRed(px[x]));
            *o++ = static_cast<unsigned char>(qGreen(px[x]));
            *o++ = static_cast<unsigned char>(qBlue(px[x]));
        }
        s.z.next_in = s.row.data();
        s.z.avail_in = static_cast<uInt>(s.row.size());
        if (!s.pump(Z_NO_FLUSH)) return s.ok = false;
    }
    s.rowsDone += rows;
    return true;
}

bool PngRows::finish() {
    State& s = *s_;
    if (!s.ok || s.rowsDone != s.height) return false;
    s.z.next_in = nullptr;
    s.z.avail_in = 0;
    if (!s.pump(Z_FINISH)) return s.ok = false;
    if (const size_t left = s.idat.size() - s.z.avail_out) chunk(s.out, "IDAT", s.idat.data(), left);
    chunk(s.out, "IEND", nullptr, 0);
    deflateEnd(&s.z);
    s.z = z_stream{};
    s.ok = false;  // nothing more can be added
    return true;
}

}  // namespace quorvel
