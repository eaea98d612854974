// Strokes wandering from a random start: the ink of the benchmarks' notes and documents.
#pragma once

#include "core/model/Document.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace quorvel::bench {

/// A `kind` stroke (pen, highlighter or erase) starting somewhere in `w` × `h`, in `color` unless it erases.
inline ItemPtr randomStroke(std::mt19937& rng, ItemKind kind, double w, double h, const char* color = "ink") {
    std::uniform_real_distribution<double> px(0, w), py(0, h), step(-4, 4);
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = kind;
    item->size = kind == ItemKind::erase ? 36 : 6;
    if (kind != ItemKind::erase) item->color = color;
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

/// A note of `strokes` pen and highlighter strokes of `samples` samples, wandering over 8000 × 8000.
inline DocumentPtr randomDocument(int strokes, int samples) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-4000, 4000), step(-6, 6), pressure(0.2, 1);
    auto items = std::make_shared<ItemList>();
    items->reserve(static_cast<size_t>(strokes));
    for (int s = 0; s < strokes; ++s) {
        auto item = std::make_shared<Item>();
        item->id = newId();
        item->kind = s % 10 == 9 ? ItemKind::highlighter : ItemKind::pen;
        item->color = s % 3 ? "ink" : "#2563eb";
        item->size = 3;
        item->pen = s % 2 == 0;
        std::vector<Sample> pts;
        double x = pos(rng), y = pos(rng);
        for (int i = 0; i < samples; ++i) {
            x += step(rng);
            y += step(rng);
            pts.push_back({roundTenth(x), roundTenth(y), item->pen.value() ? std::round(pressure(rng) * 100) / 100 : 0.5});
        }
        item->points = std::move(pts);
        items->push_back(std::move(item));
    }
    auto page = std::make_shared<Page>(*newPage(Background::grid));
    page->items = std::move(items);
    auto doc = std::make_shared<BoardDocument>();
    doc->pages.push_back(std::move(page));
    return doc;
}

}  // namespace quorvel::bench
