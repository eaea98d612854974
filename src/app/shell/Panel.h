// A floating panel in the panel look, and the layer beneath the panels that paints their shadows.
#pragma once

#include "app/shell/PanelStyle.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace quorvel {

/// A rounded panel: its background and border; the shadow comes from the ShadowLayer, so that
/// the panel takes no pointer input outside its own rectangle.
class Panel : public QWidget {
public:
    Panel(qreal radius, QWidget* parent);
    void setLook(const PanelPalette& palette);
    [[nodiscard]] const PanelPalette& look() const { return *palette_; }
    [[nodiscard]] qreal radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Dividers and the like, over the background.
    virtual void paintDecor(QPainter&) {}

private:
    const PanelPalette* palette_;
    qreal radius_;
};

/// Beneath the panels and above the board: the panels' drop shadows. Takes no input.
class ShadowLayer final : public QWidget {
public:
    explicit ShadowLayer(QWidget* parent);
    /// The panels whose shadows to paint (visible ones only are painted). Their shadows follow
    /// them as they move, resize, show and hide.
    void setPanels(std::vector<const Panel*> panels);
    /// Repaints the shadow of `panel` where it is now (its look or opacity changed).
    void updatePanel(const Panel& panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<const Panel*> panels_;
    ShadowCache shadows_;
};

}  // namespace quorvel
