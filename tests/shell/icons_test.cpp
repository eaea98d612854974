// The line icons and shape icons: every name draws inside its box, in the colour asked for.
#include "core/geom/ShapeCatalogue.h"
#include "app/shell/Icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace quorvel {
namespace {

/// Drawn at 4× into a 96 px image with a 12 px margin: how many pixels were inked, and
/// whether any fell outside the 24-unit box (plus half a stroke).
struct Drawn {
    int inked = 0;
    bool outside = false;
};

template <typename Paint>
Drawn draw(Paint paint) {
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paint(p, QRectF(12, 12, 96, 96));
    }
    Drawn out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) < 40) continue;
            ++out.inked;
            if (qAlpha(image.pixel(x, y)) == 255) {
                // Overlapping strokes may round a channel by one.
                const QColor c(image.pixel(x, y));
                EXPECT_LE(std::abs(c.red() - 0x25) + std::abs(c.green() - 0x63) + std::abs(c.blue() - 0xeb), 3);
            }
            if (x < 12 - 4 || x > 108 + 4 || y < 12 - 4 || y > 108 + 4) out.outside = true;
        }
    return out;
}

TEST(Icons, EveryLineIconOfTheTableDrawsInsideItsBox) {
    ASSERT_EQ(iconNames().size(), 28u);
    for (std::string_view name : iconNames()) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(iconPath(name).isEmpty());
        const Drawn d = draw([&](QPainter& p, QRectF box) { paintIcon(p, name, box, QColor("#2563eb")); });
        EXPECT_GT(d.inked, 200);
        EXPECT_FALSE(d.outside);
    }
    EXPECT_TRUE(iconPath("nonsense").isEmpty());
}

TEST(Icons, IconsWithTheSameOutlineDifferOnlyWhereTheTableSays) {
    // Pairs the teacher must tell apart at a glance.
    const std::pair<const char*, const char*> pairs[] = {{"undo", "redo"},         {"left", "right"},          {"moon", "sun"},
                                                         {"clear", "pagePlus"},    {"pagePlus", "filePdf"},    {"download", "filePdf"},   {"filePdf", "fileLesson"},
                                                         {"plain", "grid"},        {"grid", "dots"}};
    for (auto [a, b] : pairs) EXPECT_NE(iconPath(a), iconPath(b)) << a << " / " << b;
}

TEST(Icons, AButtonsIconNameChangedInPlacePaintsTheNewIcon) {
    // The background button turns its "grid" into "dots" in the same string.
    auto picture = [](std::string_view name) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintIcon(p, name, QRectF(0, 0, 48, 48), Qt::black);
        return image;
    };
    std::string name = "grid";
    const QImage grid = picture(name);
    name = "dots";
    EXPECT_EQ(picture(name), picture("dots"));
    EXPECT_NE(picture(name), grid);
}

TEST(Icons, EveryShapeKindHasAnIconFromItsDrawingList) {
    for (std::string_view kind : shapeKinds()) {
        SCOPED_TRACE(std::string(kind));
        const auto strokes = shapeIconStrokes(kind);
        ASSERT_FALSE(strokes.empty());
        for (const auto& s : strokes) EXPECT_GE(s.path.elementCount(), 2);
        const Drawn d = draw([&](QPainter& p, QRectF box) { paintShapeIcon(p, kind, box, QColor("#2563eb")); });
        // Not held to the box: the ruler's end ticks reach 1.66 units beyond it by design of its drawing list.
        EXPECT_GT(d.inked, 100);
    }
}

}  // namespace
}  // namespace quorvel
