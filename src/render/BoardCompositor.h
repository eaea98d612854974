// The board's frames: committed items kept in layers, repainted only where something changed, and
// painted afresh in tiles on worker threads while a preview stands in for them.
#pragma once

#include "render/FrameComposer.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class ImageCache;

/// A note next to the one shown, and the view it would be shown at.
struct NearbyNote {
    ItemListPtr items;
    ViewState view;
};

/// One frame to draw.
struct FrameRequest {
    FrameInput input;  ///< `input.items` points into `items`
    ItemListPtr items;
    std::string noteId;
    /// Changes whenever a picture finished decoding.
    int imageGeneration = 0;
    /// Fingers are zooming: a scaled picture of the last frame stands in until they rest.
    bool pinching = false;
    /// The notes next to this one, the likeliest to be shown next first. Once this note is sharp,
    /// the workers build their outlines ahead (those in view), so that a switch to one only fills.
    std::vector<NearbyNote> nearby;
};

/// What a frame changed.
struct FrameUpdate {
    QRegion damage;  ///< device pixels of the frame
    /// Set when the frame shows the view only to a fraction of a pixel (true) or exactly (false):
    /// the owner asks for `repaintAfresh` once input has rested.
    std::optional<bool> approximate;
};

///   BoardCompositor compositor(caches, images);
///   compositor.setOnSharper([&] { view.requestRedraw(); });
///   const FrameUpdate update = compositor.draw(request);
///   painter.drawImage(target, compositor.frame(), update.damage);
///
/// Everything runs on the owner's thread except the tiles, which worker threads paint with caches
/// of their own; every frame has the same pixels as `composeFrame` of the same state, except
/// while a preview or a pinch picture stands in, and the layers' tiles replace the preview as
/// they are done.
class BoardCompositor {
public:
    BoardCompositor(RenderCaches& caches, ImageCache& images);
    ~BoardCompositor();
    BoardCompositor(const BoardCompositor&) = delete;
    BoardCompositor& operator=(const BoardCompositor&) = delete;

    /// Device rows of a tile: a 4K frame is 9 of them, enough to keep every worker busy and to
    /// show the frame sharpening early. A stroke that crosses into the next tile is traced by
    /// both. Each worker takes tiles from its own end of the frame (half from the top, half from
    /// the bottom), so it has built most of the outlines its next tile needs. A frame composes at
    /// most two tiles' worth as they are done; when more are waiting, it calls the `setOnSharper`
    /// hook again for the next frame.
    static constexpr int kTileRows = 256;

    /// Called on the owner's thread when a tile is done: the next `draw` shows it.
    void setOnSharper(std::function<void()> hook);
    /// A note of at least this many committed items is painted afresh in tiles on worker threads;
    /// a smaller one at once.
    void setTiledFrom(size_t items);

    /// The surface is now `pixels` large. A frame of that size has its pages faulted in on another
    /// thread, so that the first frame does not do it on the owner's (slowest on a machine that has
    /// not touched that memory lately); the first time, the worker threads are made there too.
    /// Called as soon as the size is known, it is done while the note still loads.
    void expectSize(QSize pixels);
    /// False until that frame's buffer is ready, while no frame was drawn yet: a note that loads
    /// sooner would have its first frame fault the pages in on the owner's thread after all.
    [[nodiscard]] bool firstFrameReady() const;
    [[nodiscard]] FrameUpdate draw(const FrameRequest& request);
    /// The next frame paints the layers afresh (a pan by fractions or a pinch has rested).
    void repaintAfresh();

    [[nodiscard]] const QImage& frame() const;
    /// No tile is being painted: the frame shows the layers, not a preview.
    [[nodiscard]] bool sharp() const;
    /// How often the committed layers were painted afresh as a whole (at once or in tiles).
    [[nodiscard]] int layerRebuilds() const;
    /// How often a change of the items repainted only around the changed items.
    [[nodiscard]] int partialRepaints() const;
    /// How many items of nearby notes have had their outlines built ahead so far.
    [[nodiscard]] size_t itemsPreparedAhead() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace quorvel
