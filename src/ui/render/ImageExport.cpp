// "Save as image".
#include "ui/render/ImageExport.h"

#include "ui/render/ImageCache.h"

#include <ctime>

namespace quorvel {

// Chains rendering, naming and delivery of the current note, and reports the outcome in a toast.
// Errors travel as text in std::expected: a render error ends the export before the host is
// called, while a host error comes back through deliverImage's callback.
std::expected<std::string, std::string> renderNoteImage(const ItemList&, const std::string&, const std::string&, const ViewportReport&,
                                                        const std::optional<MeasureSettings>&, ImageCache&, int) {
    return std::unexpected(std::string("not drawn yet"));
}

// Uses UTC rather than local time. Seconds are left out, so two exports of the same note within
// one minute get the same name.
std::string exportFileName(std::chrono::system_clock::time_point now, int noteNumber) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[64];
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(buf, sizeof buf, "quorvel-%04d-%02d-%02d-%02d-%02d-p%d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, noteNumber);
    return buf;
}

void deliverImage(CommandBridge& bridge, const std::string& pngDataText, const std::string& fileName,
                  std::function<void(std::expected<std::string, std::string>)> done) {
    // Cuts a data URL's prefix: "data:image/png;base64,AAAA" becomes "AAAA". Base64 itself has no
    // comma, so text without a prefix passes through whole.
    const auto comma = pngDataText.find(',');
    std::string base64 = comma == std::string::npos ? pngDataText : pngDataText.substr(comma + 1);
    bridge.invoke("save_png", Json::object({{"fileName", Json(fileName)}, {"dataBase64", Json(std::move(base64))}}),
                  [done = std::move(done)](CommandResult result) {
                      if (!result) return done(std::unexpected(result.error()));
                      if (!result->isString()) return done(std::unexpected(std::string("the host answered no path")));
                      done(result->asString());
                  });
}

void exportCurrentNote(const DocumentPtr& document, const ViewportReport& report, CommandBridge& bridge, ImageCache& images,
                       std::function<void(const std::string&)> showToast) {
    if (!document || document->pages.empty()) return;
    const Page& note = *document->pages[static_cast<size_t>(document->current)];
    auto picture = renderNoteImage(*note.items, document->theme, note.background, report, document->measure, images);
    if (!picture) {
        showToast("Export failed: " + picture.error());
        return;
    }
    // The index is zero-based, so the first note is named p1. The callback takes over showToast
    // because it may run after this function has returned.
    deliverImage(bridge, *picture, exportFileName(std::chrono::system_clock::now(), document->current + 1),
                 [showToast = std::move(showToast)](std::expected<std::string, std::string> where) {
                     showToast(where ? "Saved to " + *where : "Export failed: " + where.error());
                 });
}

}  // namespace quorvel
