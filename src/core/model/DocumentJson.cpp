// Reading a stored document text into the model, and writing the model back as compact JSON.
#include "core/base/JsonSimd.h"
#include "core/model/Document.h"
#include "core/model/StoredDocumentCheck.h"

#include <cmath>
#include <unordered_map>
#include <vector>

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
        if (item->kind == ItemKind::unknown) item->unknownKind = std::string(text);
    }
    forEachLastField(obj, [&](std::string_view key, element v) {
        bool ok = false;
        if (key == "id") ok = readString(v, item->id);
        else if (key == "kind") ok = v.is_string();
        else if (key == "color") ok = readString(v, item->color);
        else if (key == "src") ok = readString(v, item->src);
        else if (key == "text") ok = readString(v, item->text);
        else if (key == "pen") { ok = v.is_bool(); if (ok) item->pen = v.get_bool().value_unsafe(); }
        else if (key == "points") ok = readSamples(v, *item);
        else if (key == "pts") { auto p = readPointList(v); ok = p.has_value(); if (ok) item->pts = std::move(p); }
        else if (key == "v" || key == "a" || key == "b") {
            auto p = readPoint(v);
            ok = p.has_value();
            if (ok) (key == "v" ? item->v : key == "a" ? item->a : item->b) = p;
        } else if (key == "size" || key == "x" || key == "y" || key == "w" || key == "h") {
            ok = isNumber(v);
            if (ok) {
                auto& target = key == "size" ? item->size : key == "x" ? item->x : key == "y" ? item->y : key == "w" ? item->w : item->h;
                target = number(v);
            }
        }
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

/// One field of a stored note read into `page`; `items` and `log` arrive already read when
/// they are arrays.
void readPageField(Page& page, std::string_view key, const element* v, ItemListPtr items, std::optional<InkLog> log) {
    bool ok = false;
    if (key == "items" && items) { ok = true; page.items = std::move(items); }
    else if (key == "log" && log) { ok = true; page.log = std::move(log); }
    else if (key == "id") ok = readString(*v, page.id);
    else if (key == "background") {
        ok = readKnown(*v, parseBackground, page.background);
        // Another version's pattern is kept aside and shown ruled.
        if (!ok) page.background = Background::lines;
    }
    if (!ok) page.extra.emplace_back(std::string(key), jsonFromElement(*v));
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
            if (!item.pointPairs) {
                out += ',';
                writeJsonNumber(s.pressure, out);
            }
            out += ']';
        }
        out += ']';
    }
    const std::pair<const char*, const std::optional<double>*> numbers[] = {{"x", &item.x}, {"y", &item.y}, {"w", &item.w}, {"h", &item.h}};
    for (const auto& [name, value] : numbers)
        if (*value) { writeJsonKey(name, out, first); writeJsonNumber(**value, out); }
    if (item.src) { writeJsonKey("src", out, first); writeJsonString(*item.src, out); }
    if (item.text) { writeJsonKey("text", out, first); writeJsonString(*item.text, out); }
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

// Reading a whole text ------------------------------------------------------
//
// The text is walked with simdjson's on-demand parser, whose index of the text is a small
// multiple of it (a DOM of a stroke document is eight times its size). Only the note lists,
// their items and their logs are walked that way; every other value, and each item and log
// event, is read by the DOM readers above from a DOM of that value alone, which also checks
// that it is JSON throughout. Values of keys given twice are read as well, so that a text that
// is not JSON somewhere is refused as a whole, and only the last one counts.

namespace {

namespace od = simdjson::ondemand;

/// A DOM of one value of the text, made where the value stands (the text's padding lies behind it).
class ValueReader {
public:
    [[nodiscard]] bool read(std::string_view json) { return !parseText(parser_, json, root_, false); }
    [[nodiscard]] element root() const { return root_; }

private:
    simdjson::dom::parser parser_;
    element root_;
};

/// The text of the value `v` stands on, which it leaves behind.
bool valueText(od::value v, std::string_view& out) {
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type == od::json_type::array) {
        od::array a;
        return !v.get_array().get(a) && !a.raw_json().get(out);
    }
    if (type == od::json_type::object) {
        od::object o;
        return !v.get_object().get(o) && !o.raw_json().get(out);
    }
    out = v.raw_json_token();
    // A string left unread would be skipped as if it were a key when a colon follows it.
    std::string_view unused;
    return type != od::json_type::string || !v.get_string().get(unused);
}

bool isArray(od::value v) {
    od::json_type type;
    return !v.type().get(type) && type == od::json_type::array;
}

/// Calls `each(value)` for every element of the array `v` stands on, until it answers false.
template <class Each>
bool forEachElement(od::value v, Each&& each) {
    od::array a;
    if (v.get_array().get(a)) return false;
    for (auto child : a) {
        od::value c;
        if (child.get(c) || !each(c)) return false;
    }
    return true;
}

/// A field as found: its key, and its value as text unless it was read in place.
struct Field {
    std::string_view key;
    std::string_view text;
    bool readInPlace = false;
};

/// Walks the object `v` stands on. `inPlace(key, value, field)` may read a value where it stands
/// (answering whether that went well, false when it left it); every other value is kept as text
/// after a check that it is JSON. The fields come back in order.
template <class InPlace>
bool collectFields(od::value v, ValueReader& reader, std::vector<Field>& fields, InPlace&& inPlace) {
    od::object obj;
    if (v.get_object().get(obj)) return false;
    for (auto f : obj) {
        od::field field;
        Field kept;
        if (std::move(f).get(field) || field.unescaped_key().get(kept.key)) return false;
        od::value value = field.value();
        const size_t index = fields.size();
        bool handled = false;
        if (!inPlace(kept.key, value, index, handled)) return false;
        if (handled) {
            kept.readInPlace = true;
        } else if (!valueText(value, kept.text) || !reader.read(kept.text)) {
            return false;
        }
        fields.push_back(kept);
    }
    return true;
}

/// Whether each field is the last of its key: a hostile object with thousands of keys must not cost n².
std::vector<bool> lastOfTheirKeys(const std::vector<Field>& fields) {
    std::vector<bool> last(fields.size(), true);
    if (fields.size() <= 16) {
        for (size_t i = 0; i < fields.size(); ++i)
            for (size_t j = i + 1; j < fields.size() && last[i]; ++j) last[i] = fields[j].key != fields[i].key;
        return last;
    }
    std::unordered_map<std::string_view, size_t> lastIndex;
    lastIndex.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) lastIndex[fields[i].key] = i;
    for (size_t i = 0; i < fields.size(); ++i) last[i] = lastIndex[fields[i].key] == i;
    return last;
}

