// Items for tests, built the way the tools build them.
#pragma once

#include "core/model/Document.h"

#include <string>
#include <vector>

namespace quorvel::test {

/// Sets the kind a stored text names (an unknown text is kept, as the reader keeps it).
inline void setKind(Item& item, std::string_view text) {
    item.kind = parseItemKind(text);
    item.unknownKind = item.kind == ItemKind::unknown ? std::string(text) : std::string();
}

/// A pen, highlighter or erase stroke through `pts` (pressure 0.5, no pen flag).
inline ItemPtr strokeItem(const std::vector<Point>& pts, std::string kind = "pen", double size = 6, std::string color = "ink") {
    auto item = std::make_shared<Item>();
    item->id = newId();
    setKind(*item, kind);
    item->size = size;
    item->pointPairs = item->kind == ItemKind::erase;
    if (!item->pointPairs) {
        item->color = std::move(color);
        item->pen = false;
    }
    std::vector<Sample> samples;
    for (const Point& p : pts) samples.push_back({p[0], p[1], 0.5});
    item->points = std::move(samples);
    return item;
}

/// A two-point shape from a to b.
inline ItemPtr shapeItem(std::string kind, Point a, Point b, double size = 3, std::string color = "ink") {
    auto item = std::make_shared<Item>();
    item->id = newId();
    setKind(*item, kind);
    item->color = std::move(color);
    item->size = size;
    item->a = a;
    item->b = b;
    return item;
}

inline ItemPtr imageItem(double x, double y, double w, double h, std::string src = "none") {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::image;
    item->x = x;
    item->y = y;
    item->w = w;
    item->h = h;
    item->src = std::move(src);
    return item;
}

}  // namespace quorvel::test
