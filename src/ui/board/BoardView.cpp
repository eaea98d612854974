// The board surface.
#include "ui/board/BoardView.h"

#include "ui/render/ImageCache.h"
#include "ui/render/Theme.h"

#include <QPaintEvent>
#include <QPainter>

namespace quorvel {

// Keeps what the board widget was last given: its inputs, two callbacks and a viewport pointer.
// New inputs replace the old ones whole and schedule a repaint, which fills the exposed area with
// the board colour of the inputs' theme.
struct BoardView::State {
    explicit State(ImageCache& cache) : images(cache) {}
    // Held by reference, so the cache must outlive the view.
    ImageCache& images;
    BoardInputs inputs;
    std::function<void(const ItemsChange&)> onCommit;
    std::function<void()> onPointerStart;
    ViewportReport* viewportSlot = nullptr;
};

BoardView::BoardView(ImageCache& images, QWidget* parent) : QWidget(parent), state_(std::make_unique<State>(images)) {
    // Tells Qt not to erase the background first, so paintEvent has to cover the whole exposed
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// Defined here because destroying the State needs its complete type.
BoardView::~BoardView() = default;

void BoardView::setInputs(BoardInputs inputs) {
    state_->inputs = std::move(inputs);
    update();
}

const BoardInputs& BoardView::inputs() const { return state_->inputs; }

void BoardView::setOnCommit(std::function<void(const ItemsChange&)> onCommit) { state_->onCommit = std::move(onCommit); }

void BoardView::setOnPointerStart(std::function<void()> onPointerStart) { state_->onPointerStart = std::move(onPointerStart); }

void BoardView::setViewportSlot(ViewportReport* slot) { state_->viewportSlot = slot; }

bool BoardView::deleteSelection() { return false; }

void BoardView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(boardTheme(state_->inputs.theme).board));
}

}  // namespace quorvel
