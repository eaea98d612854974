// The eraser's popover.
#include "app/shell/EraserPopover.h"

#include <array>
#include <string_view>

namespace quorvel {
namespace {

constexpr int rowHeight = 52;
constexpr int popoverWidth = 260;

struct EraserChoice {
    EraserMode mode;
    std::string_view icon;
    std::string_view label;
};
constexpr std::array<EraserChoice, 2> kChoices{{
    {EraserMode::areas, "eraser", "Erase areas"},
    {EraserMode::strokes, "trash", "Erase whole strokes"},
}};

}  // namespace

EraserPopover::EraserPopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    int y = panelInset;
    for (const EraserChoice& choice : kChoices) {
        auto* row = new RowButton(std::string(choice.icon), QString::fromUtf8(choice.label.data(), static_cast<qsizetype>(choice.label.size())), this);
        row->setGeometry(panelInset, y, popoverWidth - 2 * panelInset, rowHeight);
        y += rowHeight + controlGap;
        connect(row, &QAbstractButton::clicked, this, [&actions, mode = choice.mode] { actions.chooseEraser(mode); });
        rows_.emplace_back(choice.mode, row);
    }
}

QSize EraserPopover::sizeFor(QSize) const {
    const int n = static_cast<int>(rows_.size());
    return {popoverWidth, 2 * panelInset + n * rowHeight + (n - 1) * controlGap};
}

void EraserPopover::sync(const ShellView& view) {
    setLook(view.palette);
    for (auto& [mode, row] : rows_) {
        row->setLook(view.palette);
        row->setHighlighted(mode == view.ui.eraser);
    }
}

}  // namespace quorvel
