// The view a worksheet page or a large picture first shows at: the whole page inside the board's free area.
#include "core/geom/FittedView.h"
#include "core/geom/PictureInsert.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

/// Where `page` lands on the surface at `view`, in logical pixels.
PageRect onSurface(const PageRect& page, const ViewState& view) {
    return {(page.x - view.x) * view.zoom, (page.y - view.y) * view.zoom, page.w * view.zoom, page.h * view.zoom};
}

TEST(FittedView, ThePageShowsWholeInTheFreeAreaWithAMargin) {
    const FreeInsets panels{148, 0, 0, 84};  // the rail on the left, the dock along the bottom
    struct Row {
        const char* name;
        PageRect page;
        SurfaceSize board;
        FreeInsets insets;
        double sharpest;
        double zoom;  // expected
    };
    // Free area of 1920 × 1080 less the panels and margins: 1724 × 948, from (172, 24).
    const Row rows[] = {
        {"A4 portrait on full HD: its height fills", {0, 0, 794, 1123}, {1920, 1080}, panels, 2, 948.0 / 1123},
        {"A4 landscape on full HD: its height fills", {0, 0, 1123, 794}, {1920, 1080}, panels, 2, 948.0 / 794},
        {"a wide slide: its width fills", {0, 0, 1600, 600}, {1920, 1080}, panels, 2, 1724.0 / 1600},
        {"A4 portrait on 4K", {0, 0, 794, 1123}, {3840, 2160}, panels, 2, (2160.0 - 84 - 48) / 1123},
        {"a small page grows only as far as it stays sharp", {0, 0, 200, 100}, {1920, 1080}, panels, 2, 2},
        {"a page far away", {5000, -3000, 794, 1123}, {1280, 720}, panels, 2, (720.0 - 84 - 48) / 1123},
        {"a tall strip stops at the smallest zoom", {0, 0, 100, 20000}, {1920, 1080}, panels, 2, 0.25},
        {"no panels", {0, 0, 794, 1123}, {1920, 1080}, {}, 2, (1080.0 - 48) / 1123},
        {"a window too small for the panels takes the whole surface", {0, 0, 794, 1123}, {160, 100}, panels, 2, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ViewState view = fittedView(row.page, row.board, row.insets, row.sharpest);
        EXPECT_NEAR(view.zoom, row.zoom, 1e-9);
        const PageRect shown = onSurface(row.page, view);
        const double left = row.insets.left + fitMargin, top = row.insets.top + fitMargin;
        const double right = row.board.width - row.insets.right - fitMargin, bottom = row.board.height - row.insets.bottom - fitMargin;
        if (right - left < 1 || bottom - top < 1) {
            EXPECT_NEAR(shown.x + shown.w / 2, row.board.width / 2, 1e-6) << "centred on the surface";
            continue;
        }
        EXPECT_NEAR(shown.x + shown.w / 2, (left + right) / 2, 1e-6) << "centred across the free area";
        EXPECT_NEAR(shown.y + shown.h / 2, (top + bottom) / 2, 1e-6) << "centred down it";
        if (row.zoom > 0.25) {
            EXPECT_GE(shown.x, left - 1e-6);
            EXPECT_GE(shown.y, top - 1e-6);
            EXPECT_LE(shown.x + shown.w, right + 1e-6);
            EXPECT_LE(shown.y + shown.h, bottom + 1e-6);
        }
    }
    EXPECT_EQ(fittedView({0, 0, 0, 0}, {1920, 1080}, panels, 2), ViewState{}) << "a page of no size";
}

TEST(FittedView, OnlyPicturesLargerThanTheViewAreFitted) {
    const ViewportReport view{{100, 50, 1}, 1280, 720};
    struct Row {
        const char* name;
        std::vector<PictureData> pictures;
        bool fitted;
    };
    const Row rows[] = {
        {"a small picture keeps the view", {{"a", 640, 480}}, false},
        {"one nearly as large as the view keeps it", {{"a", 1200, 700}}, false},
        {"one wider than the view", {{"a", 4000, 600}}, true},
        {"one taller than the view", {{"a", 600, 3000}}, true},
        {"a small one beside a large one: both", {{"a", 200, 200}, {"b", 3000, 2000}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto fit = fitForPictures(row.pictures, view);
        ASSERT_EQ(fit.has_value(), row.fitted);
        if (!fit) continue;
        // The area is where the pictures were placed, all of them.
        for (size_t i = 0; i < row.pictures.size(); ++i) {
            const PictureBox box = placeInView(row.pictures[i].width, row.pictures[i].height, view, static_cast<int>(i));
            EXPECT_LE(fit->page.x, box.x + 1e-9);
            EXPECT_LE(fit->page.y, box.y + 1e-9);
            EXPECT_GE(fit->page.x + fit->page.w, box.x + box.w - 1e-9);
            EXPECT_GE(fit->page.y + fit->page.h, box.y + box.h - 1e-9);
        }
        EXPECT_GE(fit->sharpestZoom, 1) << "a picture made smaller has more than a pixel per unit";
    }
}

}  // namespace
}  // namespace quorvel
