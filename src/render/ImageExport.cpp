// A note as a PNG picture.
#include "render/ImageExport.h"

#include "core/geom/Measurements.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/LargeImage.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

#include <ctime>

namespace quorvel {

namespace {

// A large picture is drawn in bands of this many rows, so only band-sized layers exist beside it.
constexpr int kBandRows = 512;

/// ceil, forgiving the last bit of floating-point error: 4282 × (8000 / 4282) is 8000, not 8001.
/// Held to 1 … maxSide, which also gives a number of pixels for a size that is none.
int pixelCeil(double v, int maxSide) {
    if (!(v < maxSide)) return maxSide;
    if (!(v > 1)) return 1;
    const double nearest = std::round(v);
    if (std::abs(v - nearest) <= 1e-9 * std::max(1.0, std::abs(v))) return static_cast<int>(nearest);
    return static_cast<int>(std::ceil(v));
}

}  // namespace

ExportFrame exportFrame(const ItemList& items, const ViewportReport& report, const std::optional<MeasureSettings>& measure,
                        BoundsCache& bounds, int maxSide) {
    ExportFrame frame;
    if (auto area = listBounds(items, bounds)) {
        const bool labelled = (measure && measure->show) ||
                              std::any_of(items.begin(), items.end(), [](const ItemPtr& i) { return isAlwaysMeasured(*i); });
        const double margin = labelled ? 80 : 48;
        frame.view = {area->minX - margin, area->minY - margin, 1};
        frame.width = area->maxX - area->minX + 2 * margin;
        frame.height = area->maxY - area->minY + 2 * margin;
    } else {
        // The area last on screen, at the zoom it was shown with, so the pattern looks the same.
        frame.view = report.view;
        frame.width = report.width * report.view.zoom;
        frame.height = report.height * report.view.zoom;
    }
    const double longer = std::max(frame.width, frame.height);
    frame.scale = longer > 0 ? std::min(2.0, maxSide / longer) : 2.0;
    frame.pixelWidth = pixelCeil(frame.width * frame.scale, maxSide);
    frame.pixelHeight = pixelCeil(frame.height * frame.scale, maxSide);
    return frame;
}

Expected<QByteArray, std::string> renderNotePng(const ItemList& items, Theme theme, Background background,
                                                     const ViewportReport& report, const std::optional<MeasureSettings>& measure,
                                                     ImageCache& images, RenderCaches* caches, int maxSide) {
    RenderCaches own;
    own.keepInkPaths = false;
    RenderCaches& cache = caches ? *caches : own;
    const ExportFrame frame = exportFrame(items, report, measure, cache.bounds, maxSide);
    // Coordinates near the largest double leave an area too wide to measure, or none at all.
    if (!std::isfinite(frame.width) || !std::isfinite(frame.height) || !std::isfinite(frame.view.x) || !std::isfinite(frame.view.y) ||
        !(frame.scale > 0))
        return unexpected(std::string("the note reaches too far to be drawn as one picture"));
    QByteArray png;
    {
        QImage picture = largeImage(QSize(frame.pixelWidth, frame.pixelHeight), QImage::Format_RGB32);
        if (picture.isNull()) return unexpected(std::string("not enough memory for a picture of ") + std::to_string(frame.pixelWidth) + " × " +
                                                     std::to_string(frame.pixelHeight) + " pixels");
        FrameInput input;
        input.items = &items;
        input.theme = theme;
        input.background = background;
        input.view = frame.view;
        input.width = frame.width;
        input.height = frame.height;
        input.dpr = frame.scale;
        input.measure = measure;
        FrameLayers layers;
        for (int top = 0; top < picture.height(); top += kBandRows)
            composeFrame(picture, input, layers, cache, images, FrameBand{top, kBandRows});
        layers = FrameLayers{};
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // zlib level 2 instead of the default 6: a board picture is mostly flat colour, so the
        // file comes out no larger, and sooner.
        writer.setQuality(70);
        if (!writer.write(picture)) return unexpected("could not encode the picture: " + writer.errorString().toStdString());
    }
    return png;
}

Expected<std::string, std::string> renderNoteImage(const ItemList& items, Theme theme, Background background,
                                                        const ViewportReport& report, const std::optional<MeasureSettings>& measure,
                                                        ImageCache& images, RenderCaches* caches, int maxSide) {
    auto png = renderNotePng(items, theme, background, report, measure, images, caches, maxSide);
    if (!png) return unexpected(png.error());
    std::string out = "data:image/png;base64,";
    out += png->toBase64().toStdString();
    return out;
}

std::string lessonFileName(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "quorvel-%04d-%02d-%02d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min);
    return buf;
}

std::string exportFileName(std::chrono::system_clock::time_point now, int noteNumber) {
    return lessonFileName(now) + "-p" + std::to_string(noteNumber);
}

}  // namespace quorvel
