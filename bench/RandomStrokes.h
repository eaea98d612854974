// Strokes of 60 samples wandering left to right from a random start: the ink of the benchmarks' notes.
#pragma once

#include "core/model/Document.h"

#include <random>

namespace quorvel::bench {

/// A `kind` stroke (pen, highlighter or erase) starting somewhere in `w` × `h`.
inline ItemPtr randomStroke(std::mt19937& rng, ItemKind kind, double w, double h) {
    std::uniform_real_distribution<double> px(0, w), py(0, h), step(-4, 4);
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = kind;
    item->size = kind == ItemKind::erase ? 36 : 6;
    if (kind != ItemKind::erase) item->color = "ink";
    item->pen = kind == ItemKind::pen;
    item->pointPairs = kind == ItemKind::erase;
    double x = px(rng), y = py(rng);
    std::vector<Sample> pts;
    for (int i = 0; i < 60; ++i) {
        x += step(rng) + 2;
        y += step(rng);
        pts.push_back({roundTenth(x), roundTenth(y), 0.3 + 0.005 * i});
    }
    item->points = std::move(pts);
    return item;
}

}  // namespace quorvel::bench
