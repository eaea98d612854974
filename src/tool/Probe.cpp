// quorvel-tool probe: runs one geometry function on a JSON object from standard input.
#include "tool/Commands.h"

#include "core/base/Json.h"
#include "core/model/Document.h"
#include "core/geom/Measurements.h"
#include "core/geom/ShapeCatalogue.h"
#include "core/geom/ShapeConstraint.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ShapeIcons.h"
#include "core/geom/ShapeRecognition.h"
#include "core/geom/StrokeOutline.h"

#include <cmath>
#include <cstdio>
#include <expected>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace quorvel::tool {

namespace {

// Runs a single geometry function, chosen by name, on a JSON object from standard input and prints
// its result as JSON. runProbe finds the name in kProbes, parses the input and calls the probe,
// which first refuses unknown keys, then reads its fields through the small typed readers, calls
// the geometry code and builds the answer as text. Failures travel as messages in Result: each
// step returns the first one it meets, and runProbe prints it and answers 2. Nothing reaches
// standard output until a probe has succeeded.
template <class T>
using Result = std::expected<T, std::string>;

// Kept by hand beside the code: a new probe or key must be added here as well as in kProbes or in
// the onlyKeys list of its probe.
constexpr const char* kProbeUsage =
    "usage: quorvel-tool probe NAME < input.json\n"
    "  outline    {\"points\":[[x,y,p]…],\"options\":{size,thinning,smoothing,streamline,simulatePressure,last,start,end}}\n"
    "  shape      {\"kind\":K,\"a\":[x,y],\"b\":[x,y],\"size\":S,\"spacing\":40}\n"
    "  icon       {\"kind\":K}\n"
    "  constrain  {\"kind\":K,\"a\":[x,y],\"p\":[x,y]}\n"
    "  recognize  {\"points\":[[x,y,p]…],\"base\":{\"id\":…,\"color\":…,\"size\":…}}\n"
    "  format     {\"length\":L,\"unit\":U}\n"
    "  snapAngle  {\"v\":[x,y],\"a\":[x,y],\"p\":[x,y]}\n";

// Typos in a key would otherwise be silently ignored and give a plausible but wrong answer.
Result<void> onlyKeys(const Json& object, std::string_view where, std::initializer_list<std::string_view> allowed) {
    // Only the names at this level are compared; nested objects such as "options", "start" and
    // "base" get their own call. asObject needs an object, so callers check the type first.
    for (const auto& [key, value] : object.asObject()) {
        bool known = false;
        for (std::string_view k : allowed) known = known || k == key;
        if (!known) return std::unexpected("unknown key \"" + key + "\" in " + std::string(where));
    }
    return {};
}

// The answer points into `object` and is valid only as long as that object lives and is unchanged.
// A key holding null counts as present here and is left to the type check of the caller.
Result<const Json*> field(const Json& object, std::string_view key) {
    const Json* value = object.find(key);
    if (!value) return std::unexpected("missing \"" + std::string(key) + "\"");
    return value;
}

// `key` serves only the message, so the same check works for a value already found, as in
// strokeOptions, and for one looked up by numberField.
Result<double> number(const Json& value, std::string_view key) {
    if (!value.isNumber()) return std::unexpected("\"" + std::string(key) + "\" must be a number");
    return value.asNumber();
}

Result<double> numberField(const Json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value) return std::unexpected(value.error());
    return number(**value, key);
}

// Exactly two numbers are taken. The size is tested before the elements are read, so [1] or []
// gives the message and never an index past the end.
Result<Point> point(const Json& value, std::string_view key) {
    if (!value.isArray() || value.asArray().size() != 2 || !value.asArray()[0].isNumber() || !value.asArray()[1].isNumber())
        return std::unexpected("\"" + std::string(key) + "\" must be a point [x, y]");
    return Point{value.asArray()[0].asNumber(), value.asArray()[1].asNumber()};
}

Result<Point> pointField(const Json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value) return std::unexpected(value.error());
    return point(**value, key);
}

Result<std::string> textField(const Json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->isString()) return std::unexpected("\"" + std::string(key) + "\" must be a text");
    return (*value)->asString();
}

// A missing or non-text kind passes through with the message of textField; a text is then checked
// against the known kinds, so the geometry functions get only kinds that isShapeKind accepts.
Result<std::string> shapeKindField(const Json& object) {
    auto kind = textField(object, "kind");
    if (kind && !isShapeKind(*kind)) return std::unexpected("unknown shape kind \"" + *kind + "\"");
    return kind;
}

