// Painting on QImage pixels: shape strokes with dashed hidden edges, arcs, texts, label pills, angle marks, ink.
#include "render/InkDrawing.h"
#include "core/geom/InkPath.h"
#include "render/MeasurementDrawing.h"
#include "render/ShapeDrawing.h"
#include "core/geom/ShapeGeometry.h"
#include "core/model/Theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorvel {
namespace {

const QColor kPaper(255, 255, 255);
const QColor kBlue("#2563eb");

QImage blank(int w = 400, int h = 300, QColor fill = kPaper) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

bool painted(const QImage& image, int x, int y) { return image.pixelColor(x, y) != kPaper; }

int colourDistance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QColor blend(QColor over, QColor under, double alpha) {
    auto mix = [&](int o, int u) { return static_cast<int>(std::lround(o * alpha + u * (1 - alpha))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// Runs of painted and unpainted pixels along a vertical line.
int switches(const QImage& image, int x, int y0, int y1) {
    int count = 0;
    for (int y = y0 + 1; y <= y1; ++y) count += painted(image, x, y) != painted(image, x, y - 1);
    return count;
}

TEST(DrawShapeGeometry, CubeHasSolidFrontAndDashedHiddenEdges) {
    QImage image = blank();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawShapeGeometry(p, shapeGeometry(ItemKind::cube, {100, 50}, {300, 250}, 3), kBlue, 3);
    }
    // e = 60: front left edge x = 100 from y 110 to 250; hidden back left edge x = 160 from y 50 to 190.
    EXPECT_EQ(switches(image, 100, 115, 245), 0);
    EXPECT_TRUE(painted(image, 100, 180));
    EXPECT_GE(switches(image, 160, 60, 180), 10);  // dash 7.2, gap 6: about ten dashes on 120 units
    EXPECT_LT(colourDistance(image.pixelColor(100, 180), kBlue), 40);
}

TEST(DrawShapeGeometry, ArcsRunWithIncreasingAngleThroughTheRightHalf) {
    QImage image = blank();
    {
        QPainter p(&image);
        // The semicircle's arc runs from π to 2π: the upper half on screen.
        drawShapeGeometry(p, shapeGeometry(ItemKind::semicircle, {100, 100}, {300, 200}, 3), kBlue, 3);
    }
    EXPECT_TRUE(painted(image, 200, 100));   // top of the arc
    EXPECT_TRUE(painted(image, 200, 200));   // the diameter
    EXPECT_FALSE(painted(image, 200, 250));  // nothing below it
    EXPECT_TRUE(painted(image, 100, 195));
}

TEST(DrawShapeGeometry, ZeroRadiiStillPaintADot) {
    QImage image = blank();
    {
        QPainter p(&image);
        // As the board paints: Qt's aliased stroker drops sub-pixel curves altogether.
        p.setRenderHint(QPainter::Antialiasing);
        drawShapeGeometry(p, shapeGeometry(ItemKind::circle, {50, 50}, {50, 50}, 6), kBlue, 6);
    }
    int dot = 0;
    for (int y = 44; y < 56; ++y)
        for (int x = 44; x < 56; ++x) dot += painted(image, x, y);
    EXPECT_GE(dot, 20);  // about a 6-wide round blob
    EXPECT_FALSE(painted(image, 50, 56));
}

TEST(DrawShapeGeometry, TextsAreFilledAtTheirAnchors) {
    QImage image = blank();
    {
        QPainter p(&image);
        drawShapeGeometry(p, shapeGeometry(ItemKind::numberLine, {0, 100}, {400, 140}, 3), kBlue, 3);
    }
    // The label "0" sits centred below the middle tick, its baseline at y = 120 + 7 + 20.
    int inked = 0;
    for (int y = 130; y < 147; ++y)
        for (int x = 193; x < 208; ++x) inked += painted(image, x, y);
    EXPECT_GT(inked, 10);
    int aboveBaselineOnly = 0;
    for (int x = 193; x < 208; ++x) aboveBaselineOnly += painted(image, x, 152);
    EXPECT_EQ(aboveBaselineOnly, 0);
}

TEST(DrawLabelPill, BoardColouredPillWithInkText) {
    const BoardTheme& chalk = boardTheme(Theme::chalk);
    const MeasureStyle style{"cm", QColor(chalk.ink), QColor(chalk.board)};
    QImage image = blank();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawLabelPill(p, 200, 150, "2.5 cm", style, 20);
    }
    // Height 27; the left end is rounded, so probe just inside the straight part's edge.
    const QColor expected = blend(QColor(chalk.board), kPaper, 0.88);
    int x = 100;
    while (x < 200 && !painted(image, x, 150)) ++x;
    EXPECT_LT(x, 160);
    EXPECT_LT(colourDistance(image.pixelColor(x + 14, 140), expected), 8) << image.pixelColor(x + 14, 140).name().toStdString();
    EXPECT_FALSE(painted(image, 200, 150 - 15));  // 13.5 above the centre is outside
    int inkish = 0;
    for (int yy = 140; yy < 160; ++yy)
        for (int xx = x; xx < 400 - x; ++xx) inkish += colourDistance(image.pixelColor(xx, yy), QColor(chalk.ink)) < 60;
    EXPECT_GT(inkish, 20);
}

TEST(DrawMeasurements, RectangleLabelsOutsideInTheBoardColour) {
    const BoardTheme& light = boardTheme(Theme::light);
    const MeasureStyle style{"cm", QColor(light.ink), QColor(light.board)};
    const QColor grey(200, 200, 200);
    QImage image = blank(400, 300, grey);
    Item rect;
    rect.kind = ItemKind::rect;
    rect.size = 3;
    rect.a = Point{100, 100};
    rect.b = Point{300, 200};
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawShapeGeometry(p, shapeGeometry(ItemKind::rect, *rect.a, *rect.b, 3), kBlue, 3);
        drawMeasurements(p, rect, kBlue, style);
    }
    // Top edge label centred at (200, 100 − 1.5 − 14.25); its pill reaches past the text on both sides.
    const QColor pill = blend(QColor(light.board), grey, 0.88);
    bool found = false;
    for (int x = 160; x < 240 && !found; ++x) found = colourDistance(image.pixelColor(x, 82), pill) < 6;
    EXPECT_TRUE(found);
    EXPECT_EQ(image.pixelColor(200, 150), grey);  // inside stays clear
    // The right-angle square in the top-left corner, no arc: r = 25, square corner at 15 from the vertex.
    EXPECT_LT(colourDistance(image.pixelColor(115, 110), kBlue), 120);
}

TEST(DrawAngleMark, ArcInsideTheAngleWithDegrees) {
    const MeasureStyle style{"cm", QColor("#1c1c1f"), QColor("#fbfbf9")};
    QImage image = blank();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // 60° opening at (100, 200), arms 200 long: r = 34.
        drawAngleMark(p, {100, 200}, {300, 200}, {100 + 200 * 0.5, 200 - 200 * std::sqrt(3) / 2}, kBlue, style, 15);
    }
    const double mid = -30 * 3.14159265358979 / 180;
    EXPECT_TRUE(painted(image, static_cast<int>(100 + 34 * std::cos(mid)), static_cast<int>(200 + 34 * std::sin(mid))));
    EXPECT_FALSE(painted(image, static_cast<int>(100 + 34 * std::cos(0.5)), static_cast<int>(200 + 34 * std::sin(0.5))));
    // The pill on the bisector at r + 16.5.
    EXPECT_TRUE(painted(image, static_cast<int>(100 + 50.5 * std::cos(mid)) - 12, static_cast<int>(200 + 50.5 * std::sin(mid))));
}

