// The buttons of the rail, the dock and the popovers.
#include "app/shell/Controls.h"

#include "app/shell/Icons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <cmath>

namespace quorvel {

// Draws the shell's buttons and the pager label by hand with QPainter. The shared button base
// tracks palette, highlight and hover, and its paint handler sets opacity and scale before handing
// the painter to the subclass's face. Faces take their colours from the shared state helpers or
// straight from the palette. State setters only store a value and ask for a repaint, so nothing is
// drawn outside a paint event. Where a control computes its own size, the paddings there repeat
// those of its face and have to change with them.
ShellButton::ShellButton(QWidget* parent) : QAbstractButton(parent), palette_(&panelPalette(Theme::light)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

// Palettes are compared by address and only the pointer is kept, so a palette has to outlive the
// button, and editing one in place triggers no repaint here.
void ShellButton::setLook(const PanelPalette& palette) {
    if (palette_ == &palette) return;
    palette_ = &palette;
    update();
}

void ShellButton::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    update();
}

// An empty `name` falls back to the tooltip, so a button with only an icon still has something for
// a screen reader.
void ShellButton::setTexts(const QString& tooltip, const QString& name) {
    setToolTip(tooltip);
    setAccessibleName(name.isEmpty() ? tooltip : name);
}

// Records the bare pointer state. `isHovered()` also asks for an enabled button, so one disabled
// under the pointer loses its hover look and gets it back when enabled again.
void ShellButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShellButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Highlight wins over hover. "No background" is a colour with alpha 0, which is what the callers
// test for.
QColor ShellButton::stateBackground() const {
    if (highlighted_) return palette_->active;
    if (isHovered()) return palette_->hover;
    return Qt::transparent;
}

void ShellButton::paintStateBackground(QPainter& painter, const QRectF& r, qreal radius) const {
    const QColor bg = stateBackground();
    if (bg.alpha() == 0) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(bg);
    painter.drawRoundedRect(r, radius, radius);
}

QColor ShellButton::stateText() const { return highlighted_ ? palette_->activeText : palette_->text; }

void ShellButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) painter.setOpacity(disabledOpacity);
    const qreal scale = isDown() ? pressScale() : 1;
    if (scale != 1) {
        // Moving the origin to the centre and back makes the face shrink towards its middle
        // instead of the top left corner. At a scale of 0.9 a 40 px wide face spans 2 to 38. The
        // widget's own size stays the same.
        const QPointF c = QRectF(rect()).center();
        painter.translate(c);
        painter.scale(scale, scale);
        painter.translate(-c);
    }
    paintFace(painter);
}

// Icon button.

IconButton::IconButton(QWidget* parent) : ShellButton(parent) {}

void IconButton::setIcon(std::string name) {
    // `shapeIcon_` is part of the test because both setters share `icon_`: the same string can
    // name a line icon or a shape kind, and switching between the two still needs a repaint.
    if (icon_ == name && !shapeIcon_) return;
    icon_ = std::move(name);
    shapeIcon_ = false;
    update();
}

void IconButton::setShapeKind(std::string kind) {
    if (icon_ == kind && shapeIcon_) return;
    icon_ = std::move(kind);
    shapeIcon_ = true;
    update();
}

void IconButton::setSide(int side) { setFixedSize(side, side); }

void IconButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    paintStateBackground(painter, r, buttonRadius);
    // A 24 px box around the centre: in a 48 px button it runs from 12 to 36.
    const QRectF box(r.center() - QPointF(12, 12), QSizeF(24, 24));
    const QColor ink = stateText();
    if (!shapeIcon_) {
        paintIcon(painter, icon_, box, ink);
        return;
    }
    paintShapeIcon(painter, icon_, box, ink);
    // The caret says that the button opens a menu of kinds.
    const QPointF tip(r.right() - 7, r.bottom() - 7);
    // A right-angled triangle with 5 px legs, its right angle at `tip`, pointing into the corner.
    QPainterPath caret;
    caret.moveTo(tip);
    caret.lineTo(tip - QPointF(5, 0));
    caret.lineTo(tip - QPointF(0, 5));
    caret.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(caret);
}

// Text button.

