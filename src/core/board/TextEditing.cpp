// Typing into a text box.
#include "core/board/TextEditing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t previousChar(const std::string& text, size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continuation(text[at])) --at;
    return at;
}

size_t nextChar(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && continuation(text[at])) ++at;
    return at;
}

}  // namespace

TextEdit::TextEdit(std::shared_ptr<Item> live, ItemPtr orig) : live_(std::move(live)), orig_(std::move(orig)) {
    if (!live_->text) live_->text = std::string();
    caret_ = live_->text->size();
}

void TextEdit::type(std::string_view utf8) {
    preedit_.clear();
    std::string& text = *live_->text;
    // Only what can be seen: control characters other than new lines would draw as boxes.
    std::string kept;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
        else if (c == '\n') kept += c;
    text.insert(caret_, kept);
    caret_ += kept.size();
}

void TextEdit::key(TextKey key) {
    std::string& text = *live_->text;
    switch (key) {
        case TextKey::newLine: type("\n"); break;
        case TextKey::backspace: {
            const size_t from = previousChar(text, caret_);
            text.erase(from, caret_ - from);
            caret_ = from;
            break;
        }
        case TextKey::deleteForward: text.erase(caret_, nextChar(text, caret_) - caret_); break;
        case TextKey::left: caret_ = previousChar(text, caret_); break;
        case TextKey::right: caret_ = nextChar(text, caret_); break;
        case TextKey::home: {
            const size_t newline = caret_ == 0 ? std::string::npos : text.rfind('\n', caret_ - 1);
            caret_ = newline == std::string::npos ? 0 : newline + 1;
            break;
        }
        case TextKey::end: caret_ = std::min(text.find('\n', caret_), text.size()); break;
    }
}

void TextEdit::placeCaret(Point p) {
    const Item& item = *live_;
    const TextLayout layout = layoutText(item);
    const double row = (p[1] - item.y.value_or(0)) / std::max(layout.lineHeight, 1e-9);
    const size_t index = static_cast<size_t>(std::clamp(std::floor(row), 0.0, static_cast<double>(layout.lines.size() - 1)));
    const TextLine& line = layout.lines[index];
    const std::string& text = *item.text;
    size_t best = line.begin;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t at = line.begin;; at = nextChar(text, at)) {
        const double x = item.x.value_or(0) + textAdvance(std::string_view(text).substr(line.begin, at - line.begin), item.size.value_or(0));
        if (std::abs(x - p[0]) < bestDistance) {
            bestDistance = std::abs(x - p[0]);
            best = at;
        }
        if (at >= line.end) break;
    }
    caret_ = best;
}

void TextEdit::setStyle(const std::string& color, double size) {
    live_->color = color;
    live_->size = size;
}

void TextEdit::setPreedit(std::string utf8) { preedit_ = std::move(utf8); }

ItemPtr TextEdit::shown() const {
    if (preedit_.empty()) return live_;
    auto composing = std::make_shared<Item>(*live_);
    composing->text->insert(caret_, preedit_);
    return composing;
}

TextCaret TextEdit::caretBox() const {
    const ItemPtr box = shown();
    return caretAt(*box, layoutText(*box), caret_ + preedit_.size());
}

bool TextEdit::contains(Point p, double margin) const {
    const TextLayout layout = layoutText(*live_);
    const double x = live_->x.value_or(0), y = live_->y.value_or(0);
    const double w = std::max(layout.width, live_->size.value_or(0) * 0.5);
    const double h = layout.lineHeight * static_cast<double>(layout.lines.size());
    return p[0] >= x - margin && p[0] <= x + w + margin && p[1] >= y - margin && p[1] <= y + h + margin;
}

TextEdit::Outcome TextEdit::outcome() const {
    const bool empty = live_->text->find_first_not_of(" \n") == std::string::npos;
    if (!orig_) return empty ? Outcome::nothing : Outcome::append;
    if (empty) return Outcome::remove;
    const Item& o = *orig_;
    const bool same = o.text == live_->text && o.color == live_->color && o.size == live_->size;
    return same ? Outcome::nothing : Outcome::replace;
}

}  // namespace quorvel
