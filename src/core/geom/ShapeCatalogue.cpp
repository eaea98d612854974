// The catalogue as the menus see it, read from the shape kind table.
#include "core/geom/ShapeCatalogue.h"

#include "core/geom/ShapeKindTable.h"

namespace quorvel {

const std::vector<ShapeGroup>& shapeCatalogue() {
    static const std::vector<ShapeGroup> groups = [] {
        std::vector<ShapeGroup> out;
        for (const shapes::ShapeKindRow& row : shapes::shapeKindRows()) {
            if (out.empty() || out.back().title != row.group) out.push_back({row.group, {}});
            out.back().items.push_back({kindName(row.kind), row.label});
        }
        return out;
    }();
    return groups;
}

std::span<const std::string_view> shapeKinds() {
    static const std::vector<std::string_view> kinds = [] {
        std::vector<std::string_view> out;
        for (const shapes::ShapeKindRow& row : shapes::shapeKindRows()) out.push_back(kindName(row.kind));
        return out;
    }();
    return kinds;
}

bool isShapeKind(std::string_view kind) { return shapes::findShapeKind(parseItemKind(kind)) != nullptr; }

std::string shapeLabel(std::string_view kind) {
    const shapes::ShapeKindRow* row = shapes::findShapeKind(parseItemKind(kind));
    return std::string(row ? row->label : kind);
}

namespace {
bool inSet(std::string_view kind, unsigned set) {
    const shapes::ShapeKindRow* row = shapes::findShapeKind(parseItemKind(kind));
    return row && (row->sets & set) != 0;
}
}  // namespace

bool isLineKind(std::string_view kind) { return inSet(kind, shapes::lineKind); }
bool isEqualSideKind(std::string_view kind) { return inSet(kind, shapes::equalSideKind); }
bool isPolygonKind(std::string_view kind) { return inSet(kind, shapes::polygonKind); }

}  // namespace quorvel
