// The window's content: an empty page while the document loads, then the board.
#include "ui/shell/MainScreen.h"

#include "ui/board/BoardSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace quorvel {

// Shows a plain loading colour until the first document arrives, then lays the board over the
// whole area. The board is a child widget, so Qt deletes it with the screen.
MainScreen::MainScreen(QWidget* parent) : QWidget(parent), board_(new BoardSurface(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
    board_->hide();
}

void MainScreen::showDocument(DocumentPtr document) {
    // Handed over before the board is shown, so its first paint already has the document's theme.
    board_->setDocument(std::move(document));
    if (loading_) {
        loading_ = false;
        board_->setGeometry(rect());
        board_->show();
    }
}

void MainScreen::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(loadingColour));
}

void MainScreen::resizeEvent(QResizeEvent* event) {
    board_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

}  // namespace quorvel
