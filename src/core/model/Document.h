// The board document: notes, items, link and settings, as immutable values shared by reference.
#pragma once

#include "core/base/Json.h"
#include "core/model/ItemKind.h"
#include "core/model/Theme.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

using Point = std::array<double, 2>;

/// One ink sample: x, y in world units, pressure in 0 … 1.
struct Sample {
    double x = 0;
    double y = 0;
    double pressure = 0.5;
    bool operator==(const Sample&) const = default;
};

/// One drawn element. Which fields are meaningful depends on `kind`; a field that is absent
/// in the stored form stays unset and is not written back. Keys this version does not model,
/// and known keys holding values of an unexpected shape, live in `extra` and are written back
/// unchanged, so a document from a newer version loses nothing here.
struct Item {
    std::string id;
    ItemKind kind = ItemKind::unknown;
    /// The stored text of an `unknown` kind (empty when there was none), written back as it came.
    std::string unknownKind;
    std::optional<std::string> color;
    std::optional<double> size;
    std::optional<bool> pen;
    /// `points`: triples for pen-like items, pairs for `erase` (then `pointPairs` is true and
    /// pressure is unused).
    std::optional<std::vector<Sample>> points;
    bool pointPairs = false;
    std::optional<double> x, y, w, h;
    std::optional<std::string> src;
    /// A text item's typed text, its new lines kept.
    std::optional<std::string> text;
    std::optional<Point> v, a, b;
    std::optional<std::vector<Point>> pts;
    JsonObject extra;
    /// Set when the stored list entry was not an object at all; it is written back as it was.
    std::optional<Json> raw;
};
using ItemPtr = std::shared_ptr<const Item>;
using ItemList = std::vector<ItemPtr>;
using ItemListPtr = std::shared_ptr<const ItemList>;
/// An edit of a note's items, applied to whatever list is current when it is committed.
using ItemsChange = std::function<ItemListPtr(const ItemListPtr&)>;

/// One entry of a note's change log.
struct InkLogEvent {
    double t = 0;
    ItemList add;
    std::vector<std::string> del;
    JsonObject extra;
    /// Set when the stored entry did not have the event's shape; kept as it was.
    std::optional<Json> raw;
};
using InkLog = std::vector<std::shared_ptr<const InkLogEvent>>;

struct Page {
    std::string id;
    Background background = Background::plain;
    ItemListPtr items = std::make_shared<const ItemList>();
    std::optional<InkLog> log;
    JsonObject extra;
    /// Set when the stored entry was not an object; written back as it was.
    std::optional<Json> raw;
};
using PagePtr = std::shared_ptr<const Page>;
using PageList = std::vector<PagePtr>;

struct BoardLink {
    std::optional<std::string> key;
    std::optional<Json> classId;  // as the service gives it
    std::optional<std::string> label;
    std::optional<std::string> schoolName;
    JsonObject extra;
};

struct MeasureSettings {
    bool show = false;
    std::string unit = "cm";
    JsonObject extra;
};

struct BoardDocument {
    Theme theme = Theme::light;
    int current = 0;
    PageList pages;
    std::optional<BoardLink> board;
    std::optional<bool> setupSkipped;
    std::optional<MeasureSettings> measure;
    std::optional<PageList> deleted;
    /// Keys of the root that this version does not model, and a `theme` this version does not
    /// know (then `theme` is light); written back as they came.
    JsonObject extra;
};
using DocumentPtr = std::shared_ptr<const BoardDocument>;

/// A pen or highlighter stroke: ink along samples.
[[nodiscard]] inline bool isPenLike(const Item& item) {
    const ItemKindRow& kind = kindTraits(item.kind);
    return kind.drawn == Drawn::samples && !kind.erases;
}

/// floor(v × 10 + 0.5) / 10: the rounding of every stored coordinate.
[[nodiscard]] double roundTenth(double v);

/// Twelve characters: eight random base-36 digits, then the last four base-36 digits of the
/// millisecond clock.
[[nodiscard]] std::string newId();
/// Same, with the clock reading and random source given (for tests).
[[nodiscard]] std::string newId(long long nowMs, double (*random)());

/// The note on show; `current` is always a valid index of a loaded document.
[[nodiscard]] inline const PagePtr& currentPage(const BoardDocument& doc) { return doc.pages[static_cast<size_t>(doc.current)]; }

/// Milliseconds since the Unix epoch, by the system clock.
[[nodiscard]] double systemTimeMs();

/// A new empty note with the given background.
[[nodiscard]] PagePtr newPage(Background background = Background::plain);

/// Version 1, `light`, note 0 of one new `plain` note.
[[nodiscard]] DocumentPtr defaultDocument();

/// The stored document in `text`, or nothing when it is absent, not JSON, not version 1 or
/// has no notes. `current` is cut to a whole number and clamped onto a note.
[[nodiscard]] DocumentPtr acceptStoredDocument(std::string_view text);
/// The same, read where it is when the text has the JSON parser's padding room behind it (a
/// document read with `readWholeFile`), instead of from a copy.
[[nodiscard]] DocumentPtr acceptStoredPaddedDocument(const std::string& text);

/// Compact JSON text of the document.
[[nodiscard]] std::string writeDocument(const BoardDocument& document);
void writeItem(const Item& item, std::string& out);
/// Appends one change-log event as stored (and as uploaded).
void writeLogEvent(const InkLogEvent& event, std::string& out);
/// Appends a point as the JSON array [x,y].
void writeJsonPoint(const Point& p, std::string& out);

}  // namespace quorvel
