// A floating panel and the shadows beneath the panels.
#include "ui/shell/Panel.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>

namespace quorvel {

Panel::Panel(qreal radius, QWidget* parent) : QWidget(parent), palette_(&panelPalette("light")), radius_(radius) {
    setAttribute(Qt::WA_NoSystemBackground);
}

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
}

void ShadowLayer::setPanels(std::vector<const Panel*> panels) {
    panels_ = std::move(panels);
    update();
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
        paintPanelShadows(painter, QRectF(panel->geometry()), panel->radius(), panel->look());
        painter.restore();
    }
}

}  // namespace quorvel
