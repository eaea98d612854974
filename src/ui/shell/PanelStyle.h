// The look of the panels, buttons and popovers in both themes: colours, sizes, fonts and the painting they share.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include <string_view>

class QPainter;

namespace quorvel {

/// One drop shadow: offset down, blur radius (as a CSS box-shadow), colour.
struct PanelShadow {
    qreal dy;
    qreal blur;
    QColor color;
};

struct PanelPalette {
    /// The panel colour as the style gives it (translucent).
    QColor panel;
    /// What a panel is filled with: the panel colour over the bare board. The style blurs what
    /// lies behind a panel; without a backdrop blur, letting the board's ink and other panels
    /// show through unblurred reads as clutter, so panels are opaque in that colour.
    QColor panelFill;
    QColor border;
    PanelShadow shadows[2];
    int shadowCount;
    QColor text;
    QColor muted;
    QColor hover;
    QColor active;
    QColor activeText;
    QColor divider;
    QColor danger;
};

/// `chalk` gives the dark panels; every other theme the light ones.
[[nodiscard]] const PanelPalette& panelPalette(std::string_view theme);

inline constexpr qreal panelRadius = 22;
inline constexpr int panelInset = 6;
inline constexpr int controlGap = 4;
inline constexpr qreal buttonRadius = 16;
inline constexpr qreal popoverRadius = 18;
inline constexpr qreal toastRadius = 14;
inline constexpr qreal disabledOpacity = 0.3;
inline constexpr qreal iconPressScale = 0.94;
inline constexpr qreal textPressScale = 0.96;
inline const QColor accent{"#6d5dfc"};
inline const QColor dangerPressed{"#d13a3f"};

/// The interface font at `pixelSize` and CSS `weight` (100 … 900).
[[nodiscard]] QFont uiFont(qreal pixelSize, int weight);

/// A "#rrggbbaa" text as a colour (alpha last, as the style values are written).
[[nodiscard]] QColor cssColor(std::string_view text);

/// Only the shadows (painted beneath the panel, outside its rectangle).
void paintPanelShadows(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette);
/// Only the background and border.
void paintPanelBody(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette);

/// How far the shadows reach beyond a panel (for repaints).
[[nodiscard]] int shadowReach(const PanelPalette& palette);

}  // namespace quorvel
