// Stand-ins for the frame: moved pictures, the bare board, live items over them.
#include "render/Previews.h"

#include "render/Background.h"
#include "render/Colour.h"

#include <QBrush>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <vector>

namespace quorvel {

// By hand, in one pass, a row that repeats the one above copied whole: a wheel-zoom step draws
// this on the UI thread, and QPainter's scaled draw is several times slower.
void drawMoved(QImage& target, const QImage& picture, const ViewState& from, const ViewState& to, double dpr, const QColor& board,
               QThreadPool& helper) {
    const double scale = to.zoom / from.zoom;
    const double tx = (from.x - to.x) * to.zoom * dpr, ty = (from.y - to.y) * to.zoom * dpr;
    const int width = target.width(), height = target.height();
    const QRgb fill = qPremultiply(board.rgba());
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double at = std::floor((x + 0.5 - tx) / scale);
        column[static_cast<size_t>(x)] = at >= 0 && at < picture.width() ? static_cast<int>(at) : -1;
    }
    // Raw rows, taken here: the images themselves are not touched on the helper.
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const uchar* const source = picture.constBits();
    const qsizetype sourceStride = picture.bytesPerLine();
    const int sourceHeight = picture.height();
    auto rows = [&](int top, int bottom) {
        int lastSource = -1;
        const QRgb* lastRow = nullptr;
        for (int y = top; y < bottom; ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            const double at = std::floor((y + 0.5 - ty) / scale);
            if (!(at >= 0 && at < sourceHeight)) {
                std::fill(out, out + width, fill);
                continue;
            }
            const int sourceRow = static_cast<int>(at);
            if (sourceRow == lastSource && lastRow) {
                std::memcpy(out, lastRow, static_cast<size_t>(width) * sizeof(QRgb));
            } else {
                const auto* in = reinterpret_cast<const QRgb*>(source + sourceRow * sourceStride);
                for (int x = 0; x < width; ++x) {
                    const int c = column[static_cast<size_t>(x)];
                    out[x] = c >= 0 ? in[c] : fill;
                }
            }
            lastSource = sourceRow;
            lastRow = out;
        }
    };
    const int half = height / 2;
    alongside(helper, [&] { rows(half, height); }, [&] { rows(0, half); });
}

void paintBareBoard(QImage& target, const FrameInput& input, double dpr) {
    const QColor board = parseColour(boardTheme(input.theme).board);
    const double zoom = input.view.zoom;
    const double spacing = patternSpacing(zoom);
    const int period = static_cast<int>(std::lround(spacing * dpr));
    if (input.background == Background::plain || period < 2) return target.fill(board);
    // One period with the pattern's origin in its middle, so that dots are whole.
    const int half = period / 2;
    QImage tile(period, period, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tile);
        p.setTransform(QTransform::fromScale(dpr, dpr));
        paintBackground(p, input.background, input.theme, {-half / dpr / zoom, -half / dpr / zoom, zoom}, period / dpr, period / dpr);
    }
    const double ox = std::fmod(std::fmod(-input.view.x * zoom, spacing) + spacing, spacing) * dpr;
    const double oy = std::fmod(std::fmod(-input.view.y * zoom, spacing) + spacing, spacing) * dpr;
    QBrush texture(tile);
    texture.setTransform(QTransform::fromTranslate(std::round(ox) - half, std::round(oy) - half));
    {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(0, 0, target.width(), std::min(period, target.height()), texture);
    }
    // Every row below is the one a period above it: copied in blocks that double, much cheaper
    // than the texture's fill of the whole frame.
    const qsizetype line = target.bytesPerLine();
    uchar* bits = target.bits();
    for (int done = period; done < target.height(); done *= 2)
        std::memcpy(bits + done * line, bits, size_t(std::min(done, target.height() - done) * line));
}

void paintLiveOver(QImage& frame, const FrameInput& input, double dpr, const QRect& clip, RenderCaches& caches, ImageSource& images) {
    if (input.live.empty()) return;
    QPainter p(&frame);
    p.setClipRect(clip);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(worldTransform(input.view, dpr));
    for (const auto& item : input.live)
        if (!kindTraits(item->kind).erases) paintItem(p, item, input.theme, true, caches, images);
}

}  // namespace quorvel
