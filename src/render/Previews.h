// What the frame shows while its layers are not ready: the last frame moved and scaled to the
// view (a zoom, a pinch), or the bare board with its pattern, with live items drawn over it.
#pragma once

#include "render/FrameComposer.h"

#include <QImage>
#include <QScopeGuard>
#include <QThreadPool>

#include <latch>
#include <memory>

namespace quorvel {

/// Runs `there` on `helper`'s thread while this thread runs `here`, or both here when that thread
/// is busy; returns once both are done. Neither may throw on the helper.
template <class There, class Here>
void alongside(QThreadPool& helper, There&& there, Here&& here) {
    auto done = std::make_shared<std::latch>(1);  // shared: the helper's task still holds it as this returns
    const bool elsewhere = helper.tryStart([&there, done] {
        there();
        done->count_down();
    });
    if (!elsewhere) there();
    const auto join = qScopeGuard([&] {
        if (elsewhere) done->wait();
    });
    here();
}

/// `picture`, which showed the view `from`, moved and scaled to show `to` on `target` (a frame
/// of its own size), with nearest pixels: a moment's stand-in, where speed beats filtering. Each
/// target pixel takes the picture's pixel under its centre, or the board where the picture does not
/// reach. The lower half of the rows is drawn on `helper`'s thread meanwhile.
void drawMoved(QImage& target, const QImage& picture, const ViewState& from, const ViewState& to, double dpr, const QColor& board,
               QThreadPool& helper);

/// The board and its pattern, as a texture of one period of the pattern: in one pass, where
/// painting the pattern's lines takes a span per line per row. Exact where
/// the period is a whole number of device pixels; close enough for a stand-in elsewhere.
void paintBareBoard(QImage& target, const FrameInput& input, double dpr);

/// Live items straight onto `frame` inside `clip`, as over a pinch's picture; erase strokes have
/// nothing to cut there.
void paintLiveOver(QImage& frame, const FrameInput& input, double dpr, const QRect& clip, RenderCaches& caches, ImageSource& images);

}  // namespace quorvel