// Points are [x, y] or [x, y, pressure]; a missing or null pressure counts as missing.
Result<std::vector<Sample>> samplesField(const Json& object) {
    auto value = field(object, "points");
    if (!value) return std::unexpected(value.error());
    if (!(*value)->isArray()) return std::unexpected("\"points\" must be a list of [x, y, pressure]");
    std::vector<Sample> samples;
    for (const Json& p : (*value)->asArray()) {
        // The order matters: the type comes first, then the length, then the elements, and the
        // third is looked at only when there are three.
        const bool ok = p.isArray() && (p.asArray().size() == 2 || p.asArray().size() == 3) && p.asArray()[0].isNumber() &&
                        p.asArray()[1].isNumber() && (p.asArray().size() == 2 || p.asArray()[2].isNumber() || p.asArray()[2].isNull());
        if (!ok) return std::unexpected("each point must be [x, y] or [x, y, pressure], got " + toJsonText(p));
        const JsonArray& a = p.asArray();
        // NAN marks a missing pressure, since 0 is a value a point can really carry: [1,2] and
        // [1,2,null] both give NAN, [1,2,0] gives 0.
        samples.push_back({a[0].asNumber(), a[1].asNumber(), a.size() == 3 && a[2].isNumber() ? a[2].asNumber() : NAN});
    }
    return samples;
}

// The fallback stands in only for an absent key. A key that is there with another type, null
// included, is an error.
Result<bool> boolField(const Json& object, std::string_view key, bool fallback) {
    const Json* value = object.find(key);
    if (!value) return fallback;
    if (!value->isBool()) return std::unexpected("\"" + std::string(key) + "\" must be true or false");
    return value->asBool();
}

// Reads one end of a stroke. An absent "cap" means true; an absent "taper" leaves what
// StrokeEndOptions starts with.
Result<StrokeEndOptions> endOptions(const Json& value, std::string_view key) {
    if (!value.isObject()) return std::unexpected("\"" + std::string(key) + "\" must be an object {cap, taper}");
    if (auto ok = onlyKeys(value, key, {"cap", "taper"}); !ok) return std::unexpected(ok.error());
    StrokeEndOptions end;
    auto cap = boolField(value, "cap", true);
    if (!cap) return std::unexpected(cap.error());
    end.cap = *cap;
    if (const Json* taper = value.find("taper")) {
        // Taper holds either a switch or a length, and the JSON type decides which: true is stored
        // as a bool, 12 as a number. The two are not converted into each other.
        if (taper->isBool()) end.taper = taper->asBool();
        else if (taper->isNumber()) end.taper = taper->asNumber();
        else return std::unexpected("\"taper\" must be true, false or a length");
    }
    return end;
}

// Starts from the defaults of StrokeOptions and overwrites just the keys given, so input without
// "options" runs the outline with the defaults untouched.
Result<StrokeOptions> strokeOptions(const Json& input) {
    StrokeOptions options;
    const Json* value = input.find("options");
    if (!value) return options;
    if (!value->isObject()) return std::unexpected("\"options\" must be an object");
    if (auto ok = onlyKeys(*value, "options",
                           {"size", "thinning", "smoothing", "streamline", "simulatePressure", "last", "start", "end"});
        !ok)
        return std::unexpected(ok.error());
    // Pairs each key with the address of its member, so one loop body serves four fields. The
    // first pair spells out its type because the list's element type is deduced from it. The
    // pointers lead into the local `options`, which outlives the loop.
    for (auto [key, target] : {std::pair<const char*, double*>{"size", &options.size}, {"thinning", &options.thinning},
                               {"smoothing", &options.smoothing}, {"streamline", &options.streamline}}) {
        if (const Json* v = value->find(key)) {
            auto n = number(*v, key);
            if (!n) return std::unexpected(n.error());
            *target = *n;
        }
    }
    // The current member value is the fallback, so an absent key writes back what was there.
    auto simulate = boolField(*value, "simulatePressure", options.simulatePressure);
    if (!simulate) return std::unexpected(simulate.error());
    options.simulatePressure = *simulate;
    auto last = boolField(*value, "last", options.last);
    if (!last) return std::unexpected(last.error());
    options.last = *last;
    // Same scheme for the two ends. An end that is given replaces the whole StrokeEndOptions, so
    // {"taper":5} also sets its cap to true.
    for (auto [key, target] : {std::pair<const char*, StrokeEndOptions*>{"start", &options.start}, {"end", &options.end}}) {
        if (const Json* v = value->find(key)) {
            auto end = endOptions(*v, key);
            if (!end) return std::unexpected(end.error());
            *target = *end;
        }
    }
    return options;
}

