// Reading a stored document text into the model, and writing the model back as compact JSON.
#include "core/base/JsonSimd.h"
#include "core/model/Document.h"
#include "core/model/StoredDocumentCheck.h"

#include <cmath>

namespace quorvel {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The parser sorts numbers into three types: 3 comes as INT64, 3.5 as DOUBLE, and an integer above
// the int64 range as UINT64. All three must pass, or whole-number coordinates would be refused.
bool isNumber(element e) {
    auto t = e.type();
    return t == element_type::DOUBLE || t == element_type::INT64 || t == element_type::UINT64;
}

// Callers check isNumber first, since the default branch takes the element for a double without
// asking.
double number(element e) {
    switch (e.type()) {
    case element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    default: return e.get_double().value_unsafe();
    }
}

// Takes exactly two numbers: [3, 4.5] is a point, while [3], [3, 4, 5] and ["3", 4] give nullopt.
std::optional<Point> readPoint(element e) {
    if (!e.is_array()) return std::nullopt;
    auto a = arrayOf(e);
    // The unchecked reads of elements 0 and 1 below rely on this size test.
    if (a.size() != 2) return std::nullopt;
    element x = a.at(0).value_unsafe(), y = a.at(1).value_unsafe();
    if (!isNumber(x) || !isNumber(y)) return std::nullopt;
    return Point{number(x), number(y)};
}

// One bad point refuses the whole list, so readItem can keep the stored value entire instead of a
// shortened list. An empty array is a valid, empty list.
std::optional<std::vector<Point>> readPointList(element e) {
    if (!e.is_array()) return std::nullopt;
    std::vector<Point> out;
    auto a = arrayOf(e);
    out.reserve(a.size());
    for (element p : a) {
        auto pt = readPoint(p);
        if (!pt) return std::nullopt;
        out.push_back(*pt);
    }
    return out;
}

// Samples all of one arity, 2 or 3; anything else stays as stored.
bool readSamples(element e, Item& item) {
    if (!e.is_array()) return false;
    auto a = arrayOf(e);
    std::vector<Sample> out;
    out.reserve(a.size());
    // Zero means no sample has been read yet, so the first one sets the arity for the rest.
    size_t arity = 0;
    for (element p : a) {
        if (!p.is_array()) return false;
        auto s = arrayOf(p);
        size_t n = 0;
        // The third slot starts at the pressure a pair gets: [1, 2] becomes {1, 2, 0.5}.
        // `pointPairs` later keeps that filled-in value out of the written text.
        double v[3] = {0, 0, 0.5};
        for (element c : s) {
            // The bound is tested before the write, so a fourth number refuses the list instead of
            // landing past the end of `v`.
            if (n >= 3 || !isNumber(c)) return false;
            v[n++] = number(c);
        }
        // With [[1, 2], [3, 4, 5]] the first sample sets arity 2 and the second, having 3 numbers,
        // refuses the list.
        if (n < 2 || (arity != 0 && n != arity)) return false;
        arity = n;
        out.push_back({v[0], v[1], v[2]});
    }
    // An empty list shows no arity, so the kind decides: pairs for an erase item, triples
    // otherwise. The item is first touched here, so a refused list leaves it as it was.
    item.pointPairs = arity == 2 || (arity == 0 && item.kind == ItemKind::erase);
    item.points = std::move(out);
    return true;
}

// T may be a string or an optional string. The text is copied because the parser that owns it is
// local to acceptStoredText. On a mismatch the target keeps its value.
template <class T>
bool readString(element e, T& target) {
    if (!e.is_string()) return false;
    target = std::string(e.get_string().value_unsafe());
    return true;
}

/// A text naming one of the values this version knows; any other value is kept aside by the caller.
template <class T>
bool readKnown(element e, std::optional<T> (*parse)(std::string_view), T& target) {
    // False covers both a non-string and an unknown name; in either case `target` keeps what it
    // held.
    if (!e.is_string()) return false;
    const std::optional<T> known = parse(e.get_string().value_unsafe());
    if (known) target = *known;
    return known.has_value();
}

// A non-object is kept whole in `raw`, and writeItem then writes nothing else. In an object, each
// field is judged alone: for {"id":"a","size":"big"} the id is set, `size` stays empty and "big"
// goes to `extra`.
ItemPtr readItem(element e) {
    auto item = std::make_shared<Item>();
    if (!e.is_object()) {
        item->raw = jsonFromElement(e);
        return item;
    }
    auto obj = objectOf(e);
    // Kind first: the arity of `points` depends on it.
    if (auto k = lastField(obj, "kind"); k && k->is_string()) {
        const std::string_view text = k->get_string().value_unsafe();
        item->kind = parseItemKind(text);
        // The enum cannot carry an unknown name, so its text is kept here for writeItem to put
        // back.
        if (item->kind == ItemKind::unknown) item->unknownKind = std::string(text);
    }
    // By now the kind has been taken, so its branch just checks the type; a kind that is not a
    // string goes to `extra` like any misfit.
    forEachLastField(obj, [&](std::string_view key, element v) {
        bool ok = false;
        if (key == "id") ok = readString(v, item->id);
        else if (key == "kind") ok = v.is_string();
        else if (key == "color") ok = readString(v, item->color);
        else if (key == "src") ok = readString(v, item->src);
        else if (key == "pen") { ok = v.is_bool(); if (ok) item->pen = v.get_bool().value_unsafe(); }
        else if (key == "points") ok = readSamples(v, *item);
        else if (key == "pts") { auto p = readPointList(v); ok = p.has_value(); if (ok) item->pts = std::move(p); }
        else if (key == "v" || key == "a" || key == "b") {
            auto p = readPoint(v);
            ok = p.has_value();
            // The three point fields share one check; the key then picks which of them receives
            // the point.
            if (ok) (key == "v" ? item->v : key == "a" ? item->a : item->b) = p;
        } else if (key == "size" || key == "x" || key == "y" || key == "w" || key == "h") {
            ok = isNumber(v);
            if (ok) {
                auto& target = key == "size" ? item->size : key == "x" ? item->x : key == "y" ? item->y : key == "w" ? item->w : item->h;
                target = number(v);
            }
        }
        // Unknown keys and known keys with unfitting values both end here, so either kind is still
        // there when the item is written.
        if (!ok) item->extra.emplace_back(std::string(key), jsonFromElement(v));
    });
    return item;
}

// The caller has checked that `e` is an array. Each element gives one entry, even a non-object, so
// count and order match the stored list.
ItemListPtr readItems(element e) {
    auto list = std::make_shared<ItemList>();
    auto a = arrayOf(e);
    list->reserve(a.size());
    for (element it : a) list->push_back(readItem(it));
    return list;
}

// Stricter than readItem: a wrongly typed `t`, `add` or `del`, or a missing `t`, sets the whole
// event aside in `raw`, not just the field. Missing `add` or `del` is accepted and written back as
// an empty array.
std::shared_ptr<const InkLogEvent> readEvent(element e) {
    auto ev = std::make_shared<InkLogEvent>();
    bool shaped = e.is_object();
    if (shaped) {
        bool hasT = false;
        forEachLastField(objectOf(e), [&](std::string_view key, element v) {
            if (key == "t" && isNumber(v)) {
                ev->t = number(v);
                hasT = true;
            } else if (key == "add" && v.is_array()) {
                ev->add = *readItems(v);
            } else if (key == "del" && v.is_array()) {
                for (element id : arrayOf(v)) {
                    // The break leaves just this loop; the ids already collected vanish when the
                    // event is replaced below.
                    if (!id.is_string()) { shaped = false; break; }
                    ev->del.emplace_back(id.get_string().value_unsafe());
                }
            } else if (key == "t" || key == "add" || key == "del") {
                shaped = false;
            } else {
                ev->extra.emplace_back(std::string(key), jsonFromElement(v));
            }
        });
        // Checked after the loop because `t` may stand anywhere among the keys.
        shaped = shaped && hasT;
    }
    if (!shaped) {
        // Kept as found, with its time when it has one, so that it ages out like any event.
        const double t = ev->t;
        // A fresh event drops whatever was half read into `add`, `del` and `extra`, leaving the
        // time and the raw value.
        ev = std::make_shared<InkLogEvent>();
        ev->t = t;
        ev->raw = jsonFromElement(e);
    }
    return ev;
}

// Works like readItem: a non-object goes to `raw`, and a field that does not fit goes to `extra`
// while the others are still read.
PagePtr readPage(element e) {
    auto page = std::make_shared<Page>();
    if (!e.is_object()) {
        page->raw = jsonFromElement(e);
        return page;
    }
    forEachLastField(objectOf(e), [&](std::string_view key, element v) {
        bool ok = false;
        if (key == "id") ok = readString(v, page->id);
        else if (key == "background") {
            ok = readKnown(v, parseBackground, page->background);
            // Another version's pattern is kept aside and shown ruled.
            if (!ok) page->background = Background::lines;
        }
        else if (key == "items") { ok = v.is_array(); if (ok) page->items = readItems(v); }
        else if (key == "log" && v.is_array()) {
            // True whatever the entries hold, since readEvent returns an event for any element. A
            // `log` that is not an array misses this branch and goes to `extra`.
            ok = true;
            InkLog log;
            for (element ev : arrayOf(v)) log.push_back(readEvent(ev));
            // Setting the optional even for an empty array lets "log":[] be written back rather
            // than lost.
            page->log = std::move(log);
        }
        if (!ok) page->extra.emplace_back(std::string(key), jsonFromElement(v));
    });
    return page;
}

// Serves both `pages` and `deleted`; the caller has checked that `e` is an array.
PageList readPages(element e) {
    PageList pages;
    for (element p : arrayOf(e)) pages.push_back(readPage(p));
    return pages;
}

// `classId` takes a value of any JSON type and keeps it as it is, while the other named fields
// must be strings or go to `extra`.
BoardLink readLink(element e) {
    BoardLink link;
    forEachLastField(objectOf(e), [&](std::string_view key, element v) {
        bool ok = false;
        if (key == "key") ok = readString(v, link.key);
        else if (key == "classId") { ok = true; link.classId = jsonFromElement(v); }
        else if (key == "label") ok = readString(v, link.label);
        else if (key == "schoolName") ok = readString(v, link.schoolName);
        if (!ok) link.extra.emplace_back(std::string(key), jsonFromElement(v));
    });
    return link;
}

// A misfit `show` or `unit` leaves the default in the field and the stored value in `extra`;
// writeDocument checks for the latter before writing the default.
MeasureSettings readMeasure(element e) {
    MeasureSettings m;
    forEachLastField(objectOf(e), [&](std::string_view key, element v) {
        bool ok = false;
        if (key == "show") { ok = v.is_bool(); if (ok) m.show = v.get_bool().value_unsafe(); }
        else if (key == "unit") ok = readString(v, m.unit);
        if (!ok) m.extra.emplace_back(std::string(key), jsonFromElement(v));
    });
    return m;
}

// Turns the stored page number into a valid index. With 3 pages, 7.9 becomes 7 and then 2, -1
// becomes 0, and a value that is not a finite number becomes 0.
int clampCurrent(double raw, bool numeric, size_t pageCount) {
    double c = numeric && std::isfinite(raw) ? std::trunc(raw) : 0;
    // Subtracting as a double gives -1 for zero pages, where size_t would wrap. The lower bound is
    // applied last and lifts that to 0.
    const double last = static_cast<double>(pageCount) - 1;
    if (c > last) c = last;
    if (c < 0) c = 0;
    // The cast comes after the clamp because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(c);
}

// Writing ------------------------------------------------------------------

bool hasKey(const JsonObject& extra, std::string_view k) {
    // Writers ask this for fields that are not optional: if the stored value was set aside, the
    // field holds a default, and writing both would repeat the key.
    for (const auto& [ek, _] : extra)
        if (ek == k) return true;
    return false;
}

/// Writes the kept-aside keys; `written` names one already written in its usual place.
void writeExtra(const JsonObject& extra, std::string& out, bool& first, std::string_view written = {}) {
    for (const auto& [k, v] : extra) {
        // The test for an empty `written` matters: without it, a stored key that is itself ""
        // would match the default argument and be dropped.
        if (!written.empty() && k == written) continue;
        writeJsonKey(k, out, first);
        writeJson(v, out);
    }
}

/// A field whose stored value this version did not know goes back where it usually stands, so
/// the text reads as it came; otherwise `known` is written there.
void writeKnownOrAside(const JsonObject& extra, std::string_view key, std::string_view known, std::string& out, bool& first) {
    // Exactly one value follows the key. The caller must pass the same key to writeExtra as
    // `written`, or a value set aside would appear twice.
    writeJsonKey(key, out, first);
    for (const auto& [k, v] : extra)
        if (k == key) return writeJson(v, out);
    writeJsonString(known, out);
}

void writeItems(const ItemList& items, std::string& out) {
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        writeItem(*items[i], out);
    }
    out += ']';
}

