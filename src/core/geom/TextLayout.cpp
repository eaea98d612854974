// Text lines, their widths and the caret.
#include "core/geom/TextLayout.h"

#include <algorithm>
#include <atomic>

namespace quorvel {
namespace {

// Set once before threads paint; read by every painter.
std::atomic<TextAdvance> measure{nullptr};

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

double estimate(std::string_view utf8) {
    return 0.55 * static_cast<double>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return !continuation(c); }));
}

/// Greedy breaks of the paragraph [begin, end) at spaces so that no line passes `width`; a word
/// wider than that stands alone on its line.
void wrapParagraph(std::string_view text, size_t begin, size_t end, double width, double size, std::vector<TextLine>& out) {
    size_t lineBegin = begin;
    while (true) {
        const double whole = textAdvance(text.substr(lineBegin, end - lineBegin), size);
        if (whole <= width) {
            out.push_back({lineBegin, end, whole});
            return;
        }
        size_t fit = std::string_view::npos;
        for (size_t space = text.find(' ', lineBegin); space != std::string_view::npos && space < end; space = text.find(' ', space + 1)) {
            if (space > lineBegin && textAdvance(text.substr(lineBegin, space - lineBegin), size) > width) break;
            fit = space;
        }
        if (fit == std::string_view::npos || fit <= lineBegin) {
            // No space that fits: the first word alone.
            const size_t space = text.find(' ', lineBegin + 1);
            if (space == std::string_view::npos || space >= end) {
                out.push_back({lineBegin, end, whole});
                return;
            }
            fit = space;
        }
        out.push_back({lineBegin, fit, textAdvance(text.substr(lineBegin, fit - lineBegin), size)});
        lineBegin = fit + 1;  // the space it broke at is the break
    }
}

}  // namespace

void setTextAdvance(TextAdvance advance) { measure.store(advance, std::memory_order_release); }

double textAdvance(std::string_view utf8, double size) {
    const TextAdvance advance = measure.load(std::memory_order_acquire);
    return (advance ? advance(utf8) : estimate(utf8)) * size;
}

TextLayout layoutText(const Item& item) {
    TextLayout layout;
    const double size = item.size.value_or(0);
    layout.lineHeight = size * kTextLineHeight;
    const std::string_view text = item.text ? std::string_view(*item.text) : std::string_view();
    const bool wraps = item.w && *item.w > 0;
    size_t begin = 0;
    while (true) {
        const size_t newline = std::min(text.find('\n', begin), text.size());
        if (wraps) wrapParagraph(text, begin, newline, *item.w, size, layout.lines);
        else layout.lines.push_back({begin, newline, textAdvance(text.substr(begin, newline - begin), size)});
        if (newline == text.size()) break;
        begin = newline + 1;
    }
    for (const TextLine& line : layout.lines) layout.width = std::max(layout.width, line.width);
    if (wraps) layout.width = std::max(layout.width, *item.w);
    return layout;
}

double textSizeFor(double brushSize) { return brushSize <= 3 ? 32 : brushSize <= 6 ? 48 : 72; }

TextCaret caretAt(const Item& item, const TextLayout& layout, size_t offset) {
    const std::string_view text = item.text ? std::string_view(*item.text) : std::string_view();
    size_t index = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i)
        if (layout.lines[i].begin <= offset) index = i;
    const TextLine& line = layout.lines[index];
    const size_t end = std::clamp(offset, line.begin, line.end);
    return {item.x.value_or(0) + textAdvance(text.substr(line.begin, end - line.begin), item.size.value_or(0)),
            item.y.value_or(0) + static_cast<double>(index) * layout.lineHeight, layout.lineHeight};
}

}  // namespace quorvel
