// The tool rail at the bottom left: tools, colours, sizes, undo and redo in one panel.
#pragma once

#include "app/shell/Controls.h"
#include "app/shell/Panel.h"
#include "app/shell/ShellActions.h"

#include <array>
#include <vector>

namespace quorvel {

class ToolRail final : public Panel {
public:
    ToolRail(ShellActions& actions, QWidget* parent);

    /// States, texts and sizes from `view`; the rail resizes itself for its button size.
    void sync(const ShellView& view);

protected:
    void paintDecor(QPainter& painter) override;

private:
    struct ToolButton {
        IconButton* button;
        Tool tool;
    };
    void layOut(int buttonSize);

    std::vector<ToolButton> tools_;
    IconButton* shapes_;
    /// The tool buttons in the table's order, Shapes among them.
    std::vector<QWidget*> order_;
    IconButton* clear_;
    std::vector<SwatchButton*> swatches_;
    std::vector<SizeButton*> sizes_;
    IconButton* undo_;
    IconButton* redo_;
    std::array<int, 3> dividers_{};
    int buttonSize_ = 0;
};

}  // namespace quorvel