// Runs the outline in its two stages, samples first and then the outline built from them, both
// with the same options. The sample count goes into the answer beside the outline's points, so a
// difference can be placed in one stage or the other.
Result<std::string> probeOutline(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"points", "options"}); !ok) return std::unexpected(ok.error());
    auto points = samplesField(input);
    if (!points) return std::unexpected(points.error());
    auto options = strokeOptions(input);
    if (!options) return std::unexpected(options.error());
    const std::vector<StrokeSample> samples = strokeSamples(*points, *options);
    const std::vector<Point> outline = outlineFromSamples(samples, *options);
    std::string out = "{\"samples\":" + std::to_string(samples.size()) + ",\"outline\":[";
    for (size_t i = 0; i < outline.size(); ++i) {
        if (i) out += ',';
        writeJsonPoint(outline[i], out);
    }
    out += "]}";
    return out;
}

Result<std::string> probeShape(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"kind", "a", "b", "size", "spacing"}); !ok) return std::unexpected(ok.error());
    auto kind = shapeKindField(input);
    if (!kind) return std::unexpected(kind.error());
    auto a = pointField(input, "a");
    if (!a) return std::unexpected(a.error());
    auto b = pointField(input, "b");
    if (!b) return std::unexpected(b.error());
    auto size = numberField(input, "size");
    if (!size) return std::unexpected(size.error());
    double spacing = 40;
    if (input.find("spacing")) {
        auto s = numberField(input, "spacing");
        if (!s) return std::unexpected(s.error());
        spacing = *s;
    }
    const ShapeGeometry g = shapeGeometry(parseItemKind(*kind), *a, *b, *size, spacing);
    std::string out = "{\"paths\":[";
    for (size_t i = 0; i < g.paths.size(); ++i) {
        if (i) out += ',';
        out += "{\"pts\":[";
        for (size_t j = 0; j < g.paths[i].pts.size(); ++j) {
            if (j) out += ',';
            writeJsonPoint(g.paths[i].pts[j], out);
        }
        out += std::string("],\"closed\":") + (g.paths[i].closed ? "true" : "false") +
               ",\"dashed\":" + (g.paths[i].dashed ? "true" : "false") + "}";
    }
    out += "],\"arcs\":[";
    for (size_t i = 0; i < g.arcs.size(); ++i) {
        const GeometryArc& arc = g.arcs[i];
        if (i) out += ',';
        out += '{';
        bool first = true;
        for (auto [key, v] : {std::pair<const char*, double>{"cx", arc.cx}, {"cy", arc.cy}, {"rx", arc.rx}, {"ry", arc.ry},
                              {"start", arc.start}, {"end", arc.end}}) {
            writeJsonKey(key, out, first);
            writeJsonNumber(v, out);
        }
        writeJsonKey("dashed", out, first);
        out += arc.dashed ? "true" : "false";
        out += '}';
    }
    out += "],\"texts\":[";
    for (size_t i = 0; i < g.texts.size(); ++i) {
        const GeometryText& t = g.texts[i];
        if (i) out += ',';
        out += "{\"x\":";
        writeJsonNumber(t.x, out);
        out += ",\"y\":";
        writeJsonNumber(t.y, out);
        out += ",\"text\":";
        writeJsonString(t.text, out);
        out += ",\"align\":";
        writeJsonString(textAlignName(t.align), out);
        out += '}';
    }
    out += "]}";
    return out;
}

// Answers a bare array, one object per icon path, in the order shapeIconPaths gives them.
Result<std::string> probeIcon(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"kind"}); !ok) return std::unexpected(ok.error());
    auto kind = shapeKindField(input);
    if (!kind) return std::unexpected(kind.error());
    std::string out = "[";
    bool firstPath = true;
    for (const IconPath& path : shapeIconPaths(*kind)) {
        if (!firstPath) out += ',';
        firstPath = false;
        out += "{\"d\":";
        writeJsonString(path.d, out);
        out += std::string(",\"dashed\":") + (path.dashed ? "true" : "false") + "}";
    }
    out += ']';
    return out;
}

Result<std::string> probeConstrain(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"kind", "a", "p"}); !ok) return std::unexpected(ok.error());
    auto kind = shapeKindField(input);
    if (!kind) return std::unexpected(kind.error());
    auto a = pointField(input, "a");
    if (!a) return std::unexpected(a.error());
    auto p = pointField(input, "p");
    if (!p) return std::unexpected(p.error());
    std::string out;
    writeJsonPoint(constrainShapeEnd(parseItemKind(*kind), *a, *p), out);
    return out;
}

