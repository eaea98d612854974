// The tool rail.
#include "app/shell/ToolRail.h"

#include "core/geom/ShapeCatalogue.h"
#include "core/model/Theme.h"

#include <QPainter>

namespace quorvel {
namespace {

// 4 px above the line, 1 px for the line and 4 px below it; layOut's divider relies on the same 4
// px offset.
constexpr int dividerSpace = 4 + 1 + 4;

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

ToolRail::ToolRail(ShellActions& actions, QWidget* parent) : Panel(panelRadius, parent) {
    // The tools, then Shapes: the order of the accessibility tree.
    for (const ToolRow& row : kTools) {
        if (row.kind == ToolKind::shape) continue;
        auto* button = new IconButton(this);
        button->setIcon(std::string(row.icon));
        button->setTexts(text(row.tooltip), text(row.accessibleName));
        const Tool tool{row.kind};
        // The eraser, pressed again, opens its popover.
        if (row.kind == ToolKind::eraser) connect(button, &QAbstractButton::clicked, this, [&actions] { actions.pressEraser(); });
        else connect(button, &QAbstractButton::clicked, this, [&actions, tool] { actions.pressTool(tool); });
        tools_.push_back({button, tool});
    }
    shapes_ = new IconButton(this);  // its icon and texts follow the chosen kind
    connect(shapes_, &QAbstractButton::clicked, this, [&actions] { actions.pressShapes(); });
    auto tool = tools_.begin();
    for (const ToolRow& row : kTools) order_.push_back(row.kind == ToolKind::shape ? shapes_ : (tool++)->button);
    clear_ = new IconButton(this);
    clear_->setIcon("clear");
    clear_->setTexts("Clear this note (undoable)", "Clear this note");
    connect(clear_, &QAbstractButton::clicked, this, [&actions] { actions.clearNote(); });
    for (std::string_view entry : quorvel::palette) {
        auto* swatch = new SwatchButton(std::string(entry), this);
        connect(swatch, &QAbstractButton::clicked, this, [&actions, e = std::string(entry)] { actions.pressSwatch(e); });
        swatches_.push_back(swatch);
    }
    for (double size : brushSizes) {
        auto* button = new SizeButton(size, this);
        connect(button, &QAbstractButton::clicked, this, [&actions, size] { actions.pressSize(size); });
        sizes_.push_back(button);
    }
    undo_ = new IconButton(this);
    undo_->setIcon("undo");
    undo_->setTexts("Undo");
    connect(undo_, &QAbstractButton::clicked, this, [&actions] { actions.undo(); });
    redo_ = new IconButton(this);
    redo_->setIcon("redo");
    redo_->setTexts("Redo");
    connect(redo_, &QAbstractButton::clicked, this, [&actions] { actions.redo(); });
}

void ToolRail::sync(const ShellView& view) {
    setLook(view.palette);
    const UiState& ui = view.ui;
    for (auto& [button, tool] : tools_) {
        button->setLook(view.palette);
        button->setHighlighted(ui.tool == tool);
    }
    shapes_->setLook(view.palette);
    shapes_->setShapeKind(std::string(kindName(ui.shapeKind)));
    const ToolRow& shapes = toolRow(ToolKind::shape);
    shapes_->setTexts(text(shapes.tooltip).arg(QString::fromStdString(shapeLabel(kindName(ui.shapeKind)))), text(shapes.accessibleName));
    shapes_->setHighlighted(isToolHighlighted(ui, shapes.name));
    const Page& note = *currentPage(view.document);
    clear_->setLook(view.palette);
    clear_->setEnabled(!note.items->empty());
    const QColor ink(boardTheme(view.document.theme).ink);
    for (SwatchButton* swatch : swatches_) {
        swatch->setLook(view.palette);
        swatch->setInkColour(ink);
        swatch->setHighlighted(swatch->entry() == ui.color);
    }
    for (SizeButton* size : sizes_) {
        size->setLook(view.palette);
        size->setHighlighted(size->brushSize() == ui.size);
    }
    undo_->setLook(view.palette);
    undo_->setEnabled(view.canUndo);
    redo_->setLook(view.palette);
    redo_->setEnabled(view.canRedo);
    if (buttonSize_ != view.buttonSize) layOut(view.buttonSize);
}

void ToolRail::layOut(int b) {
    buttonSize_ = b;
    const int inner = 2 * b + controlGap;
    int y = panelInset;
    auto pair = [&](QWidget* left, QWidget* right) {
        left->setGeometry(panelInset, y, b, b);
        if (right) right->setGeometry(panelInset + b + controlGap, y, b, b);
        y += b + controlGap;
    };
    std::vector<QWidget*> order = order_;
    order.push_back(clear_);
    for (size_t i = 0; i < order.size(); i += 2) pair(order[i], i + 1 < order.size() ? order[i + 1] : nullptr);
    auto divider = [&](int index) {
        dividers_[static_cast<size_t>(index)] = y + 4;
        y += dividerSpace + controlGap;
    };
    divider(0);
    const int cell = b - 12;
    auto cells = [&](const auto& buttons) {
        const int columns = 3;
        const int width = (inner - (columns - 1) * controlGap) / columns;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const int column = static_cast<int>(i) % columns;
            if (i > 0 && column == 0) y += cell + controlGap;
            // The current swatch's rings are wider than its cell; they may reach into the gaps.
            buttons[i]->setGeometry(panelInset + column * (width + controlGap) - controlGap / 2, y, width + controlGap, cell);
        }
        y += cell + controlGap;
    };
    cells(swatches_);
    divider(1);
    cells(sizes_);
    divider(2);
    pair(undo_, redo_);
    y += panelInset - controlGap;
    setFixedSize(inner + 2 * panelInset, y);
    update();
}

void ToolRail::paintDecor(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look().divider);
    // Each line stops 6 px short of the controls' area on both sides.
    for (int y : dividers_) painter.drawRect(QRect(panelInset + 6, y, width() - 2 * (panelInset + 6), 1));
}

}  // namespace quorvel