TextButton::TextButton(const QString& label, QWidget* parent, TextButtonKind kind) : ShellButton(parent), kind_(kind) {
    setText(label);
    setAccessibleName(label);
}

void TextButton::setIcon(std::string name) {
    icon_ = std::move(name);
    updateGeometry();
    update();
}

void TextButton::setDot(QColor colour) {
    dot_ = colour;
    updateGeometry();
    update();
}

// Fixes the width from the label, icon and dot as they are now. A later `setIcon` or `setDot`
// changes the fixed size only at the next call of this, so call it after them.
void TextButton::setHeight(int height) {
    height_ = height;
    setFixedSize(sizeHint());
}

// Left padding 12, label, right padding 16, plus 32 for an icon or 18 for a dot. A label 80.3 px
// wide with an icon needs 140.3, rounded up to 141 so that the text is not cut. An icon takes
// precedence over a dot, as in `paintFace`.
QSize TextButton::sizeHint() const {
    const QFontMetricsF metrics(uiFont(16, 600));
    qreal width = 12 + metrics.horizontalAdvance(text()) + 16;
    if (!icon_.empty()) width += 24 + 8;
    else if (dot_) width += dotSize + 8;
    return {static_cast<int>(std::ceil(width)), height_};
}

void TextButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    QColor bg = stateBackground();
    QColor ink = stateText();
    // A danger button ignores the highlight: its fill depends only on hover and press, and its
    // text stays white.
    if (kind_ == TextButtonKind::Danger) {
        bg = isHovered() || isDown() ? dangerPressed : look().danger;
        ink = Qt::white;
    }
    if (bg.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(bg);
        painter.drawRoundedRect(r, buttonRadius, buttonRadius);
    }
    // `x` walks through the same paddings that `sizeHint` adds up, so both have to change
    // together.
    qreal x = 12;
    if (!icon_.empty()) {
        paintIcon(painter, icon_, QRectF(x, r.center().y() - 12, 24, 24), ink);
        x += 24 + 8;
    } else if (dot_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot_);
        painter.drawEllipse(QRectF(x, r.center().y() - dotSize / 2.0, dotSize, dotSize));
        x += dotSize + 8;
    }
    painter.setFont(uiFont(16, 600));
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Swatch.

SwatchButton::SwatchButton(std::string entry, QWidget* parent) : ShellButton(parent), entry_(std::move(entry)) {
    // No tooltip, only an accessible name such as "Colour ink".
    setTexts({}, "Colour " + QString::fromStdString(entry_));
}

void SwatchButton::setInkColour(const QColor& ink) {
    if (ink_ == ink) return;
    ink_ = ink;
    update();
}

void SwatchButton::paintFace(QPainter& painter) {
    const QPointF c = QRectF(rect()).center();
    qreal radius = 11;
    // The ring is two filled discs, the larger first. With the radius grown to 11.55, the outer
    // disc reaches 16.55 and the panel-coloured one 14.55, which leaves a 2 px ring and a 3 px gap
    // around the swatch.
    if (isHighlighted()) {
        radius *= 1.05;
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().text);
        painter.drawEllipse(c, radius + 5, radius + 5);
        painter.setBrush(look().panelFill);
        painter.drawEllipse(c, radius + 3, radius + 3);
    } else if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().hover);
        painter.drawEllipse(c, radius + 5, radius + 5);
    }
    painter.setPen(Qt::NoPen);
    // "ink" is the one entry that is no colour itself; it follows the colour given to
    // `setInkColour`. Other entries are parsed by QColor.
    painter.setBrush(entry_ == "ink" ? ink_ : QColor(QString::fromStdString(entry_)));
    painter.drawEllipse(c, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(cssColor("#0000001f"), 1));
    // The radius is half a pixel smaller so that the 1 px outline lies inside the swatch's edge.
    painter.drawEllipse(c, radius - 0.5, radius - 0.5);
}

// Size.

SizeButton::SizeButton(double size, QWidget* parent) : ShellButton(parent), size_(size) {
    setTexts({}, "Size " + QString::number(size));
}

void SizeButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    painter.setPen(Qt::NoPen);
    // Highlight and hover share one background here; the dot's colour tells the chosen size apart.
    if (isHighlighted() || isHovered()) {
        painter.setBrush(look().hover);
        painter.drawRoundedRect(r, 12, 12);
    }
    const qreal d = 4 + 1.3 * size_;
    painter.setBrush(isHighlighted() ? look().text : look().muted);
    // `drawEllipse` takes radii, hence the halves: size 10 gives a diameter of 17 and a radius of
    // 8.5.
    painter.drawEllipse(r.center(), d / 2, d / 2);
}

// Shapes popover entry.

ShapeEntryButton::ShapeEntryButton(std::string kind, const QString& label, QWidget* parent)
    : ShellButton(parent), kind_(std::move(kind)) {
    setText(label);
    setTexts(label);
}

void ShapeEntryButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    paintStateBackground(painter, r, 12);
    const QColor ink = stateText();
    const QFont font = uiFont(12.5, 500);
    const QFontMetricsF metrics(font);
    const QRectF label(4, 0, r.width() - 8, r.height());
    // The wrapped label is measured first, because its line count decides where the icon goes.
    // Icon, 6 px gap and label are centred as one block: in a 90 px high entry with an 18 px label
    // the block is 54 high, so the icon starts at 18 and the label at 54.
    const QRectF textBox = metrics.boundingRect(label, Qt::AlignHCenter | Qt::TextWordWrap, text());
    const qreal contentHeight = 30 + 6 + textBox.height();
    const qreal top = (r.height() - contentHeight) / 2;
    paintShapeIcon(painter, kind_, QRectF(r.center().x() - 15, top, 30, 30), ink);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(4, top + 36, r.width() - 8, textBox.height() + 2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     text());
}

// Background row.

RowButton::RowButton(std::string icon, const QString& label, QWidget* parent) : ShellButton(parent), icon_(std::move(icon)) {
    setText(label);
    setAccessibleName(label);
}

void RowButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    paintStateBackground(painter, r, 12);
    const QColor ink = stateText();
    paintIcon(painter, icon_, QRectF(14, r.center().y() - 12, 24, 24), ink);
    painter.setFont(uiFont(15, 500));
    painter.setPen(ink);
    // The label starts at 14 + 24 + 12 = 50, after padding, icon and gap, so its width is the
    // row's less the same 50.
    painter.drawText(QRectF(14 + 24 + 12, 0, r.width() - 50, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Unit chip.

ChipButton::ChipButton(const QString& label, QWidget* parent) : ShellButton(parent) {
    setText(label);
    setAccessibleName(label);
}

QSize ChipButton::sizeHint() const {
    const QFontMetricsF metrics(uiFont(15, 600));
    // Leaves 13 px on either side of the centred label, but never goes below 44: a 20.2 px label
    // gives 47, a 10 px label 44.
    return {std::max(44, static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 26))), 40};
}

void ChipButton::paintFace(QPainter& painter) {
    const QRectF r = rect();
    QColor bg = stateBackground();
    // A chip at rest borrows the hover colour, so its pill shape shows in every state.
    if (bg.alpha() == 0) bg = look().hover;
    painter.setPen(Qt::NoPen);
    painter.setBrush(bg);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.setFont(uiFont(15, 600));
    painter.setPen(stateText());
    painter.drawText(r, Qt::AlignCenter, text());
}

// Link.

LinkButton::LinkButton(const QString& label, QWidget* parent) : ShellButton(parent) {
    setText(label);
    setAccessibleName(label);
}

QSize LinkButton::sizeHint() const {
    const QFontMetricsF metrics(uiFont(14, 650));
    // The 4 extra pixels are the 2 px inset on each side in `paintFace`.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 4)), 28};
}

void LinkButton::paintFace(QPainter& painter) {
    QFont font = uiFont(14, 650);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(rect()).adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Switch row.

SwitchRow::SwitchRow(const QString& title, const QString& detail, QWidget* parent) : ShellButton(parent), detail_(detail) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    // Being checkable, the row flips its own checked state on a click, and `isChecked()` is the
    // only record of the switch.
    setCheckable(true);
}

void SwitchRow::setOn(bool on) {
    // Showing the document's value is no press.
    const QSignalBlocker quiet(this);
    setChecked(on);
    update();
}

