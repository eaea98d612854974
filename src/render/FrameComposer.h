// A whole note drawn as one frame: background and images, the ink layer that erase strokes cut, labels on top.
#pragma once

#include "core/geom/ViewState.h"
#include "render/ItemPainter.h"

#include <QImage>

#include <optional>
#include <string>
#include <unordered_set>

namespace quorvel {

class ImageSource;

struct FrameInput {
    const ItemList* items = nullptr;  ///< the note's committed items, bottom first
    ItemList live;                    ///< items still being drawn, painted over everything committed
    std::unordered_set<std::string> hidden;
    Theme theme = Theme::light;
    Background background = Background::plain;
    ViewState view;
    double width = 0;   ///< logical pixels
    double height = 0;
    double dpr = 1;
    std::optional<MeasureSettings> measure;
};

/// World to device pixels of a target whose top-left pixel is `origin` in the frame.
[[nodiscard]] QTransform worldTransform(const ViewState& view, double dpr, QPoint origin = {});

/// The two offscreen layers of one target, kept between frames and reallocated only when the
/// target's pixel size changes.
class FrameLayers {
public:
    /// The layers sized to `size`, reallocated only when the size changed.
    void fit(QSize size);
    QImage ink;
    QImage measure;
};

/// Device-pixel rows of the target to draw; the default is all of them. Drawing a large picture
/// band by band needs only band-sized layers, with the same pixels as one frame.
struct FrameBand {
    int top = 0;
    int height = -1;
};

/// Which items a layer step paints.
enum class LayerItems { Committed, Live, All };

/// The steps of a frame, for callers that keep the committed layers and redraw only where live
/// items change. Each paints into `clip` (device pixels, in the layer's own coordinates) with
/// the frame's world transform moved so that the layer's top-left pixel is `origin` in the frame.
void paintBaseLayer(QImage& target, const FrameInput& input, LayerItems which, ImageSource& images, QRect clip, QPoint origin = {});
void paintInkLayer(QImage& layer, const FrameInput& input, LayerItems which, RenderCaches& caches, ImageSource& images, QRect clip,
                   QPoint origin = {});
/// Answers whether any label has been drawn, counting `labelled` (labels drawn before).
[[nodiscard]] bool paintLabelLayer(QImage& layer, const FrameInput& input, LayerItems which, bool labelled, RenderCaches& caches,
                                   ImageSource& images, QRect clip, QPoint origin = {});

/// Draws the frame onto `target` (Format_ARGB32_Premultiplied or Format_RGB32, pixel size
/// round(width × dpr) by round(height × dpr)).
void composeFrame(QImage& target, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageSource& images,
                  FrameBand band = {});

/// Draws the frame's rows from `top` onto `rows` (as `composeFrame`'s target, but only
/// `rows.height()` rows of it), pixel for pixel as the whole frame has them there.
void composeRows(QImage& rows, int top, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageSource& images);

}  // namespace quorvel
