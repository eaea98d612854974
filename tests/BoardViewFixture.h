// The board view offscreen with a note of its own, and the frame a whole composition gives for it.
#pragma once

#include "TestItems.h"
#include "app/board/BoardView.h"
#include "app/shell/BoardChrome.h"
#include "render/BoardCompositor.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel::test {

inline ItemPtr stroke(std::vector<Point> pts, std::string kind, double size, std::string color = "ink") {
    return strokeItem(pts, std::move(kind), size, std::move(color));
}

inline ItemPtr shape(std::string kind, Point a, Point b) { return shapeItem(std::move(kind), a, b, 3, "#2563eb"); }

struct ViewFixture : ::testing::Test {
    ImageCache images;
    BoardView view{images};
    BoardChrome* chrome = new BoardChrome(&view);  // the view's child
    PagePtr page = newPage(Background::grid);
    bool showMeasures = true;
    ViewportReport report;
    int commits = 0;

    ViewFixture() {
        view.setViewportSlot(&report);
        view.setOnCommit([this](const ItemsChange& change) {
            auto next = std::make_shared<Page>(*page);
            next->items = change(page->items);
            page = next;
            ++commits;
            push();
        });
        view.resize(400, 300);
        view.show();
        push();
        view.drawBoard();
    }
    void push(std::string tool = "") {
        BoardInputs in = view.inputs();
        in.page = page;
        if (!tool.empty()) in.tool = *parseTool(tool);
        in.measure.show = showMeasures;
        view.setInputs(in);
    }
    void add(ItemPtr item) {
        auto next = std::make_shared<Page>(*page);
        auto list = std::make_shared<ItemList>(*page->items);
        list->push_back(std::move(item));
        next->items = list;
        page = next;
        push();
    }
    /// The frame a whole composition gives for the board's current state.
    QImage expected() {
        FrameInput input;
        input.items = page->items.get();
        input.live = view.interaction().liveItems();
        input.hidden = view.interaction().hiddenIds();
        input.theme = view.inputs().theme;
        input.background = page->background;
        input.view = view.interaction().pageView();
        input.width = view.width();
        input.height = view.height();
        input.dpr = view.devicePixelRatioF();
        input.measure = view.inputs().measure;
        QImage out(view.frame().size(), QImage::Format_ARGB32_Premultiplied);
        FrameLayers layers;
        RenderCaches caches;
        composeFrame(out, input, layers, caches, images);
        return out;
    }
    bool sameAsWholeFrame() {
        QImage got = view.frame();
        got.setDevicePixelRatio(1);
        const QImage want = expected();
        if (got == want) return true;
        int differing = 0, worst = 0;
        QRect where;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y)) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                    const QColor a(got.pixel(x, y)), b(want.pixel(x, y));
                    worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
                }
        std::printf("%d pixels differ (by up to %d) within %d,%d %dx%d\n", differing, worst, where.x(), where.y(), where.width(), where.height());
        return false;
    }
    void settle() { QCoreApplication::processEvents(); }
};

}  // namespace quorvel::test
