// Where pictures go: centred in the view at their own size or fitted to it, and a page as a note of its own.
#include "core/geom/PictureInsert.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Checks the boxes that pictures get on a note, first from the placing function alone and then
// through the functions that build items and notes with it. The tables work in world units, so a
// view's zoom changes both the room available and the length of a stagger step. Inserted pictures
// depend on the view; a page note starts at the origin whatever the view is.
TEST(PlaceInView, APictureIsCentredAndOnlyEverMadeSmaller) {
    struct Case {
        const char* name;
        int w, h;
        ViewportReport view;
        int stagger;
        PictureBox box;
    };
    const ViewportReport plain{{0, 0, 1}, 1000, 500};
    // For 2000 × 100 the limits are 800 × 400, so the scale is 0.4 and the box 800 × 40, centred
    // at (100, 230). With stagger 2 at zoom 2, the 64 screen pixels are 32 units: 150 + 32 = 182.
    const Case cases[] = {
        {"small: its own size", 200, 100, plain, 0, {400, 200, 200, 100}},
        {"wide: 80 % of the width", 2000, 100, plain, 0, {100, 230, 800, 40}},
        {"tall: 80 % of the height", 100, 1000, plain, 0, {480, 50, 40, 400}},
        {"exactly 80 %: unchanged", 800, 400, plain, 0, {100, 50, 800, 400}},
        {"a panned view", 200, 100, {{-300, 1000, 1}, 1000, 500}, 0, {100, 1200, 200, 100}},
        // At zoom 2 the view holds half the world: the picture fits that.
        {"zoomed in", 800, 400, {{0, 0, 2}, 500, 250}, 0, {50, 25, 400, 200}},
        {"the third of several: 64 screen pixels on", 200, 100, {{0, 0, 2}, 500, 250}, 2, {182, 107, 200, 100}},
        {"no pixels at all", 0, 0, plain, 0, {499.5, 249.5, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureBox box = placeInView(c.w, c.h, c.view, c.stagger);
        EXPECT_NEAR(box.x, c.box.x, 1e-9);
        EXPECT_NEAR(box.y, c.box.y, 1e-9);
        EXPECT_NEAR(box.w, c.box.w, 1e-9);
        EXPECT_NEAR(box.h, c.box.h, 1e-9);
    }
}

TEST(PictureItems, PicturesAreAppendedAsImagesAndAPageFillsItsNoteFromTheOrigin) {
    const PictureData a{"data:image/png;base64,AAAA", 300, 200}, b{"data:image/jpeg;base64,BBBB", 3000, 1500};
    const auto before = std::make_shared<const ItemList>();
    const ItemListPtr after = withPictures(before, {a, b}, {{0, 0, 1}, 1280, 720});
    ASSERT_EQ(after->size(), 2u);
    const Item& first = *(*after)[0];
    EXPECT_EQ(first.kind, ItemKind::image);
    EXPECT_EQ(first.src, a.src);
    EXPECT_EQ(first.x, 490);
    EXPECT_EQ(first.w, 300);
    const Item& second = *(*after)[1];
    EXPECT_EQ(second.w, 1024);
    EXPECT_EQ(second.h, 512);
    EXPECT_EQ(second.x, 128 + 32);  // one stagger step on
    EXPECT_NE(first.id, second.id);
    // Shared pointers compare by address: with no pictures the same list comes back, not an equal
    // copy.
    EXPECT_EQ(withPictures(before, {}, {}), before);

    const PagePtr note = pageNote({"data:image/png;base64,CCCC", 1587, 2245}, 2, Background::grid);
    EXPECT_EQ(note->background, Background::grid);
    ASSERT_EQ(note->items->size(), 1u);
    const Item& page = *note->items->front();
    EXPECT_EQ(page.kind, ItemKind::image);
    EXPECT_EQ(page.x, 0);
    EXPECT_EQ(page.y, 0);
    // Two picture pixels go to one world unit, so 1587 gives 793.5; halves are kept.
    EXPECT_EQ(page.w, 793.5);
    EXPECT_EQ(page.h, 1122.5);
}

}  // namespace
}  // namespace quorvel
