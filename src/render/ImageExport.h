// A note drawn as a PNG picture, framed around its items, and the name it is saved under.
#pragma once

#include "core/base/Expected.h"
#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <string>

namespace quorvel {

class ImageCache;
struct RenderCaches;
class BoundsCache;

/// The world area a picture of the note covers and the scale it is drawn at.
struct ExportFrame {
    ViewState view;
    double width = 0;   ///< logical size of the frame
    double height = 0;
    double scale = 1;   ///< device pixels per logical pixel
    int pixelWidth = 0;
    int pixelHeight = 0;
};

/// The export area: the items' bounds with a margin (80 when labels show or a ruler or angle
/// is there, else 48), or the area last on screen for an empty note.
[[nodiscard]] ExportFrame exportFrame(const ItemList& items, const ViewportReport& report, const std::optional<MeasureSettings>& measure,
                                      BoundsCache& bounds, int maxSide = 8000);

/// The note drawn as PNG file bytes, or the reason it could not be made.
[[nodiscard]] Expected<QByteArray, std::string> renderNotePng(const ItemList& items, Theme theme,
                                                                   Background background, const ViewportReport& report,
                                                                   const std::optional<MeasureSettings>& measure, ImageCache& images,
                                                                   RenderCaches* caches = nullptr, int maxSide = 8000);

/// The note drawn as a picture: a data address "data:image/png;base64,…", or the reason it
/// could not be made.
[[nodiscard]] Expected<std::string, std::string> renderNoteImage(const ItemList& items, Theme theme,
                                                                      Background background, const ViewportReport& report,
                                                                      const std::optional<MeasureSettings>& measure, ImageCache& images,
                                                                      RenderCaches* caches = nullptr, int maxSide = 8000);

/// "quorvel-<UTC year-month-day-hour-minute>-p<note number>".
[[nodiscard]] std::string exportFileName(std::chrono::system_clock::time_point now, int noteNumber);

/// "quorvel-<UTC year-month-day-hour-minute>": the whole lesson, named by the minute alone.
[[nodiscard]] std::string lessonFileName(std::chrono::system_clock::time_point now);

}  // namespace quorvel