// Reverses readPage, with the keys in a fixed order and the kept-aside ones last. A raw page is
// written alone.
void writePage(const Page& page, std::string& out) {
    if (page.raw) {
        writeJson(*page.raw, out);
        return;
    }
    out += '{';
    bool first = true;
    if (!hasKey(page.extra, "id")) { writeJsonKey("id", out, first); writeJsonString(page.id, out); }
    writeKnownOrAside(page.extra, "background", backgroundName(page.background), out, first);
    if (!hasKey(page.extra, "items")) { writeJsonKey("items", out, first); writeItems(*page.items, out); }
    // No hasKey test is needed: a stored log that was set aside leaves this optional empty.
    if (page.log) {
        writeJsonKey("log", out, first);
        out += '[';
        for (size_t i = 0; i < page.log->size(); ++i) {
            if (i) out += ',';
            writeLogEvent(*(*page.log)[i], out);
        }
        out += ']';
    }
    writeExtra(page.extra, out, first, "background");
    out += '}';
}

void writePages(const PageList& pages, std::string& out) {
    out += '[';
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i) out += ',';
        writePage(*pages[i], out);
    }
    out += ']';
}

}  // namespace

// `t`, `add` and `del` are written without asking hasKey, because readEvent puts an event with a
// misfit among them in `raw`, not in `extra`.
void writeLogEvent(const InkLogEvent& ev, std::string& out) {
    if (ev.raw) {
        writeJson(*ev.raw, out);
        return;
    }
    out += '{';
    bool first = true;
    writeJsonKey("t", out, first);
    writeJsonNumber(ev.t, out);
    writeJsonKey("add", out, first);
    writeItems(ev.add, out);
    writeJsonKey("del", out, first);
    out += '[';
    for (size_t i = 0; i < ev.del.size(); ++i) {
        if (i) out += ',';
        writeJsonString(ev.del[i], out);
    }
    out += ']';
    writeExtra(ev.extra, out, first);
    out += '}';
}