TEST(DrawDashedLineAndDot, DashesHaveGapsAndDotsFill) {
    QImage image = blank();
    {
        QPainter p(&image);
        drawDashedLine(p, {50, 20}, {50, 220}, kBlue, 2);
        drawCentreDot(p, {200, 100}, kBlue, 4);
    }
    EXPECT_GE(switches(image, 50, 20, 220), 34);  // dash 6, gap 5: 18 dashes on 200 units
    EXPECT_EQ(image.pixelColor(200, 100), kBlue);
    EXPECT_FALSE(painted(image, 206, 100));
}

TEST(DrawAngleItem, StrokesBothArms) {
    Item angle;
    angle.kind = ItemKind::angle;
    angle.size = 4;
    angle.v = Point{100, 200};
    angle.a = Point{300, 200};
    angle.b = Point{100, 20};
    QImage image = blank();
    {
        QPainter p(&image);
        drawAngleItem(p, angle, kBlue);
    }
    EXPECT_TRUE(painted(image, 200, 200));
    EXPECT_TRUE(painted(image, 100, 100));
    EXPECT_FALSE(painted(image, 200, 100));
}

TEST(FillInkPath, FillsTheStrokeRibbon) {
    Item stroke;
    stroke.kind = ItemKind::pen;
    stroke.size = 12;
    std::vector<Sample> pts;
    for (int i = 0; i <= 40; ++i) pts.push_back({50.0 + 5 * i, 100, 0.5});
    stroke.points = pts;
    QImage image = blank();
    {
        QPainter p(&image);
        fillInkPath(p, inkPath(stroke, false), kBlue);
    }
    EXPECT_EQ(image.pixelColor(150, 100), kBlue);
    EXPECT_TRUE(painted(image, 150, 103));
    EXPECT_FALSE(painted(image, 150, 110));
    EXPECT_TRUE(painted(image, 250, 100));  // the end cap reaches the last point
    EXPECT_FALSE(painted(image, 270, 100));
}

