// The whole lesson as one PDF: every note a page of its own, in vector form.
//
//   ImageCache images(ImageCache::Decoding::inPlace);
//   RenderCaches caches;
//   caches.keepInkPaths = false;
//   auto pdf = renderLessonPdf(*document, report, images, caches);   // QByteArray, or why not
#pragma once

#include "core/base/Expected.h"
#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QByteArray>

#include <string>

namespace quorvel {

class ImageCache;
struct RenderCaches;

/// A page's size in whole points (what a PDF page box holds).
struct PageSize {
    int width = 0;
    int height = 0;
    bool operator==(const PageSize&) const = default;
};

/// A frame of `width` × `height` logical pixels scaled uniformly, up or down, to fit A4 landscape
/// (297 × 210 mm), so the page has the frame's proportions; at least one point each way.
[[nodiscard]] PageSize lessonPageSize(double width, double height);

/// Every note of `document`, in order, one page each: the area a picture of the note covers
/// (`exportFrame`; `report` frames an empty note), sized by `lessonPageSize`, on the board's
/// colour and the note's background. Ink is filled outlines, shapes are strokes, labels are
/// text, all vectors; pictures are embedded. Labels show as the document's measurement
/// settings say, over all ink, as on the board.
[[nodiscard]] Expected<QByteArray, std::string> renderLessonPdf(const BoardDocument& document, const ViewportReport& report,
                                                                     ImageCache& images, RenderCaches& caches);

}  // namespace quorvel
