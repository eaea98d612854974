// The look of the panels, buttons and popovers in both themes: colours, sizes, fonts and the painting they share.
#pragma once

#include "render/PanelPalette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

class QLabel;
class QThreadPool;
class QPainter;

namespace quorvel {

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
inline const QColor updateDot{"#16a34a"};

/// The interface font at `pixelSize` and CSS `weight` (100 … 900).
[[nodiscard]] QFont uiFont(qreal pixelSize, int weight);

/// Blurred panel silhouettes, kept by whoever paints shadows, because the board repaints beneath
/// them at every frame. Use on one thread.
class ShadowCache {
public:
    ShadowCache();
    ~ShadowCache();
    ShadowCache(const ShadowCache&) = delete;
    ShadowCache& operator=(const ShadowCache&) = delete;

    /// From now on new silhouettes are blurred on a thread of their own: until one has come,
    /// shadowImage gives a null image for it, and `ready` is called (as a queued call on
    /// `context`'s thread, this one) once it has.
    void blurBeside(QObject* context, std::function<void()> ready);

    /// The blurred silhouette of a rounded rectangle in `color`, with `blur` px of room around it.
    const QImage& shadowImage(QSize size, qreal radius, qreal blur, QColor color);

private:
    using Key = std::tuple<int, int, int, int, QRgb>;
    std::map<Key, QImage> cache_;
    std::set<Key> coming_;
    QPointer<QObject> context_;
    std::function<void()> ready_;
    std::unique_ptr<QThreadPool> pool_;  // last: it is waited for before the rest goes
};

/// The blurred silhouette blurred as a whole (what `ShadowCache` makes more cheaply).
[[nodiscard]] QImage blurredPanelShadow(QSize size, qreal radius, qreal blur, QColor color);

/// Only the shadows (painted beneath the panel, outside its rectangle).
void paintPanelShadows(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette, ShadowCache& shadows);
/// A label's text in `colour`, whatever its style gave it.
void setTextColour(QLabel* label, const QColor& colour);

/// Only the background and border.
void paintPanelBody(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette);

/// How far the shadows reach beyond a panel (for repaints).
[[nodiscard]] int shadowReach(const PanelPalette& palette);

}  // namespace quorvel
