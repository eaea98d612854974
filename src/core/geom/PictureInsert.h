// Where a picture brought onto the board goes: centred in the view, or as a note of its own.
#pragma once

#include "core/geom/FittedView.h"
#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// A picture ready to become an image item: its `data:` address and its size in pixels.
struct PictureData {
    std::string src;
    int width = 0;
    int height = 0;
};

/// A picture's place in world units.
struct PictureBox {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureBox&) const = default;
};

/// The picture at one world unit per pixel, made smaller (never larger) to fit within 80 % of
/// the visible area, centred in it. `stagger` moves the n-th of several pictures inserted at
/// once down and to the right by 32 screen pixels each, so none hides another.
[[nodiscard]] PictureBox placeInView(int pixelWidth, int pixelHeight, const ViewportReport& view, int stagger = 0);

/// An image item for `picture` in `box`, with a new id; coordinates rounded as stored.
[[nodiscard]] ItemPtr pictureItem(const PictureData& picture, const PictureBox& box);

/// `items` with the pictures appended, placed in the view one after another.
[[nodiscard]] ItemListPtr withPictures(const ItemListPtr& items, const std::vector<PictureData>& pictures, const ViewportReport& view);

/// What the view fits to after pictures came in: their area together, and the zoom beyond which
/// the coarsest of them would blur (its pixels per world unit).
struct PictureFit {
    PageRect page;
    double sharpestZoom = 1;
};

/// When any of `pictures` is larger than the visible area (`view`'s width or height at one world
/// unit per pixel), the area they take as `withPictures` places them; otherwise nothing, and the
/// view stays as it is.
[[nodiscard]] std::optional<PictureFit> fitForPictures(const std::vector<PictureData>& pictures, const ViewportReport& view);

/// A new note holding one page picture at its origin, `scale` pixels per world unit (a page
/// drawn at twice its size stays sharp at twice the zoom).
[[nodiscard]] PagePtr pageNote(const PictureData& page, double scale, Background background);

}  // namespace quorvel
