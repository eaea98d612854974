// Ink outlines written into the pages Qt's PDF writer made.
#include "render/PdfInk.h"

#include "core/base/NumberText.h"
#include "core/geom/CurveFitting.h"

#include <QPainterPath>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace quorvel {

namespace {

// Far off every page, so no drawing of the page's own starts with it.
constexpr int kMarkX = -987654;
constexpr std::string_view kMarkStart = "-987654 -";

void appendNumber(std::string& out, long long v, char after) {
    std::array<char, 24> buf{};
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr;
    out.append(buf.data(), end);
    out.push_back(after);
}

void appendShortest(std::string& out, double v, char after) {
    std::array<char, shortestRoom> buf{};
    const auto end = writeShortest(buf.data(), buf.data() + buf.size(), v).ptr;
    out.append(buf.data(), end);
    out.push_back(after);
}

/// A whole decimal number at `at`; moves past it.
bool readWhole(std::string_view text, size_t& at, long long& value) {
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() + at) return false;
    at = static_cast<size_t>(end - text.data());
    return true;
}

/// Deflates what is fed to it onto the end of a byte array.
class Deflater {
public:
    Deflater(QByteArray& out, int level) : out_(out) {
        ok_ = deflateInit(&z_, level) == Z_OK;
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void feed(std::string_view bytes, bool last = false) {
        if (!ok_) return;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = static_cast<uInt>(bytes.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            std::array<Bytef, 1 << 16> chunk;
            z_.next_out = chunk.data();
            z_.avail_out = chunk.size();
            result = deflate(&z_, flush);
            if (result == Z_STREAM_ERROR) {
                ok_ = false;
                return;
            }
            out_.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size() - z_.avail_out));
        } while (z_.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    QByteArray& out_;
    z_stream z_{};
    bool ok_ = false;
};

std::optional<std::string> inflated(std::string_view data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        std::array<char, 1 << 16> chunk;
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = chunk.size();
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

/// One page's content with its marks replaced, compressed onto `out`.
bool writeContent(std::string_view content, const std::function<void(size_t, std::string&)>& ink, int level, QByteArray& out) {
    Deflater deflater(out, level);
    std::string strokes;
    size_t from = 0;
    for (;;) {
        size_t at = content.find(kMarkStart, from);
        while (at != std::string_view::npos && at > 0 && content[at - 1] != '\n') at = content.find(kMarkStart, at + 1);
        if (at == std::string_view::npos) break;
        // "-987654 -N m\n-987653 -N l\nf\n", as the mark's path is written.
        size_t p = at + kMarkStart.size();
        long long index = 0;
        if (!readWhole(content, p, index) || index < 1) return false;
        const size_t fill = content.find("\nf\n", p);
        if (fill == std::string_view::npos || fill - p > 40) return false;
        const size_t end = fill + 3;
        if (strokes.size() > (1 << 16)) {
            deflater.feed(strokes);
            strokes.clear();
        }
        strokes.append(content.substr(from, at - from));
        ink(static_cast<size_t>(index - 1), strokes);
        from = end;
    }
    strokes.append(content.substr(from));
    deflater.feed(strokes, true);
    return deflater.ok();
}

}  // namespace

void drawInkMark(QPainter& painter, size_t index) {
    const double y = -static_cast<double>(index + 1);
    QPainterPath mark;
    mark.setFillRule(Qt::WindingFill);
    mark.moveTo(kMarkX, y);
    mark.lineTo(kMarkX + 1, y);
    painter.save();
    painter.resetTransform();
    painter.setPen(Qt::NoPen);
    painter.drawPath(mark);
    painter.restore();
}

namespace {

/// Opens a stroke's own coordinates: whole `unit`s from its corner (ox, oy).
void appendCorner(std::string& out, double unit, double ox, double oy) {
    out += "q ";
    appendShortest(out, unit, ' ');
    out += "0 0 ";
    appendShortest(out, unit, ' ');
    appendShortest(out, ox, ' ');
    appendShortest(out, oy, ' ');
    out += "cm\n";
}

}  // namespace

void appendInkOutline(std::span<const Point> device, double tolerance, double grid, std::string& out) {
    if (device.size() < 3 || !(grid >= 1)) return;
    const size_t mark = out.size();
    const CurveLoop loop = fitClosedCurve(device, tolerance, grid);
    // Whether the written points span an area: curves on one line fill nothing.
    std::array<long long, 2> origin{}, along{};
    int seen = 0;  // 1: a point, 2: a line from origin through along
    bool area = false;
    const auto span = [&](const std::array<long long, 2>& p) {
        if (area) return;
        if (seen == 0) {
            origin = p;
            seen = 1;
        } else if (seen == 1) {
            if (p != origin) {
                along = p;
                seen = 2;
            }
        } else {
            area = (along[0] - origin[0]) * (p[1] - origin[1]) != (along[1] - origin[1]) * (p[0] - origin[0]);
        }
    };
    if (!loop.pieces.empty()) {
        double minX = loop.start[0], minY = loop.start[1];
        for (const CurvePiece& piece : loop.pieces)
            for (const Point& p : {piece.c1, piece.c2, piece.end}) {
                minX = std::min(minX, p[0]);
                minY = std::min(minY, p[1]);
            }
        // The stroke's own corner and a unit of one grid step: every number is a small whole one.
        const double ox = std::floor(minX / grid) * grid, oy = std::floor(minY / grid) * grid;
        appendCorner(out, grid, ox, oy);
        const auto whole = [&](const Point& p) { return std::array<long long, 2>{std::llround((p[0] - ox) / grid), std::llround((p[1] - oy) / grid)}; };
        std::array<long long, 2> at = whole(loop.start);
        span(at);
        appendNumber(out, at[0], ' ');
        appendNumber(out, at[1], ' ');
        out += "m\n";
        for (const CurvePiece& piece : loop.pieces) {
            const std::array<long long, 2> end = whole(piece.end), c1 = whole(piece.c1), c2 = whole(piece.c2);
            // A curve whose handles sit on its ends is the straight edge it draws.
            const bool straight = piece.straight || (c1 == at && c2 == end);
            if (straight && end == at) continue;
            span(end);
            if (!straight) {
                span(c1);
                span(c2);
                appendNumber(out, c1[0], ' ');
                appendNumber(out, c1[1], ' ');
                appendNumber(out, c2[0], ' ');
                appendNumber(out, c2[1], ' ');
            }
            appendNumber(out, end[0], ' ');
            appendNumber(out, end[1], ' ');
            out += straight ? "l\n" : "c\n";
            at = end;
        }
    }
    if (!area) {
        // A stroke within the grid's rounding of a point or a line: its outline in whole device
        // units instead, so even the smallest dot still marks the page.
        out.resize(mark);
        const auto finite = [](const Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); };
        double minX = INFINITY, minY = INFINITY;
        for (const Point& p : device)
            if (finite(p)) {
                minX = std::min(minX, p[0]);
                minY = std::min(minY, p[1]);
            }
        if (!std::isfinite(minX) || !std::isfinite(minY)) return;
        const double ox = std::floor(minX), oy = std::floor(minY);
        appendCorner(out, 1, ox, oy);
        long long lastX = 0, lastY = 0;
        bool first = true;
        for (const Point& p : device) {
            if (!finite(p)) continue;
            const long long x = std::llround(p[0] - ox), y = std::llround(p[1] - oy);
            if (!first && x == lastX && y == lastY) continue;
            appendNumber(out, x, ' ');
            appendNumber(out, y, ' ');
            out += first ? "m\n" : "l\n";
            first = false;
            lastX = x;
            lastY = y;
        }
    }
    out += "f Q\n";
}

