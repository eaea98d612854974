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

constexpr int insetX = 18;
constexpr int insetY = 12;
// The button in a toast: big enough for a finger, inside the pill.
constexpr int buttonHeight = 40;
constexpr int buttonInsetY = 6;
constexpr int buttonPadding = 14;
constexpr int buttonGap = 12;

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

/// The toast's button: its label in the toast's text colour on a faint pill of it.
class ToastButton final : public QAbstractButton {
public:
    ToastButton(const PanelPalette* const& palette, QWidget* parent) : QAbstractButton(parent), palette_(palette) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(uiFont(14, 650));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * buttonPadding, buttonHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette_->activeText;
        fill.setAlphaF(isDown() ? 0.28 : 0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), toastRadius - 4, toastRadius - 4);
        painter.setPen(palette_->activeText);
        painter.setFont(uiFont(14, 650));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const PanelPalette* const& palette_;
};

}  // namespace

ToastView::ToastView(QWidget* parent) : QWidget(parent), palette_(&panelPalette(Theme::light)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    button_ = new ToastButton(palette_, this);
    button_->hide();
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onAction_) onAction_();
    });
    hide();
}

void ToastView::setLook(const PanelPalette& palette) {
    if (palette_ == &palette) return;  // asked at every change of the main screen
    palette_ = &palette;
    button_->update();
    update();
}

void ToastView::showText(const QString& text) { showText(text, QString()); }

void ToastView::showText(const QString& text, const QString& action) {
    button_->setText(action);
    // Told apart from the rail's own buttons of the same label ("Undo") by what it acts on.
    button_->setAccessibleName(action.isEmpty() ? QString() : action + ": " + text);
    button_->setVisible(!action.isEmpty() && !text.isEmpty());
    // Only a toast with a button takes presses; otherwise they reach the board beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, action.isEmpty());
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
    const bool button = !button_->isHidden();
    const int buttonWidth = button ? button_->sizeHint().width() : 0;
    const int aside = button ? buttonWidth + buttonGap : 0;
    const qreal natural = metrics.horizontalAdvance(text_) + 2 * insetX + aside + 1;
    const int width = std::min(maxWidth, static_cast<int>(std::ceil(natural)));
    int height = static_cast<int>(std::ceil(textHeight(text_, font, width - 2 * insetX - aside))) + 2 * insetY;
    if (button) height = std::max(height, buttonHeight + 2 * buttonInsetY);
    setGeometry((window.width() - width) / 2, window.height() - toastBottomGap(window.width()) - height, width, height);
    if (button) button_->setGeometry(width - insetX + buttonPadding / 2 - buttonWidth, (height - buttonHeight) / 2, buttonWidth, buttonHeight);
}

QRectF ToastView::textRect() const {
    const int aside = button_->isHidden() ? 0 : button_->width() + buttonGap;
    return QRectF(rect()).adjusted(insetX, insetY, -insetX - aside, -insetY);
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette_->active);
    painter.drawRoundedRect(rect(), toastRadius, toastRadius);
    painter.setFont(uiFont(14, 500));
    painter.setPen(palette_->activeText);
    painter.drawText(textRect(), text_, toastTextOption());
}

}  // namespace quorvel
