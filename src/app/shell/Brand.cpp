// The brand mark and word.
#include "app/shell/Brand.h"

#include <QFontMetricsF>
#include <QPainter>
#ifndef QUORVEL_NO_SVG
#include <QSvgRenderer>
#endif

#include <cmath>

namespace quorvel {
namespace {

// Paints the app's mark and, when wanted, the word beside it, in a fixed-size widget that lets the
// mouse through. fit() sets the size from whether the word is shown, and paintEvent() draws with
// the same wordFont() that was measured, so the word fits its space. The palette is held by
// pointer and must outlive the widget.
QFont wordFont() {
    QFont font = uiFont(17, 650);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.01 * 17);
    return font;
}

constexpr int markSide = 26;
constexpr int wordGap = 10;

}  // namespace

Brand::Brand(QWidget* parent) : QWidget(parent), palette_(&panelPalette(Theme::light)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName("quorvel");
    fit();
}

void Brand::setLook(const PanelPalette& palette) {
    if (palette_ == &palette) return;  // asked at every change of the main screen
    palette_ = &palette;
    update();
}

void Brand::setWordShown(bool shown) {
    if (wordShown_ == shown) return;
    wordShown_ = shown;
    fit();
}

void Brand::fit() {
    int width = markSide;
    // The width is rounded up with 2 pixels spare, so the last letter isn't cut: a word measuring
    // 61.3 gives 26 + 10 + 62 + 2 = 100.
    if (wordShown_) width += wordGap + static_cast<int>(std::ceil(QFontMetricsF(wordFont()).horizontalAdvance("quorvel"))) + 2;
    setFixedSize(width, markSide);
    update();
}

void Brand::drawMark(QPainter& painter, const QRectF& where) {
    const qreal density = devicePixelRatioF();
    const int side = static_cast<int>(std::ceil(markSide * density));
    if (mark_.isNull() || mark_.width() != side) {
#ifdef QUORVEL_NO_SVG
        // Without Qt SVG (the browser build) the mark is a picture made from the SVG at build time.
        mark_ = QImage(QStringLiteral(":/quorvel.png")).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
#else
        mark_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        mark_.fill(Qt::transparent);
        QPainter markPainter(&mark_);
        markPainter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/quorvel.svg")).render(&markPainter, QRectF(0, 0, side, side));
#endif
        mark_.setDevicePixelRatio(density);
    }
    painter.drawImage(where, mark_);
}

void Brand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, QRectF(0, 0, markSide, markSide));
    if (!wordShown_) return;
    QColor text = palette_->text;
    text.setAlphaF(0.75f);
    painter.setPen(text);
    painter.setFont(wordFont());
    painter.drawText(QRectF(markSide + wordGap, 0, width() - markSide - wordGap, markSide), Qt::AlignVCenter | Qt::AlignLeft,
                     "quorvel");
}

}  // namespace quorvel