// Takes the same points as probeOutline plus a base item, which recognizeShape receives with the
// drawn points. Of the base only "id" is required; colour and size keep the defaults of Item when
// absent.
Result<std::string> probeRecognize(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"points", "base"}); !ok) return std::unexpected(ok.error());
    auto points = samplesField(input);
    if (!points) return std::unexpected(points.error());
    auto baseValue = field(input, "base");
    if (!baseValue) return std::unexpected(baseValue.error());
    const Json& b = **baseValue;
    // Must come before onlyKeys and the field readers, which treat the value as an object.
    if (!b.isObject()) return std::unexpected("\"base\" must be an object {id, color, size}");
    if (auto ok = onlyKeys(b, "base", {"id", "color", "size"}); !ok) return std::unexpected(ok.error());
    Item base;
    auto id = textField(b, "id");
    if (!id) return std::unexpected(id.error());
    base.id = *id;
    if (b.find("color")) {
        auto color = textField(b, "color");
        if (!color) return std::unexpected(color.error());
        base.color = *color;
    }
    if (b.find("size")) {
        auto size = numberField(b, "size");
        if (!size) return std::unexpected(size.error());
        base.size = *size;
    }
    const std::optional<Item> shape = recognizeShape(*points, base);
    // Finding no shape is a valid result: it prints null with status 0, unlike wrong input, which
    // gives a message and status 2.
    if (!shape) return std::string("null");
    std::string out;
    writeItem(*shape, out);
    return out;
}

// The unit is checked only for being a text; what an unknown one gives is up to formatLength.
Result<std::string> probeFormat(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"length", "unit"}); !ok) return std::unexpected(ok.error());
    auto length = numberField(input, "length");
    if (!length) return std::unexpected(length.error());
    auto unit = textField(input, "unit");
    if (!unit) return std::unexpected(unit.error());
    std::string out;
    writeJsonString(formatLength(*length, *unit), out);
    return out;
}

// `v`, `a` and `p` are handed on in that order. All three are points of the same type, so the
// compiler would not notice a swap.
Result<std::string> probeSnapAngle(const Json& input) {
    if (auto ok = onlyKeys(input, "the input", {"v", "a", "p"}); !ok) return std::unexpected(ok.error());
    auto v = pointField(input, "v");
    if (!v) return std::unexpected(v.error());
    auto a = pointField(input, "a");
    if (!a) return std::unexpected(a.error());
    auto p = pointField(input, "p");
    if (!p) return std::unexpected(p.error());
    std::string out;
    writeJsonPoint(snapAngleArm(*v, *a, *p), out);
    return out;
}

// The probes share one signature and capture nothing, so a plain function pointer is enough and
// the table can be constexpr.
struct ProbeEntry {
    std::string_view name;
    Result<std::string> (*run)(const Json&);
};

// The names must be unique: the search in runProbe does not stop at a match, so of two equal names
// the later would win.
constexpr ProbeEntry kProbes[] = {
    {"outline", probeOutline}, {"shape", probeShape},   {"icon", probeIcon},           {"constrain", probeConstrain},
    {"recognize", probeRecognize}, {"format", probeFormat}, {"snapAngle", probeSnapAngle},
};

// Returns the status so that callers can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "quorvel-tool probe: %s\n", message.c_str());
    return 2;
}

}  // namespace

// Expects exactly the program name, the subcommand and the probe name; the data itself comes from
// standard input.
int runProbe(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kProbeUsage, stderr);
        return 2;
    }
    const std::string_view name = argv[2];
    const ProbeEntry* probe = nullptr;
    for (const ProbeEntry& entry : kProbes)
        if (entry.name == name) probe = &entry;
    // Checked before standard input is read, so a mistyped name is reported at once and does not
    // wait for input to end.
    if (!probe) {
        std::fprintf(stderr, "quorvel-tool probe: unknown probe \"%s\"\n", argv[2]);
        std::fputs(kProbeUsage, stderr);
        return 2;
    }
    // Iterates over the stream buffer, which keeps whitespace and line breaks; an istream_iterator
    // would skip them, even inside JSON texts.
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto input = parseJson(text);
    if (!input) return fail("the input is not JSON: " + input.error());
    // The probes call find and asObject on the input without checking its type, so they rely on
    // this test.
    if (!input->isObject()) return fail("the input must be one JSON object");
    const Result<std::string> answer = probe->run(*input);
    if (!answer) return fail(answer.error());
    // Written by length, so the answer needs no formatting and goes out whole; the newline is
    // added apart.
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

}  // namespace quorvel::tool
