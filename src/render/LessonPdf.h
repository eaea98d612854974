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

/// Every page of the lesson is A4 landscape, in whole points (as Qt's own A4 has them).
inline constexpr int lessonPageWidth = 842;
inline constexpr int lessonPageHeight = 595;
/// Kept clear on every side of a page, in points (12 mm).
inline constexpr double lessonPageMargin = 12 / 25.4 * 72;

/// Where a note's frame lies on its page, in points from the page's top-left corner.
struct PagePlacement {
    double scale = 0;  ///< points per logical pixel of the frame
    double x = 0, y = 0;
    bool operator==(const PagePlacement&) const = default;
};

/// A frame of `width` × `height` logical pixels scaled uniformly, up or down, as large as fits
/// inside the A4 landscape page less `lessonPageMargin` on every side, and centred on it.
[[nodiscard]] PagePlacement lessonPagePlacement(double width, double height);

/// Every note of `document`, in order, one A4 landscape page each: the area a picture of the note
/// covers (`exportFrame`; `report` frames an empty note), placed by `lessonPagePlacement`, with
/// the note's background across the page. A handout is printed, so it is always paper white with
/// the light theme's ink, pattern and label colours, whichever theme the board shows; fixed item
/// colours stay as they are. Ink is filled outlines, shapes are strokes, labels are text, all
/// vectors; pictures are embedded. Labels show as the document's measurement settings say, over
/// all ink, as on the board.
[[nodiscard]] Expected<QByteArray, std::string> renderLessonPdf(const BoardDocument& document, const ViewportReport& report,
                                                                     ImageCache& images, RenderCaches& caches);

}  // namespace quorvel
