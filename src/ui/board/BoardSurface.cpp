// The board's drawing surface.
#include "ui/board/BoardSurface.h"

#include "ui/render/Theme.h"

#include <QPaintEvent>
#include <QPainter>

namespace quorvel {

// Fills the exposed part of the widget with the theme's board colour; a document matters here only
// for its theme, and null means "light".
BoardSurface::BoardSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void BoardSurface::setDocument(DocumentPtr document) {
    // Worked out before the move below overwrites the old document; a null on either side counts
    // as a change.
    const bool themeChanged = !document_ || !document || document_->theme != document->theme;
    document_ = std::move(document);
    if (themeChanged) update();
}

void BoardSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const char* colour = boardTheme(document_ ? std::string_view(document_->theme) : "light").board;
    painter.fillRect(event->rect(), QColor(colour));
}

}  // namespace quorvel