void writeJsonPoint(const Point& p, std::string& out) {
    out += '[';
    writeJsonNumber(p[0], out);
    out += ',';
    writeJsonNumber(p[1], out);
    out += ']';
}

// Optional fields are written when set; one whose stored value did not fit is empty and comes out
// through writeExtra instead. `id` and `kind` are not optional, so they need hasKey.
void writeItem(const Item& item, std::string& out) {
    if (item.raw) {
        writeJson(*item.raw, out);
        return;
    }
    out += '{';
    bool first = true;
    if (!hasKey(item.extra, "id")) { writeJsonKey("id", out, first); writeJsonString(item.id, out); }
    if (!hasKey(item.extra, "kind")) { writeJsonKey("kind", out, first); writeJsonString(item.kind == ItemKind::unknown ? std::string_view(item.unknownKind) : kindName(item.kind), out); }
    if (item.color) { writeJsonKey("color", out, first); writeJsonString(*item.color, out); }
    if (item.size) { writeJsonKey("size", out, first); writeJsonNumber(*item.size, out); }
    if (item.pen) { writeJsonKey("pen", out, first); out += *item.pen ? "true" : "false"; }
    if (item.points) {
        writeJsonKey("points", out, first);
        out += '[';
        bool firstPoint = true;
        for (const Sample& s : *item.points) {
            if (!firstPoint) out += ',';
            firstPoint = false;
            out += '[';
            writeJsonNumber(s.x, out);
            out += ',';
            writeJsonNumber(s.y, out);
            // Samples read as pairs go back as pairs: {1, 2, 0.5} becomes [1, 2], without the
            // filled-in pressure.
            if (!item.pointPairs) {
                out += ',';
                writeJsonNumber(s.pressure, out);
            }
            out += ']';
        }
        out += ']';
    }
    // The table holds pointers to the optionals, so `*value` asks whether the field is set and
    // `**value` is the number. Its order is the order in the text.
    const std::pair<const char*, const std::optional<double>*> numbers[] = {{"x", &item.x}, {"y", &item.y}, {"w", &item.w}, {"h", &item.h}};
    for (const auto& [name, value] : numbers)
        if (*value) { writeJsonKey(name, out, first); writeJsonNumber(**value, out); }
    if (item.src) { writeJsonKey("src", out, first); writeJsonString(*item.src, out); }
    const std::pair<const char*, const std::optional<Point>*> points[] = {{"v", &item.v}, {"a", &item.a}, {"b", &item.b}};
    for (const auto& [name, value] : points)
        if (*value) { writeJsonKey(name, out, first); writeJsonPoint(**value, out); }
    if (item.pts) {
        writeJsonKey("pts", out, first);
        out += '[';
        for (size_t i = 0; i < item.pts->size(); ++i) {
            if (i) out += ',';
            writeJsonPoint((*item.pts)[i], out);
        }
        out += ']';
    }
    writeExtra(item.extra, out, first);
    out += '}';
}

