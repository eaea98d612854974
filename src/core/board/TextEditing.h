// A text box being typed into: its live item, what it replaces and the caret, and what ending it commits.
#pragma once

#include "core/geom/TextLayout.h"
#include "core/model/Document.h"

#include <memory>
#include <string>
#include <string_view>

namespace quorvel {

enum class TextKey { newLine, backspace, deleteForward, left, right, home, end };

class TextEdit {
public:
    /// Edits `live` (a copy of `orig`, or a new box when `orig` is null) with the caret at its end.
    TextEdit(std::shared_ptr<Item> live, ItemPtr orig);

    void type(std::string_view utf8);
    void key(TextKey key);
    /// The caret at the place nearest world point `p`.
    void placeCaret(Point p);
    void setStyle(const std::string& color, double size);
    /// What the input method is still composing: shown at the caret, not yet typed.
    void setPreedit(std::string utf8);

    /// The box as shown: the live item, with the text being composed at the caret.
    [[nodiscard]] ItemPtr shown() const;

    [[nodiscard]] const std::shared_ptr<Item>& live() const { return live_; }
    [[nodiscard]] const ItemPtr& orig() const { return orig_; }
    [[nodiscard]] size_t caret() const { return caret_; }
    [[nodiscard]] TextCaret caretBox() const;
    /// Whether world point `p` lies in the box (or within `margin` of it).
    [[nodiscard]] bool contains(Point p, double margin) const;

    enum class Outcome { nothing, append, replace, remove };
    /// What ending the edit commits: an empty box leaves nothing, an unchanged one changes nothing.
    [[nodiscard]] Outcome outcome() const;

private:
    std::shared_ptr<Item> live_;
    ItemPtr orig_;
    size_t caret_ = 0;
    std::string preedit_;
};

}  // namespace quorvel
