// The brand mark and word.
#include "app/shell/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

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

Brand::Brand(QWidget* parent) : QWidget(parent), icon_(QStringLiteral(":/quorvel.svg")), palette_(&panelPalette(Theme::light)) {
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

void Brand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    icon_.render(&painter, QRectF(0, 0, markSide, markSide));
    if (!wordShown_) return;
    QColor text = palette_->text;
    text.setAlphaF(0.75f);
    painter.setPen(text);
    painter.setFont(wordFont());
    painter.drawText(QRectF(markSide + wordGap, 0, width() - markSide - wordGap, markSide), Qt::AlignVCenter | Qt::AlignLeft,
                     "quorvel");
}

}  // namespace quorvel