bool isAcceptableStoredElement(element root) {
    if (!root.is_object()) return false;
    auto obj = objectOf(root);
    const auto version = lastField(obj, "version");
    if (!version || !isNumber(*version) || number(*version) != 1) return false;
    const auto pages = lastField(obj, "pages");
    return pages && pages->is_array() && arrayOf(*pages).size() > 0;
}

// Returns null for text that is empty, unparsable or not acceptable. Misfits deeper down do not
// refuse the document; the readers keep them aside.
static DocumentPtr acceptStoredText(std::string_view text, bool copy) {
    if (text.empty()) return nullptr;
    simdjson::dom::parser parser;
    element root;
    if (parseText(parser, text, root, copy)) return nullptr;
    if (!isAcceptableStoredElement(root)) return nullptr;
    auto obj = objectOf(root);

    auto doc = std::make_shared<BoardDocument>();
    // Held in locals because `current` may come before `pages` in the text, and the clamp needs
    // the final page count.
    double current = 0;
    bool currentNumeric = false;
    forEachLastField(obj, [&](std::string_view k, element v) {
        if (k == "version") return;
        // No type check here: isAcceptableStoredElement has already made sure this is an array.
        if (k == "pages") {
            doc->pages = readPages(v);
            return;
        }
        if (k == "current") {
            currentNumeric = isNumber(v);
            // A `current` that is not a number is not kept aside; it falls back to page 0, and the
            // writer puts a number there.
            if (currentNumeric) current = number(v);
            return;
        }
        bool ok = false;
        if (k == "theme") ok = readKnown(v, parseTheme, doc->theme);
        else if (k == "board") { ok = v.is_object(); if (ok) doc->board = readLink(v); }
        else if (k == "setupSkipped") { ok = v.is_bool(); if (ok) doc->setupSkipped = v.get_bool().value_unsafe(); }
        else if (k == "measure") { ok = v.is_object(); if (ok) doc->measure = readMeasure(v); }
        else if (k == "deleted") { ok = v.is_array(); if (ok) doc->deleted = readPages(v); }
        if (!ok) doc->extra.emplace_back(std::string(k), jsonFromElement(v));
    });
    doc->current = clampCurrent(current, currentNumeric, doc->pages.size());
    return doc;
}

