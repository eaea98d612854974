// Text items painted in the board's UI font.
#include "render/TextPainting.h"

#include "core/geom/TextLayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointF>
#include <QStringList>

namespace quorvel {
namespace {

// Text is measured and drawn at this pixel size and scaled to its own: without hinting the
// advances scale exactly, so the lines core lays out are the lines painted, at every zoom.
constexpr double kReferenceSize = 100;

QFont referenceFont() {
    QFont font(boardUiFamily());
    font.setPixelSize(static_cast<int>(kReferenceSize));
    font.setWeight(QFont::Medium);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Each call makes its own font: a QFont shared between painting threads would share its engine data.
double qtAdvance(std::string_view utf8) {
    if (!qGuiApp) return 0.55 * static_cast<double>(utf8.size());
    return QFontMetricsF(referenceFont()).horizontalAdvance(toQString(utf8)) / kReferenceSize;
}

// Every program that paints links this file; it hands core the font's measure before main runs.
const bool measureInstalled = [] {
    setTextAdvance(qtAdvance);
    return true;
}();

}  // namespace

const QString& boardUiFamily() {
    static const QString family = [] {
        if (!qGuiApp) return QStringLiteral("sans-serif");
        const QStringList wanted{QStringLiteral("Segoe UI Variable"), QStringLiteral("Segoe UI")};
        const QStringList have = QFontDatabase::families();
        for (const QString& name : wanted)
            if (have.contains(name)) return name;
        const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return system.isEmpty() ? QStringLiteral("sans-serif") : system;
    }();
    return family;
}

void paintText(QPainter& painter, const Item& item, const QColor& colour) {
    (void)measureInstalled;
    const double size = item.size.value_or(0);
    if (!item.text || item.text->empty() || size <= 0) return;
    const TextLayout layout = layoutText(item);
    const QFont font = referenceFont();
    const QFontMetricsF metrics(font);
    const double k = size / kReferenceSize;
    // The glyphs sit in the middle of each line's height.
    const double baseline = (kTextLineHeight * kReferenceSize - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter.save();
    painter.translate(item.x.value_or(0), item.y.value_or(0));
    painter.scale(k, k);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    const std::string_view text(*item.text);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        if (line.end <= line.begin) continue;
        painter.drawText(QPointF(0, static_cast<double>(i) * kTextLineHeight * kReferenceSize + baseline),
                         toQString(text.substr(line.begin, line.end - line.begin)));
    }
    painter.restore();
}

}  // namespace quorvel
