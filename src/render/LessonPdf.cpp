// The lesson as a PDF of vector pages.
#include "render/LessonPdf.h"

#include "core/geom/Measurements.h"
#include "render/Background.h"
#include "render/Colour.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/ItemPainter.h"
#include "render/MeasurementDrawing.h"
#include "render/PdfInk.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPathStroker>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvel {

namespace {

// Handouts are printed: white paper with the whiteboard's ink and pattern, whatever the board shows.
constexpr Theme kPaperTheme = Theme::light;
constexpr BoardTheme kPaper{"#ffffff", lightTheme.ink, lightTheme.pattern};
// Device units per inch: one unit is 0.01 pt (0.0035 mm), finer than anything a viewer or a
// printer shows, so ink outlines are written in whole units.
constexpr int kResolution = 7200;
// Ink outlines are written as curves within 0.08 pt of the outline (1/3 of a pixel at 300 dpi),
// their points in whole steps of 0.08 pt: what an A4 page needs, in device units. (0.09 pt on
// steps of 0.1 pt made the lesson 6 % smaller and moved 15 % more of a 300-dpi page's edge pixels.)
constexpr double kInkTolerance = 8;
constexpr double kInkGrid = 8;
// zlib's level for the pages' content, nearly all of it ink outlines: 4 is both smaller and quicker
// than 3 on it (lazy matching), 5 and up cost far more time than they save (pdf_bench --levels).
constexpr int kInkCompression = 4;

/// A pen or highlighter stroke whose mark is on a page: the item, and its world units to the page's device units.
struct MarkedStroke {
    ItemPtr item;
    QTransform world;
};

/// The area an erase stroke takes away, in world units: its polyline stroked at its size with
/// round caps and joins, as the board cuts ink with it; a stroke that never moved is a dot.
QPainterPath eraseOutline(const Item& item) {
    QPainterPath out;
    const double size = item.size.value_or(0);
    if (!item.points || item.points->empty() || !std::isfinite(size) || !(size > 0)) return out;
    const std::vector<Sample>& pts = *item.points;
    QPainterPath line;
    line.moveTo(pts.front().x, pts.front().y);
    bool moved = false;
    for (size_t i = 1; i < pts.size(); ++i) {
        line.lineTo(pts[i].x, pts[i].y);
        moved = moved || pts[i].x != pts.front().x || pts[i].y != pts.front().y;
    }
    if (!moved) {
        out.addEllipse(QPointF(pts.front().x, pts.front().y), size / 2, size / 2);
        return out;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(size);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPageLayout pageLayout() {
    return QPageLayout(QPageSize(QSizeF(lessonPageWidth, lessonPageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

/// One note on the page the painter is on.
class NotePage {
public:
    NotePage(QPainter& painter, const Page& note, const BoardDocument& document, const ExportFrame& frame, ImageCache& images,
             RenderCaches& caches, std::vector<MarkedStroke>& strokes)
        : painter_(painter), note_(note), document_(document), images_(images), caches_(caches), strokes_(strokes) {
        const QPaintDevice& device = *painter.device();
        const double w = device.width(), h = device.height();
        const double perPoint = w / lessonPageWidth;  // device units
        const PagePlacement at = lessonPagePlacement(frame.width, frame.height);
        const double k = at.scale * perPoint;
        logical_ = QTransform(k, 0, 0, k, at.x * perPoint, at.y * perPoint);
        const ViewState& v = frame.view;
        world_ = QTransform(v.zoom * k, 0, 0, v.zoom * k, logical_.dx() - v.x * v.zoom * k, logical_.dy() - v.y * v.zoom * k);
        pageRect_ = QRectF(0, 0, w, h);
        // The pattern runs on across the margins and the rest of the page, as paper's would.
        paper_ = QTransform(k, 0, 0, k, 0, 0);
        paperView_ = {v.x - logical_.dx() / k / v.zoom, v.y - logical_.dy() / k / v.zoom, v.zoom};
        paperWidth_ = w / k;
        paperHeight_ = h / k;
    }

    void paint() {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
        painter_.resetTransform();
        painter_.setClipping(false);
        // Whole page first: the half point the frame may leave at an edge is the board's too.
        painter_.fillRect(pageRect_, parseColour(kPaper.board));
        paintBase();
        paintInk();
        paintLabels();
    }

private:
    /// Board colour, pattern and pictures: what lies under all ink.
    void paintBase() {
        painter_.setTransform(paper_);
        paintBackground(painter_, note_.background, kPaper, paperView_, paperWidth_, paperHeight_);
        painter_.setTransform(world_);
        for (const ItemPtr& item : *note_.items)
            if (kindTraits(item->kind).layer == Layer::base) paintImage(painter_, *item, images_);
    }

    /// Ink in list order. A page cannot take ink away as the board does, so an erase stroke
    /// paints the base again over its own area: earlier ink under it is gone, later ink is whole.
    void paintInk() {
        painter_.setTransform(world_);
        for (const ItemPtr& item : *note_.items) {
            const ItemKindRow& kind = kindTraits(item->kind);
            if (kind.layer != Layer::ink) continue;
            if (isPenLike(*item)) {
                paintInkOutline(item);
                continue;
            }
            if (!kind.erases) {
                paintItem(painter_, item, kPaperTheme, false, caches_, images_);
                continue;
            }
            const QPainterPath& area = outline(item);
            if (area.isEmpty()) continue;
            painter_.save();
            painter_.setClipPath(area);
            paintBase();
            painter_.restore();
        }
    }

    /// A pen or highlighter stroke as the board fills it: its mark now, its outline when the file is written again.
    void paintInkOutline(const ItemPtr& item) {
        painter_.save();
        if (item->kind == ItemKind::highlighter) painter_.setOpacity(kHighlighterOpacity);
        painter_.setBrush(itemColour(*item, kPaperTheme));
        drawInkMark(painter_, strokes_.size());
        painter_.restore();
        strokes_.push_back({item, world_});
    }

    /// Labels over all ink; an erase stroke later in the list cuts the labels before it, so each
    /// run of labels between two erase strokes is clipped to the page without the later ones.
    void paintLabels() {
        const std::optional<MeasureSettings>& measure = document_.measure;
        const MeasureStyle style{measure ? measure->unit : std::string("cm"), parseColour(kPaper.ink), parseColour(kPaper.board)};
        const bool show = measure && measure->show;

        struct Run {
            std::vector<const Item*> items;
            QRectF reach;  ///< where its labels may paint, in world units
        };
        std::vector<Run> runs(1);
        std::vector<ItemPtr> erases;
        for (const ItemPtr& item : *note_.items) {
            const ItemKindRow& kind = kindTraits(item->kind);
            if (kind.erases) {
                erases.push_back(item);
                runs.emplace_back();
                continue;
            }
            if (kind.layer != Layer::ink || (!show && kind.labels != Labels::always)) continue;
            const Bounds& b = caches_.bounds.itemBounds(item);
            // Labels reach beyond their item's bounds by at most the export margin.
            const QRectF reach = QRectF(QPointF(b.minX, b.minY), QPointF(b.maxX, b.maxY)).adjusted(-80, -80, 80, 80);
            runs.back().items.push_back(item.get());
            runs.back().reach = runs.back().reach.isNull() ? reach : runs.back().reach.united(reach);
        }

        painter_.setTransform(world_);
        const QRectF page = world_.inverted().mapRect(pageRect_);
        for (size_t r = 0; r < runs.size(); ++r) {
            const Run& run = runs[r];
            if (run.items.empty()) continue;
            painter_.save();
            for (size_t e = r; e < erases.size(); ++e) {
                const QPainterPath& area = outline(erases[e]);
                if (area.isEmpty() || !area.boundingRect().intersects(run.reach)) continue;
                QPainterPath kept;
                kept.addRect(page);
                painter_.setClipPath(kept.subtracted(area), Qt::IntersectClip);
            }
            for (const Item* item : run.items)
                drawMeasurements(painter_, *item, itemColour(*item, kPaperTheme), style);
            painter_.restore();
        }
    }

    /// Each erase stroke's outline is built once a page, whether it cuts ink or labels.
    const QPainterPath& outline(const ItemPtr& item) {
        auto [at, added] = outlines_.try_emplace(item.get());
        if (added) at->second = eraseOutline(*item);
        return at->second;
    }

    QPainter& painter_;
    const Page& note_;
    const BoardDocument& document_;
    ImageCache& images_;
    RenderCaches& caches_;
    QTransform logical_;  ///< the frame's logical pixels to the page's device units
    QTransform world_;    ///< world units to the page's device units
    QTransform paper_;    ///< the frame's logical pixels, from the page's corner, to device units
    ViewState paperView_;  ///< the view at the page's corner
    double paperWidth_ = 0, paperHeight_ = 0;
    QRectF pageRect_;
    std::unordered_map<const Item*, QPainterPath> outlines_;
    std::vector<MarkedStroke>& strokes_;
};

}  // namespace

PagePlacement lessonPagePlacement(double width, double height) {
    const double roomX = lessonPageWidth - 2 * lessonPageMargin, roomY = lessonPageHeight - 2 * lessonPageMargin;
    if (!(width > 0) || !(height > 0)) return {0, lessonPageWidth / 2.0, lessonPageHeight / 2.0};
    const double k = std::min(roomX / width, roomY / height);
    return {k, (lessonPageWidth - width * k) / 2, (lessonPageHeight - height * k) / 2};
}

Expected<QByteArray, std::string> renderLessonPdf(const BoardDocument& document, const ViewportReport& report, ImageCache& images,
                                                       RenderCaches& caches) {
    if (document.pages.empty()) return unexpected(std::string("the lesson has no notes"));
    // Every page is framed before anything is drawn, so a note that cannot be fails the export whole.
    std::vector<ExportFrame> frames;
    frames.reserve(document.pages.size());
    for (size_t i = 0; i < document.pages.size(); ++i) {
        const ExportFrame frame = exportFrame(*document.pages[i]->items, report, document.measure, caches.bounds);
        if (!std::isfinite(frame.width) || !std::isfinite(frame.height) || !std::isfinite(frame.view.x) || !std::isfinite(frame.view.y) ||
            !(frame.width > 0) || !(frame.height > 0) || !(frame.view.zoom > 0))
            return unexpected("note " + std::to_string(i + 1) + " reaches too far to be drawn on a page");
        frames.push_back(frame);
    }

    std::vector<MarkedStroke> strokes;
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Quorvel"));
        writer.setTitle(QStringLiteral("Lesson"));
        if (!writer.setPageLayout(pageLayout())) return unexpected(std::string("could not set the size of page 1"));
        QPainter painter;
        if (!painter.begin(&writer)) return unexpected(std::string("could not start the PDF"));
        for (size_t i = 0; i < frames.size(); ++i) {
            if (i > 0 && !writer.newPage()) {
                painter.end();
                return unexpected("could not start page " + std::to_string(i + 1));
            }
            NotePage(painter, *document.pages[i], document, frames[i], images, caches, strokes).paint();
        }
        if (!painter.end()) return unexpected(std::string("could not finish the PDF"));
    }
    std::vector<Point> device;
    return writeInk(
        pdf,
        [&](size_t index, std::string& out) {
            if (index >= strokes.size()) return;
            const MarkedStroke& stroke = strokes[index];
            const QPolygonF outline = inkFillPolygon(stroke.item);
            device.clear();
            device.reserve(static_cast<size_t>(outline.size()));
            for (const QPointF& p : outline) {
                const QPointF at = stroke.world.map(p);
                device.push_back({at.x(), at.y()});
            }
            appendInkOutline(device, kInkTolerance, kInkGrid, out);
        },
        kInkCompression);
}

}  // namespace quorvel
