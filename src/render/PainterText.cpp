// Board fonts and aligned text on a QPainter.
#include "render/PainterText.h"

#include <QFontMetricsF>
#include <QPaintDevice>

namespace quorvel {

QFont boardFont(const QPainter& painter, double size, const QStringList& families) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::DemiBold);
    // QFont takes fractional sizes only in points; convert at the device's own resolution so
    // the size is exactly `size` pixels before the painter's transform.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96));
    return font;
}

const QStringList& shapeTextFamilies() {
    static const QStringList families{QStringLiteral("Segoe UI"), QStringLiteral("system-ui"), QStringLiteral("sans-serif")};
    return families;
}

const QStringList& labelFamilies() {
    static const QStringList families{QStringLiteral("Segoe UI"), QStringLiteral("system-ui"), QStringLiteral("-apple-system"),
                                      QStringLiteral("sans-serif")};
    return families;
}

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void drawBaselineText(QPainter& painter, double x, double y, const QString& text, TextAlign align) {
    const double width = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(text);
    const double shift = align == TextAlign::left ? 0 : align == TextAlign::right ? -width : -width / 2;
    painter.drawText(QPointF(x + shift, y), text);
}

}  // namespace quorvel