Expected<QByteArray, std::string> writeInk(const QByteArray& pdf, const std::function<void(size_t, std::string&)>& ink, int level) {
    const std::string_view file(pdf.constData(), static_cast<size_t>(pdf.size()));
    const auto broken = [] { return unexpected(std::string("the PDF writer's file could not be read back")); };
    // Qt writes one classic cross-reference table, every object in use, in the order written.
    const size_t startxref = file.rfind("startxref\n");
    if (startxref == std::string_view::npos) return broken();
    size_t p = startxref + 10;
    long long xref = 0;
    if (!readWhole(file, p, xref) || xref <= 0 || static_cast<size_t>(xref) >= startxref) return broken();
    p = static_cast<size_t>(xref);
    if (file.substr(p, 5) != "xref\n") return broken();
    p += 5;
    long long firstId = 0, count = 0;
    if (!readWhole(file, p, firstId) || firstId != 0 || file[p++] != ' ' || !readWhole(file, p, count) || count < 2) return broken();
    if (file[p] == ' ') ++p;
    if (file[p++] != '\n') return broken();
    constexpr size_t kEntry = 20;
    if (p + static_cast<size_t>(count) * kEntry > startxref) return broken();
    const size_t trailer = p + static_cast<size_t>(count) * kEntry;
    std::vector<size_t> offsets(static_cast<size_t>(count), 0);
    for (size_t id = 1; id < offsets.size(); ++id) {
        size_t q = p + id * kEntry;
        long long at = 0;
        if (!readWhole(file, q, at) || at <= 0 || static_cast<size_t>(at) >= static_cast<size_t>(xref)) return broken();
        offsets[id] = static_cast<size_t>(at);
    }
    std::vector<size_t> order(offsets.size() - 1);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i + 1;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
    auto objectText = [&](size_t k) {
        const size_t id = order[k];
        const size_t end = k + 1 < order.size() ? offsets[order[k + 1]] : static_cast<size_t>(xref);
        return file.substr(offsets[id], end - offsets[id]);
    };

    // Each page's content stream and the object that holds its length.
    std::map<size_t, size_t> lengthOf;  // content object → its length object
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string_view text = objectText(k);
        if (text.find("\n/Type /Page\n") == std::string_view::npos) continue;
        size_t c = text.find("\n/Contents ");
        if (c == std::string_view::npos) return broken();
        c += 11;
        long long content = 0;
        if (!readWhole(text, c, content) || content <= 0 || content >= count) return broken();
        lengthOf[static_cast<size_t>(content)] = 0;
    }
    for (auto& [content, length] : lengthOf) {
        const std::string_view text = file.substr(offsets[content]);
        size_t l = text.find("/Length ");
        if (l == std::string_view::npos || l > 64) return broken();
        l += 8;
        long long id = 0;
        if (!readWhole(text, l, id) || id <= 0 || id >= count) return broken();
        length = static_cast<size_t>(id);
    }
    std::map<size_t, qsizetype> newLength;

    QByteArray out;
    out.reserve(pdf.size() * 4);
    out.append(file.data(), static_cast<qsizetype>(offsets[order.front()]));
    std::vector<size_t> newOffsets(offsets.size(), 0);
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t id = order[k];
        const std::string_view text = objectText(k);
        newOffsets[id] = static_cast<size_t>(out.size());
        if (auto c = lengthOf.find(id); c != lengthOf.end()) {
            const size_t begin = text.find(">>\nstream\n");
            const size_t end = text.rfind("\nendstream\n");
            if (begin == std::string_view::npos || end == std::string_view::npos || end < begin + 10) return broken();
            const std::optional<std::string> content = inflated(text.substr(begin + 10, end - begin - 10));
            if (!content) return broken();
            out.append(text.data(), static_cast<qsizetype>(begin + 10));
            const qsizetype start = out.size();
            if (!writeContent(*content, ink, level, out)) return broken();
            newLength[c->second] = out.size() - start;
            out.append(text.data() + end, static_cast<qsizetype>(text.size() - end));
            continue;
        }
        if (auto l = newLength.find(id); l != newLength.end()) {
            std::string body = std::to_string(id) + " 0 obj\n" + std::to_string(l->second) + "\nendobj\n";
            out.append(body.data(), static_cast<qsizetype>(body.size()));
            continue;
        }
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (newLength.size() != lengthOf.size()) return broken();  // a length written before its stream

    const qsizetype newXref = out.size();
    std::string table = "xref\n0 " + std::to_string(count) + "\n";
    table.append(file.substr(p, kEntry));  // the free head of the list, as it was
    for (size_t id = 1; id < newOffsets.size(); ++id) {
        std::array<char, 32> entry{};
        std::snprintf(entry.data(), entry.size(), "%010zu 00000 n \n", newOffsets[id]);
        table.append(entry.data(), kEntry);
    }
    const std::string_view tail = file.substr(trailer, startxref - trailer);
    table.append(tail);
    table += "startxref\n" + std::to_string(newXref) + "\n%%EOF\n";
    out.append(table.data(), static_cast<qsizetype>(table.size()));
    return out;
}

}  // namespace quorvel
