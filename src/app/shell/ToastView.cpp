// The toast on screen.
#include "app/shell/ToastView.h"

#include "app/shell/ScreenLayout.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVariantAnimation>

#include <cmath>

namespace quorvel {
namespace {

// Puts one message on screen as a rounded pill that fades in. showText stores the text, has place
// measure it and set the geometry, then shows and raises the widget; paintEvent draws the pill and
// the text. Measuring and painting must use the same font, insets and text option, or the text
// would not fit its pill. An empty text_ means nothing is on show, and place then does nothing.
constexpr int insetX = 18;
constexpr int insetY = 12;

QTextOption toastTextOption() {
    // Long paths have no spaces to break at; break anywhere.
    QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

/// The height of the text laid out as it is painted: a measure that wrapped differently would
/// cut off lines of a long message.
qreal textHeight(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    layout.setTextOption(toastTextOption());
    layout.beginLayout();
    qreal height = 0;
    // Each line needs its width before its height is known and before the next line can start;
    // createLine returns an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

ToastView::ToastView(QWidget* parent) : QWidget(parent), palette_(&panelPalette(Theme::light)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void ToastView::setLook(const PanelPalette& palette) {
    // Palettes are compared by address and only the pointer is kept, so a palette has to outlive
    // its use here.
    if (palette_ == &palette) return;  // asked at every change of the main screen
    palette_ = &palette;
    update();
}

void ToastView::showText(const QString& text) {
    // Must be worked out before text_ is overwritten. Replacing one message with another skips the
    // fade and only resizes and repaints.
    const bool arriving = text_.isEmpty() && !text.isEmpty();
    text_ = text;
    setAccessibleName(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (parentWidget()) place(parentWidget()->size());
    show();
    raise();
    if (arriving) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0);
        setGraphicsEffect(effect);
        if (entrance_) entrance_->deleteLater();
        entrance_ = new QVariantAnimation(this);
        entrance_->setDuration(180);
        entrance_->setStartValue(0.0);
        entrance_->setEndValue(1.0);
        connect(entrance_, &QVariantAnimation::valueChanged, this, [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
        connect(entrance_, &QVariantAnimation::finished, this, [this] {
            // Removing the effect also deletes it, so this waits until the animation that writes
            // to it has ended. The animation is still emitting its signal here, hence deleteLater.
            setGraphicsEffect(nullptr);
            entrance_->deleteLater();
            entrance_ = nullptr;
        });
        entrance_->start();
    }
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void ToastView::place(QSize window) {
    if (text_.isEmpty()) return;
    const QFont font = uiFont(14, 500);
    const QFontMetricsF metrics(font);
    const int maxWidth = toastMaxWidth(window.width());
    // The extra pixel leaves slack against needless wrapping. In a 1000 px window an advance of
    // 200.4 gives 237.4, so the pill is 238 px wide and starts at x = 381; longer texts stop at
    // 640 and wrap.
    const qreal natural = metrics.horizontalAdvance(text_) + 2 * insetX + 1;
    const int width = std::min(maxWidth, static_cast<int>(std::ceil(natural)));
    const int height = static_cast<int>(std::ceil(textHeight(text_, font, width - 2 * insetX))) + 2 * insetY;
    setGeometry((window.width() - width) / 2, window.height() - toastBottomGap(window.width()) - height, width, height);
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_->active);
    painter.drawRoundedRect(rect(), toastRadius, toastRadius);
    painter.setFont(uiFont(14, 500));
    painter.setPen(palette_->activeText);
    painter.drawText(QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY), text_, toastTextOption());
}

}  // namespace quorvel
