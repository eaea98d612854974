// Copies between the frame and the kept layers.
#include "render/KeptLayers.h"

#include <QPainter>

namespace quorvel {

void copyRect(QImage& to, QPoint at, const QImage& from, const QRect& r) {
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, from, r);
}

void fillRect(QImage& image, const QRect& r, const QColor& colour) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, colour);
}

void clearRect(QImage& image, const QRect& r) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, Qt::transparent);
}

void LayerRing::copyFromLayer(QImage& to, const QImage& layer, const QRect& r) const {
    inLayers(r, [&](const QRect& part, QPoint at) { copyRect(to, at, layer, part); });
}

}  // namespace quorvel
