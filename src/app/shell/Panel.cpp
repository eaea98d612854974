// A floating panel and the shadows beneath the panels.
#include "app/shell/Panel.h"

#include <QGraphicsOpacityEffect>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>

namespace quorvel {

// Paints rounded panels and, in a layer of its own, the shadows around them. The layer keeps plain
// pointers to the panels and watches them with an event filter: a move, resize, show or hide marks
// the shadow's area for repainting, and the next paint draws the visible panels whose area it
// touches. Panel geometry is used unmapped, so the layer must share its origin with the panels'
// parent. A changed look or opacity raises no event handled here and needs updatePanel.
Panel::Panel(qreal radius, QWidget* parent) : QWidget(parent), palette_(&panelPalette(Theme::light)), radius_(radius) {
    setAttribute(Qt::WA_NoSystemBackground);
}

// Keeps the palette's address, not a copy, so the palette must outlive the panel. The same address
// counts as no change and costs no repaint.
void Panel::setLook(const PanelPalette& palette) {
    if (palette_ == &palette) return;
    palette_ = &palette;
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPanelBody(painter, rect(), radius_, *palette_);
    paintDecor(painter);
}

ShadowLayer::ShadowLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // A shadow comes a few milliseconds after its panel rather than holding the panel's first paint.
    shadows_.blurBeside(this, [this] {
        for (const Panel* panel : panels_)
            if (panel->isVisible()) updatePanel(*panel);
    });
}

void ShadowLayer::setPanels(std::vector<const Panel*> panels) {
    panels_ = std::move(panels);
    for (const Panel* panel : panels_) const_cast<Panel*>(panel)->installEventFilter(this);
    update();
}

namespace {

QRect shadowArea(const Panel& panel, const QRect& geometry) {
    const int reach = shadowReach(panel.look());
    return geometry.adjusted(-reach, -reach, reach, reach);
}

}  // namespace

void ShadowLayer::updatePanel(const Panel& panel) { update(shadowArea(panel, panel.geometry())); }

bool ShadowLayer::eventFilter(QObject* watched, QEvent* event) {
    const auto* panel = static_cast<const Panel*>(watched);  // only panels are watched
    switch (event->type()) {
    case QEvent::Move:
        // The panel is already at its new place when this event comes. Without the old position
        // from the event, the shadow would stay painted where the panel was.
        update(shadowArea(*panel, QRect(static_cast<QMoveEvent*>(event)->oldPos(), panel->size())));
        updatePanel(*panel);
        break;
    case QEvent::Resize:
        update(shadowArea(*panel, QRect(panel->pos(), static_cast<QResizeEvent*>(event)->oldSize())));
        updatePanel(*panel);
        break;
    case QEvent::Show:
    case QEvent::Hide: updatePanel(*panel); break;
    default: break;
    }
    // False passes the event on to the panel, which must still handle it.
    return false;
}

void ShadowLayer::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Panel* panel : panels_) {
        if (!panel->isVisible()) continue;
        // The board repaints beneath at every frame; leave alone the shadows it did not touch.
        const int reach = shadowReach(panel->look());
        if (!event->rect().intersects(panel->geometry().adjusted(-reach, -reach, reach, reach))) continue;
        painter.save();
        // A panel fading in brings its shadow with it.
        if (auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect())) painter.setOpacity(effect->opacity());
        paintPanelShadows(painter, QRectF(panel->geometry()), panel->radius(), panel->look(), shadows_);
        painter.restore();
    }
}

}  // namespace quorvel