namespace {

constexpr int switchPad = 10;
constexpr qreal trackWidth = 52;

// The height of 1000 is just ample room, so that the width alone decides where the text wraps.
QRectF detailBox(const QFontMetricsF& metrics, qreal width, const QString& text) {
    return metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::AlignLeft | Qt::TextWordWrap, text);
}

}  // namespace

// The words get what is left beside the track: at a width of 300 that is 300 - 20 - 52 - 12 = 216
// px. The detail is wrapped to that width, so a narrower row comes out taller. Title, a 2 px gap
// and detail then stack between the two pads.
int SwitchRow::heightFor(int width) const {
    const qreal words = width - 2 * switchPad - trackWidth - 12;
    const qreal title = QFontMetricsF(uiFont(15, 700)).height();
    const qreal detail = detailBox(QFontMetricsF(uiFont(13, 400)), words, detail_).height();
    return static_cast<int>(std::ceil(2 * switchPad + title + 2 + detail));
}

void SwitchRow::paintFace(QPainter& painter) {
    const QRectF r = rect();
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().hover);
        painter.drawRoundedRect(r, 12, 12);
    }
    // The track hangs from the right edge and the words take the space left of it, so the layout
    // here mirrors `heightFor`.
    const QRectF track(r.right() + 1 - switchPad - trackWidth, r.center().y() - 15, trackWidth, 30);
    const qreal words = track.left() - 12 - switchPad;
    const QFont titleFont = uiFont(15, 700);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    painter.setFont(titleFont);
    painter.setPen(look().text);
    painter.drawText(QRectF(switchPad, switchPad, words, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(uiFont(13, 400));
    painter.setPen(look().muted);
    painter.drawText(QRectF(switchPad, switchPad + titleHeight + 2, words, r.height()), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                     detail_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? accent : look().divider);
    painter.drawRoundedRect(track, 15, 15);
    // The 24 px knob keeps 3 px from the edges of the 30 px high track, so it travels 52 - 6 - 24
    // = 22 px between off and on.
    const qreal knobX = isChecked() ? track.right() - 3 - 24 : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 3, 24, 24));
}

// Pager.

PagerLabel::PagerLabel(QWidget* parent) : ShellButton(parent) {}

void PagerLabel::setPage(int number, int count) {
    const QString next = QString("Note %1 of %2").arg(number).arg(count);
    if (next == text_) return;
    text_ = next;
    setTexts("All notes", text_);
    updateGeometry();
    update();
}

namespace {

/// Width of `text` with every digit as wide as the widest digit.
qreal tabularWidth(const QFontMetricsF& metrics, const QString& text, qreal digit) {
    qreal w = 0;
    // Adds up single characters, just as `paintEvent` draws them, so the measured and the painted
    // width agree. "Note 1 of 9" and "Note 4 of 9" come out equally wide; only another digit
    // changes the width.
    for (QChar ch : text) w += ch.isDigit() ? digit : metrics.horizontalAdvance(ch);
    return w;
}

qreal widestDigit(const QFontMetricsF& metrics) {
    qreal w = 0;
    for (char c = '0'; c <= '9'; ++c) w = std::max(w, metrics.horizontalAdvance(QChar(c)));
    return w;
}

}  // namespace

QSize PagerLabel::sizeHint() const {
    const QFontMetricsF metrics(uiFont(16, 650));
    // The 16 px are spread as 8 on each side, since the text is painted centred.
    const qreal w = tabularWidth(metrics, text_, widestDigit(metrics)) + 16;
    return {std::max(96, static_cast<int>(std::ceil(w))), 40};
}

void PagerLabel::paintFace(QPainter& painter) {
    paintStateBackground(painter, QRectF(rect()), 16);
    const QFont font = uiFont(16, 650);
    const QFontMetricsF metrics(font);
    const qreal digit = widestDigit(metrics);
    qreal x = (width() - tabularWidth(metrics, text_, digit)) / 2;
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    painter.setFont(font);
    painter.setPen(stateText());
    for (QChar ch : text_) {
        const qreal advance = metrics.horizontalAdvance(ch);
        if (ch.isDigit()) {
            painter.drawText(QPointF(x + (digit - advance) / 2, baseline), QString(ch));
            x += digit;
        } else {
            painter.drawText(QPointF(x, baseline), QString(ch));
            x += advance;
        }
    }
}

}  // namespace quorvel