bool readItemsInPlace(od::value v, ValueReader& reader, ItemList& out) {
    return forEachElement(v, [&](od::value item) {
        std::string_view text;
        if (!valueText(item, text) || !reader.read(text)) return false;
        out.push_back(readItem(reader.root()));
        return true;
    });
}

bool readLogInPlace(od::value v, ValueReader& reader, InkLog& out) {
    return forEachElement(v, [&](od::value event) {
        std::string_view text;
        if (!valueText(event, text) || !reader.read(text)) return false;
        out.push_back(readEvent(reader.root()));
        return true;
    });
}

bool readPageInPlace(od::value v, ValueReader& reader, PagePtr& out) {
    auto page = std::make_shared<Page>();
    od::json_type type;
    if (v.type().get(type)) return false;
    if (type != od::json_type::object) {
        std::string_view text;
        if (!valueText(v, text) || !reader.read(text)) return false;
        page->raw = jsonFromElement(reader.root());
        out = std::move(page);
        return true;
    }
    std::vector<Field> fields;
    std::vector<ItemListPtr> items;
    std::vector<std::optional<InkLog>> logs;
    const bool read = collectFields(v, reader, fields, [&](std::string_view key, od::value value, size_t index, bool& handled) {
        if ((key != "items" && key != "log") || !isArray(value)) return true;
        items.resize(index + 1);
        logs.resize(index + 1);
        handled = true;
        if (key == "items") {
            auto list = std::make_shared<ItemList>();
            items[index] = list;
            return readItemsInPlace(value, reader, *list);
        }
        logs[index].emplace();
        return readLogInPlace(value, reader, *logs[index]);
    });
    if (!read) return false;
    const std::vector<bool> last = lastOfTheirKeys(fields);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!last[i]) continue;
        if (fields[i].readInPlace) {
            readPageField(*page, fields[i].key, nullptr, std::move(items[i]), std::move(logs[i]));
            continue;
        }
        if (!reader.read(fields[i].text)) return false;
        const element value = reader.root();
        readPageField(*page, fields[i].key, &value, nullptr, std::nullopt);
    }
    out = std::move(page);
    return true;
}