// A view promises nothing about the memory after its end, and the parser reads in wide steps past
// the last byte, so a padded copy is asked for.
DocumentPtr acceptStoredDocument(std::string_view text) { return acceptStoredText(text, true); }

DocumentPtr acceptStoredPaddedDocument(const std::string& text) {
    // Spare capacity at the end of the string can serve as the padding, which saves copying a
    // large text; with too little of it, the text is copied.
    return acceptStoredText(text, text.capacity() - text.size() < jsonPadding);
}

std::string writeDocument(const BoardDocument& doc) {
    std::string out;
    // A rough size to avoid repeated regrowth: an item with 100 samples adds 96 + 2400 bytes. Too
    // low a guess costs time, not correctness.
    size_t estimate = 256;
    for (const auto& page : doc.pages)
        for (const auto& item : *page->items)
            estimate += 96 + (item->points ? item->points->size() * 24 : 0);
    out.reserve(estimate);
    out += '{';
    bool first = true;
    writeJsonKey("version", out, first);
    // The reader accepts no version but 1, so this must change together with
    // isAcceptableStoredElement.
    out += '1';
    writeKnownOrAside(doc.extra, "theme", themeName(doc.theme), out, first);
    writeJsonKey("current", out, first);
    writeJsonNumber(doc.current, out);
    writeJsonKey("pages", out, first);
    writePages(doc.pages, out);
    if (doc.board) {
        const BoardLink& link = *doc.board;
        writeJsonKey("board", out, first);
        out += '{';
        // A nested object needs its own first-key flag; sharing the outer one would mix up the
        // commas of the two.
        bool f = true;
        if (link.key) { writeJsonKey("key", out, f); writeJsonString(*link.key, out); }
        if (link.classId) { writeJsonKey("classId", out, f); writeJson(*link.classId, out); }
        if (link.label) { writeJsonKey("label", out, f); writeJsonString(*link.label, out); }
        if (link.schoolName) { writeJsonKey("schoolName", out, f); writeJsonString(*link.schoolName, out); }
        writeExtra(link.extra, out, f);
        out += '}';
    }
    if (doc.setupSkipped) { writeJsonKey("setupSkipped", out, first); out += *doc.setupSkipped ? "true" : "false"; }
    if (doc.measure) {
        writeJsonKey("measure", out, first);
        out += '{';
        bool f = true;
        if (!hasKey(doc.measure->extra, "show")) { writeJsonKey("show", out, f); out += doc.measure->show ? "true" : "false"; }
        if (!hasKey(doc.measure->extra, "unit")) { writeJsonKey("unit", out, f); writeJsonString(doc.measure->unit, out); }
        writeExtra(doc.measure->extra, out, f);
        out += '}';
    }
    if (doc.deleted) {
        writeJsonKey("deleted", out, first);
        writePages(*doc.deleted, out);
    }
    // `theme` is left out here because writeKnownOrAside has already written it, from `extra` or
    // from the field.
    writeExtra(doc.extra, out, first, "theme");
    out += '}';
    return out;
}

}  // namespace quorvel
