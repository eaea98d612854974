// The panel look of both themes.
#include "app/shell/PanelStyle.h"

#include "render/TextPainting.h"

#include "core/model/Theme.h"

#include <QLabel>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace quorvel {
namespace {


/// A CSS blur radius b spreads like a Gaussian of sigma b / 2; three box passes come close.
void boxBlurAlpha(QImage& image, int radius) {
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    // The pixels are reached through one pointer: scanLine() asks whether to detach at every call,
    // and this runs on the UI thread for every new panel size.
    uchar* const bits = image.bits();
    // Rows may be padded beyond the width, so a step down is one stride, not w pixels.
    const qsizetype stride = image.bytesPerLine();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            uchar* const first = horizontal ? bits + o * stride : bits + o;
            const qsizetype step = horizontal ? 1 : stride;
            auto at = [&](int i) -> uchar& { return first[i * step]; };
            // The results overwrite the pixels being read, so the sum works from a copy of the
            // unblurred line.
            for (int i = 0; i < inner; ++i) line[static_cast<size_t>(i)] = at(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < inner) ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                at(i) = static_cast<uchar>(sum / span);
                // Slides the window one pixel on: one value enters and one leaves, so the cost per
                // pixel does not grow with the radius.
                const int add = i + radius + 1, drop = i - radius;
                if (add < inner) sum += line[static_cast<size_t>(add)];
                if (drop >= 0) sum -= line[static_cast<size_t>(drop)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

/// Three box passes of width 2r+1 give a variance of r(r+1); match sigma = blur / 2.
int boxRadius(qreal blur) {
    const qreal sigma = blur / 2;
    return std::max(1, static_cast<int>(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2)));
}

/// Along one axis of a shadow `full` long, made from one `small` = 2·middle + 1 long: the small
/// one's index for each index of the full one (its middle repeated across the flat stretch).
int sliceIndex(int index, int full, int small, int middle) {
    if (index <= middle) return index;
    return index >= full - small + middle ? index - (full - small) : middle;
}

}  // namespace

QImage blurredPanelShadow(QSize size, qreal radius, qreal blur, QColor color) {
    const int pad = static_cast<int>(std::ceil(blur));
    const int r = boxRadius(blur);
    QImage mask(size + QSize(2 * pad, 2 * pad), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    boxBlurAlpha(mask, r);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    return tinted;
}

namespace {

/// Beyond its corners a rounded rectangle's blur is the same in every row (and column), so a long
/// panel's shadow is made from a small one's with its middle repeated: blurring a whole dock's
/// shadow held the first frames for 10 ms. The small one's size, or `size` when it is small itself.
QSize shadowPiece(QSize size, qreal radius, qreal blur) {
    const int reach = static_cast<int>(std::ceil(radius)) + 2 + 3 * boxRadius(blur);  // corner and blur
    const int flat = 2 * reach + 1;  // the shortest side whose middle row is far from both corners
    return {std::min(size.width(), flat), std::min(size.height(), flat)};
}

/// The shadow of a panel of `size` from `piece`, the shadow of one of `small` (shadowPiece).
QImage widenedShadow(QSize size, QSize small, qreal radius, qreal blur, const QImage& piece) {
    const int pad = static_cast<int>(std::ceil(blur));
    const int middle = pad + static_cast<int>(std::ceil(radius)) + 2 + 3 * boxRadius(blur);
    const QSize full = size + QSize(2 * pad, 2 * pad);
    QImage tinted(full, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < full.height(); ++y) {
        const int sy = small.height() == size.height() ? y : sliceIndex(y, full.height(), piece.height(), middle);
        const auto* from = reinterpret_cast<const QRgb*>(piece.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        if (small.width() == size.width()) {
            std::copy(from, from + full.width(), to);
            continue;
        }
        const int right = piece.width() - middle;  // pixels from the middle to the right end
        std::copy(from, from + middle, to);
        std::fill(to + middle, to + full.width() - right + 1, from[middle]);
        std::copy(from + middle + 1, from + piece.width(), to + full.width() - right + 1);
    }
    return tinted;
}

}  // namespace

ShadowCache::ShadowCache() = default;

ShadowCache::~ShadowCache() {
    if (pool_) pool_->waitForDone();
}

void ShadowCache::blurBeside(QObject* context, std::function<void()> ready) {
    context_ = context;
    ready_ = std::move(ready);
    pool_ = std::make_unique<QThreadPool>();
    pool_->setMaxThreadCount(1);
}

const QImage& ShadowCache::shadowImage(QSize size, qreal radius, qreal blur, QColor color) {
    static const QImage none;
    const Key key{size.width(), size.height(), static_cast<int>(radius), static_cast<int>(blur), color.rgba()};
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    if (cache_.size() > 64) cache_.clear();
    const QSize small = shadowPiece(size, radius, blur);
    if (pool_) {
        // Made beside, whole (the piece too): the first paint of a screen of panels held the UI
        // thread 7-18 ms on a busy machine, most of it here.
        if (coming_.insert(key).second) {
            pool_->start([this, context = context_.data(), key, size, small, radius, blur, color] {
                QImage piece = blurredPanelShadow(small, radius, blur, color);
                QImage made = small == size ? std::move(piece) : widenedShadow(size, small, radius, blur, piece);
                QMetaObject::invokeMethod(
                    context, [this, key, made = std::move(made)]() mutable {
                        coming_.erase(key);
                        if (cache_.size() > 64) cache_.clear();
                        cache_.emplace(key, std::move(made));
                        if (ready_) ready_();
                    },
                    Qt::QueuedConnection);
            });
        }
        return none;
    }
    if (small == size) return cache_.emplace(key, blurredPanelShadow(size, radius, blur, color)).first->second;
    // The panels of one look share their small shadow.
    const QImage& piece = shadowImage(small, radius, blur, color);
    return cache_.emplace(key, widenedShadow(size, small, radius, blur, piece)).first->second;
}


QFont uiFont(qreal pixelSize, int weight) {
    QFont font(boardUiFamily());
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}


void paintPanelShadows(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette, ShadowCache& shadows) {
    const QSize size(static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
    if (size.isEmpty()) return;
    // As on the web, a shadow never shows through its own translucent panel.
    QPainterPath outside;
    outside.addRect(rect.adjusted(-200, -200, 200, 200));
    QPainterPath body;
    body.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setClipPath(outside.subtracted(body), Qt::IntersectClip);
    for (int i = 0; i < palette.shadowCount; ++i) {
        const PanelShadow& shadow = palette.shadows[i];
        const QImage& tinted = shadows.shadowImage(size, radius, shadow.blur, shadow.color);
        if (tinted.isNull()) continue;  // still coming
        const int pad = static_cast<int>(std::ceil(shadow.blur));
        painter.drawImage(QPointF(rect.left() - pad, rect.top() - pad + shadow.dy), tinted);
    }
    painter.restore();
}

void paintPanelBody(QPainter& painter, const QRectF& rect, qreal radius, const PanelPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.panelFill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, the 1 px line covers whole pixels inside the rectangle instead of
    // straddling its edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

// Takes the shadow that reaches furthest and uses that distance on all four sides, with one spare
// pixel. Blur 24 with dy 8 gives 33; a palette without shadows gives 0.
int shadowReach(const PanelPalette& palette) {
    int reach = 0;
    for (int i = 0; i < palette.shadowCount; ++i)
        reach = std::max(reach, static_cast<int>(std::ceil(palette.shadows[i].blur + palette.shadows[i].dy)) + 1);
    return reach;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace quorvel