bool readPagesInPlace(od::value v, ValueReader& reader, PageList& out) {
    return forEachElement(v, [&](od::value page) {
        out.emplace_back();
        return readPageInPlace(page, reader, out.back());
    });
}

DocumentPtr acceptStoredText(simdjson::padded_string_view text) {
    od::parser parser;
    od::document document;
    if (parser.iterate(text).get(document)) return nullptr;
    od::value root;
    if (document.get_value().get(root)) return nullptr;
    ValueReader reader;
    std::vector<Field> fields;
    std::vector<std::optional<PageList>> pageLists;
    const bool read = collectFields(root, reader, fields, [&](std::string_view key, od::value value, size_t index, bool& handled) {
        if ((key != "pages" && key != "deleted") || !isArray(value)) return true;
        pageLists.resize(index + 1);
        handled = true;
        return readPagesInPlace(value, reader, pageLists[index].emplace());
    });
    // Nothing may follow the document.
    const char* after = nullptr;
    if (!read || !document.current_location().get(after)) return nullptr;

    const std::vector<bool> last = lastOfTheirKeys(fields);
    auto doc = std::make_shared<BoardDocument>();
    double current = 0;
    bool currentNumeric = false, version = false, pages = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!last[i]) continue;
        const std::string_view k = fields[i].key;
        if (fields[i].readInPlace) {
            PageList& list = *pageLists[i];
            if (k == "pages") {
                pages = !list.empty();
                doc->pages = std::move(list);
            } else {
                doc->deleted = std::move(list);
            }
            continue;
        }
        if (!reader.read(fields[i].text)) return nullptr;
        const element v = reader.root();
        if (k == "version") {
            version = isNumber(v) && number(v) == 1;
            continue;
        }
        if (k == "current") {
            currentNumeric = isNumber(v);
            if (currentNumeric) current = number(v);
            continue;
        }
        bool ok = false;
        if (k == "theme") ok = readKnown(v, parseTheme, doc->theme);
        else if (k == "board") { ok = v.is_object(); if (ok) doc->board = readLink(v); }
        else if (k == "setupSkipped") { ok = v.is_bool(); if (ok) doc->setupSkipped = v.get_bool().value_unsafe(); }
        else if (k == "measure") { ok = v.is_object(); if (ok) doc->measure = readMeasure(v); }
        if (!ok) doc->extra.emplace_back(std::string(k), jsonFromElement(v));
    }
    if (!version || !pages) return nullptr;
    doc->current = clampCurrent(current, currentNumeric, doc->pages.size());
    return doc;
}

}  // namespace

DocumentPtr acceptStoredDocument(std::string_view text) {
    if (text.empty()) return nullptr;
    const simdjson::padded_string copy(text);
    return acceptStoredText(copy);
}

DocumentPtr acceptStoredPaddedDocument(const std::string& text) {
    if (text.empty()) return nullptr;
    if (text.capacity() - text.size() < jsonPadding) return acceptStoredDocument(text);
    return acceptStoredText(simdjson::padded_string_view(text.data(), text.size(), text.capacity()));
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
