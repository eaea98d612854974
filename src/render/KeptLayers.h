// The committed items' layers the compositor keeps between frames, and the ring a pan turns them by.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <memory>

namespace quorvel {

/// The layers of committed items, kept between frames. Tiles are painted straight into their
/// rows; a worker holds them until its tile is done, so they are never reallocated under it.
struct KeptLayers {
    QImage ink;
    /// Null where the note's base is only the board's colour.
    QImage base;
    /// Null where no item of the note draws a label.
    QImage labels;
    /// Tiles being painted into them, under `TileWorkers`' lock: a tile counts itself in only
    /// while its start is still current, and out once its pixels are written, so the owner that
    /// finds none under the same lock may write the layers again.
    int painting = 0;
};

/// The kept layers as the frame sees them. A pan turns them like a ring instead of moving their
/// pixels: the frame's pixel p is the layers' pixel p + ring, wrapped at their size, so a pan
/// frame moves no pixels of the three layers. On the compositor's owner's thread.
class LayerRing {
public:
    std::shared_ptr<KeptLayers> kept = std::make_shared<KeptLayers>();

    /// The parts of the frame's rectangle `r` in the kept layers: `f(layer rectangle, its place in the frame)`.
    template <class F>
    void inLayers(const QRect& r, F&& f) const {
        const int width = kept->ink.width(), height = kept->ink.height();
        const QRect within = r & QRect(0, 0, width, height);
        for (int y = within.top(); y <= within.bottom();) {
            const int ly = (y + ring_.y()) % height, rows = std::min(within.bottom() + 1 - y, height - ly);
            for (int x = within.left(); x <= within.right();) {
                const int lx = (x + ring_.x()) % width, columns = std::min(within.right() + 1 - x, width - lx);
                f(QRect(lx, ly, columns, rows), QPoint(x, y));
                x += columns;
            }
            y += rows;
        }
    }

    /// The kept `layer`'s pixels under the frame's rectangle `r`, onto `to` in the frame's places.
    void copyFromLayer(QImage& to, const QImage& layer, const QRect& r) const;

    /// The frame moved by (dx, dy) over layers of `size`.
    void turn(int dx, int dy, QSize size) {
        const int width = size.width(), height = size.height();
        ring_ = QPoint(((ring_.x() - dx) % width + width) % width, ((ring_.y() - dy) % height + height) % height);
    }
    /// The layers are painted afresh as the frame lies.
    void reset() { ring_ = {}; }

private:
    QPoint ring_;
};

/// `from`'s pixels inside `r`, onto `to` at `at`.
void copyRect(QImage& to, QPoint at, const QImage& from, const QRect& r);

void clearRect(QImage& image, const QRect& r);
void fillRect(QImage& image, const QRect& r, const QColor& colour);

}  // namespace quorvel