// The committed ink is kept as this polygon; it must be the very polygon the path flattens to, or
// every kept stroke would change its pixels.
TEST(FlattenedFillPath, GivesThePathsOwnFlatteningPointForPoint) {
    auto viaPath = [](const FillPath& fill, double fineness) {
        return QTransform::fromScale(1 / fineness, 1 / fineness).map(toPainterPath(fill).toFillPolygon(QTransform::fromScale(fineness, fineness)));
    };
    struct Case {
        const char* name;
        FillPath fill;
    };
    std::vector<Case> cases;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(-6, 6), pressure(0.05, 1);
    for (const auto& [kind, size] : {std::pair{ItemKind::pen, 6.0}, {ItemKind::pen, 40.0}, {ItemKind::highlighter, 18.0}, {ItemKind::pen, 0.4}})
        for (int n : {1, 2, 5, 60, 400}) {
            Item stroke;
            stroke.kind = kind;
            stroke.size = size;
            stroke.pen = kind == ItemKind::pen;
            std::vector<Sample> pts;
            double x = 1000 * pressure(rng), y = -500 * pressure(rng);
            for (int i = 0; i < n; ++i) pts.push_back({x += step(rng) + 2, y += step(rng), pressure(rng)});
            stroke.points = pts;
            cases.push_back({"stroke", inkPath(stroke, false)});
        }
    // Hand-made: an end that nearly meets the start is moved onto it; empty curves add nothing.
    cases.push_back({"end a hair from the start", FillPath{{10, 10}, {{{20, 0}, {30, 10}}, {{20, 20}, {10.000000000000002, 10}}}}});
    cases.push_back({"end on the start", FillPath{{10, 10}, {{{20, 0}, {30, 10}}, {{20, 20}, {10, 10}}}}});
    cases.push_back({"empty curves", FillPath{{5, 5}, {{{5, 5}, {5, 5}}, {{9, 1}, {12, 5}}, {{12, 5}, {12, 5}}, {{8, 9}, {5, 7}}}}});
    cases.push_back({"only empty curves", FillPath{{5, 5}, {{{5, 5}, {5, 5}}}}});
    cases.push_back({"a long gentle curve", FillPath{{0, 0}, {{{5000, 1}, {10000, 0}}, {{5000, 3000}, {0, 0}}}}});
    cases.push_back({"no curves", FillPath{{1, 1}, {}}});
    for (const Case& c : cases)
        for (double fineness : {4.0, 1.0, 0.5}) {
            const QPolygonF expected = viaPath(c.fill, fineness), actual = flattenedFillPath(c.fill, fineness);
            ASSERT_EQ(actual.size(), expected.size()) << c.name << " at " << fineness;
            for (qsizetype i = 0; i < actual.size(); ++i) {
                ASSERT_EQ(actual[i].x(), expected[i].x()) << c.name << " at " << fineness << ", point " << i;
                ASSERT_EQ(actual[i].y(), expected[i].y()) << c.name << " at " << fineness << ", point " << i;
            }
        }
}

}  // namespace
}  // namespace quorvel
