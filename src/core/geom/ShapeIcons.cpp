// Icons: drawing lists in a 24-unit box written as path texts.
#include "core/geom/ShapeIcons.h"

#include "core/geom/Rounding.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ShapeKindTable.h"

namespace quorvel {

namespace {

// Turns a shape kind into icon artwork. The kind's table row picks two corners inside the 24-unit
// box, the shared geometry builder draws between them, and each path or arc becomes one path text.
// The SVG writer wraps those texts in a document with colour, size and stroke style; an unknown
// kind still gives a complete document, with no paths in it.
std::string pathText(const std::vector<Point>& pts, bool closed) {
    std::string d;
    d.reserve(pts.size() * 12 + 2);
    for (size_t i = 0; i < pts.size(); ++i) {
        d += i == 0 ? 'M' : 'L';
        d += formatFixed(pts[i][0], 2);
        d += ' ';
        d += formatFixed(pts[i][1], 2);
    }
    if (closed) d += 'Z';
    return d;
}

}  // namespace

std::vector<IconPath> shapeIconPaths(std::string_view name) {
    std::vector<IconPath> icon;
    const ItemKind kind = parseItemKind(name);
    const shapes::ShapeKindRow* row = shapes::findShapeKind(kind);
    if (!row) return icon;
    Point a{3, 4}, b{21, 20};
    if (row->sets & shapes::lineKind) {
        a = {4, 20};  // a rising diagonal
        b = {20, 4};
    } else if (row->sets & shapes::equalSideKind) {
        a = {4, 4};
        b = {20, 20};
    }
    const ShapeGeometry g = shapeGeometry(kind, a, b, 1.2, row->iconSpacing);
    for (const GeometryPath& p : g.paths) icon.push_back({pathText(p.pts, p.closed), p.dashed});
    for (const GeometryArc& arc : g.arcs) icon.push_back({pathText(flattenArc(arc), false), arc.dashed});
    return icon;
}

std::string shapeIconSvg(std::string_view kind, std::string_view colour, int pixelSize) {
    const std::string px = std::to_string(pixelSize);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px + "\" height=\"" + px +
                      "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"" + std::string(colour) +
                      "\" stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    for (const IconPath& p : shapeIconPaths(kind)) {
        svg += "<path d=\"" + p.d + "\"";
        if (p.dashed) svg += " stroke-dasharray=\"2 2.2\"";
        svg += "/>";
    }
    svg += "</svg>";
    return svg;
}

}  // namespace quorvel
