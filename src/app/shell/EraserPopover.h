// The eraser's popover: erase the areas the eraser covers, or whole strokes.
#pragma once

#include "app/shell/Controls.h"
#include "app/shell/Popovers.h"

#include <utility>
#include <vector>

namespace quorvel {

class EraserPopover final : public PopoverPanel {
public:
    EraserPopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    std::vector<std::pair<EraserMode, RowButton*>> rows_;
};

}  // namespace quorvel
