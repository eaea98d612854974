// Placing pictures on the board.
#include "core/geom/PictureInsert.h"

#include <algorithm>

namespace quorvel {

// Builds image items for pictures, either fitted into the current view or placed on a page of
// their own. withPictures runs each picture through placeInView and pictureItem and appends the
// results to a copy, so the list passed in stays unchanged; pageNote takes the size from the given
// scale and needs no view.
PictureBox placeInView(int pixelWidth, int pixelHeight, const ViewportReport& view, int stagger) {
    const double w = std::max(1, pixelWidth), h = std::max(1, pixelHeight);
    // A picture of 2000 by 500 in a view of 1000 by 1000 gets min(1, 0.4, 1.6) = 0.4 and so
    // measures 800 by 200.
    const double fit = std::min({1.0, 0.8 * view.width / w, 0.8 * view.height / h});
    const double zoom = view.view.zoom > 0 ? view.view.zoom : 1;
    // Dividing by the zoom turns screen pixels into world units: stagger 2 at zoom 2 shifts by 32.
    const double step = 32 * stagger / zoom;
    PictureBox box;
    box.w = w * fit;
    box.h = h * fit;
    box.x = view.view.x + (view.width - box.w) / 2 + step;
    box.y = view.view.y + (view.height - box.h) / 2 + step;
    return box;
}

ItemPtr pictureItem(const PictureData& picture, const PictureBox& box) {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::image;
    item->x = roundTenth(box.x);
    item->y = roundTenth(box.y);
    // Never rounded to nothing: a picture of no size could not be picked again.
    item->w = std::max(0.1, roundTenth(box.w));
    item->h = std::max(0.1, roundTenth(box.h));
    item->src = picture.src;
    return item;
}

ItemListPtr withPictures(const ItemListPtr& items, const std::vector<PictureData>& pictures, const ViewportReport& view) {
    // With nothing to add, the caller gets the very same list back, not a copy.
    if (pictures.empty()) return items;
    auto next = std::make_shared<ItemList>(*items);
    int n = 0;
    for (const PictureData& p : pictures) next->push_back(pictureItem(p, placeInView(p.width, p.height, view, n++)));
    return next;
}

std::optional<PictureFit> fitForPictures(const std::vector<PictureData>& pictures, const ViewportReport& view) {
    const bool large = std::any_of(pictures.begin(), pictures.end(), [&](const PictureData& p) {
        return std::max(1, p.width) > view.width || std::max(1, p.height) > view.height;
    });
    if (!large) return std::nullopt;
    double minX = 0, minY = 0, maxX = 0, maxY = 0, sharpest = 0;
    int n = 0;
    for (const PictureData& p : pictures) {
        const PictureBox box = placeInView(p.width, p.height, view, n);
        minX = n == 0 ? box.x : std::min(minX, box.x);
        minY = n == 0 ? box.y : std::min(minY, box.y);
        maxX = n == 0 ? box.x + box.w : std::max(maxX, box.x + box.w);
        maxY = n == 0 ? box.y + box.h : std::max(maxY, box.y + box.h);
        const double density = std::max(1, p.width) / box.w;
        sharpest = n == 0 ? density : std::min(sharpest, density);
        ++n;
    }
    return PictureFit{{minX, minY, maxX - minX, maxY - minY}, sharpest};
}

PagePtr pageNote(const PictureData& page, double scale, Background background) {
    auto note = std::make_shared<Page>(*newPage(background));
    const double k = scale > 0 ? scale : 1;
    note->items = std::make_shared<const ItemList>(ItemList{pictureItem(page, {0, 0, page.width / k, page.height / k})});
    return note;
}

}  // namespace quorvel
