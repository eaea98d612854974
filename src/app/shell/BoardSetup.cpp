// The board setup screen: the card's widgets, painted in the light panel look, showing what SetupFlow decides.
#include "app/shell/BoardSetup.h"

#include "app/shell/MainScreen.h"
#include "app/shell/PanelStyle.h"
#include "render/PainterText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Builds a scrolling page with one centred card and shows on it what the SetupFlow currently says.
// Typing, choices and clicks on the main button go into the flow; the flow's change callback runs
// render(), which takes a fresh SetupView, sets texts, visibility and enabled states, then has
// layOut() place the rows by hand. The callback is set once the widgets exist and cleared in the
// destructor. Skipping goes past the flow, straight to the owner's callback.
constexpr qreal fieldRadius = 16;
constexpr qreal fieldBorder = 1.5;
constexpr int fieldTextInset = 16;
constexpr int skipHeight = 36;

/// The screen never follows the board's theme.
const PanelPalette& look() { return panelPalette(Theme::light); }

// Sets three text roles together, so the colour holds whichever of them the widget draws its text
// with.
void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget.setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, qreal size, int weight, const QColor& colour) {
    auto* label = new QLabel(parent);
    label->setFont(uiFont(size, weight));
    label->setWordWrap(true);
    // Without this QLabel guesses the format, and a message that happens to contain tags would be
    // shown as rich text.
    label->setTextFormat(Qt::PlainText);
    setTextColour(*label, colour);
    return label;
}

/// A field's face: the hover background, and the text-coloured border while it has the focus.
void paintFieldFace(QPainter& painter, const QRectF& r, bool focused) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look().hover);
    painter.drawRoundedRect(r, fieldRadius, fieldRadius);
    if (!focused) return;
    // A pen is centred on its path, so the outline moves in by half its width, 0.75, and its
    // radius drops from 16 to 15.25. The border's outer edge then lies exactly on the face's edge.
    const qreal half = fieldBorder / 2;
    painter.setPen(QPen(look().text, fieldBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r.adjusted(half, half, -half, -half), fieldRadius - half, fieldRadius - half);
}

/// The white card with the panel border; its shadow is painted by the page beneath it.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look().border, 1));
        painter.setBrush(Qt::white);
        // The half pixel keeps the 1-pixel border sharp, and the smaller radius makes its outer
        // edge follow cardRadius, the same radius the page uses for the shadow.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), BoardSetup::cardRadius - 0.5, BoardSetup::cardRadius - 0.5);
    }
};

/// The key field: a frameless line edit inside the field face.
class KeyField final : public QWidget {
public:
    explicit KeyField(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)) {
        edit_->setFrame(false);
        edit_->setFont(uiFont(18, 400));
        edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, look().text);
        palette.setColor(QPalette::PlaceholderText, look().muted);
        edit_->setPalette(palette);
        // The focus belongs to the line edit, but the border that shows it is painted by this
        // widget, which therefore has to hear of the edit's focus changes.
        edit_->installEventFilter(this);
    }
    [[nodiscard]] QLineEdit* edit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintFieldFace(painter, rect(), edit_->hasFocus());
    }
    // The edit is inset at both sides so that the text clears the rounded corners: a field 456
    // wide gets an edit of 424.
    void resizeEvent(QResizeEvent*) override { edit_->setGeometry(fieldTextInset, 0, width() - 2 * fieldTextInset, height()); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        // The event is only observed; returning true would keep the focus change from the edit
        // itself.
        return false;
    }

private:
    QLineEdit* edit_;
};

/// "Choose" and then the flow's own list: a school of 100,000 classes is one shared list, read a row
/// at a time as the popup shows it, never copied into items.
class ChoiceModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void show(const ChoiceList& choices) {
        if (choices.sameAs(choices_)) return;
        beginResetModel();
        choices_ = choices;
        endResetModel();
    }
    [[nodiscard]] const ChoiceList& choices() const { return choices_; }
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1 + static_cast<int>(choices_.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) return {};
        const int row = index.row();
        if (row < 0 || row > static_cast<int>(choices_.size())) return {};
        return row == 0 ? toQString(setupText::choose) : toQString(choices_[static_cast<size_t>(row - 1)]);
    }

private:
    ChoiceList choices_;
};

/// The popup drops below the field, as long as its rows allow, instead of covering it: placed over
/// the field, Qt measures every row's text first to size it.
class DropDownStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* answer) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

/// A choice field ("Choose" and the choices) in the field face, with a chevron at its end.
class ChoiceField final : public QComboBox {
public:
    explicit ChoiceField(QWidget* parent) : QComboBox(parent), model_(new ChoiceModel(this)) {
        setFont(uiFont(18, 400));
        // Sized by the card, not by its longest choice.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        auto* list = new QListView(this);
        list->setUniformItemSizes(true);  // laid out without asking each of its rows
        list->setFont(uiFont(18, 400));
        setView(list);
        setModel(model_);
        static QPointer<DropDownStyle> dropDown;
        if (!dropDown) {
            dropDown = new DropDownStyle;
            dropDown->setParent(QApplication::instance());
        }
        setStyle(dropDown);
        setCursor(Qt::PointingHandCursor);
    }
    /// Shows "Choose" and `choices`, `chosen` current (empty for "Choose").
    void showChoices(const ChoiceList& choices, const std::string& chosen) {
        const QSignalBlocker quiet(this);
        model_->show(choices);
        const int row = currentIndex();
        if (row > 0 && static_cast<size_t>(row) <= choices.size() && choices[static_cast<size_t>(row - 1)] == chosen) return;
        const auto at = chosen.empty() ? choices.end() : std::find(choices.begin(), choices.end(), chosen);
        setCurrentIndex(at == choices.end() ? 0 : 1 + static_cast<int>(at - choices.begin()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!isEnabled()) painter.setOpacity(disabledOpacity);
        paintFieldFace(painter, rect(), hasFocus());
        const int chevron = 12;
        // Room is kept for the chevron and a gap of 8 before it: a field 456 wide leaves 404 for
        // the entry, and a longer one is cut with an ellipsis.
        const QRectF textBox(fieldTextInset, 0, width() - 2 * fieldTextInset - chevron - 8, height());
        painter.setFont(font());
        painter.setPen(look().text);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textBox.width()));
        // The chevron's centre, with its right end at the text inset. In a field of 456 by 60 it
        // is (434, 30), and the stroke runs (428, 27), (434, 33), (440, 27).
        const QPointF c(width() - fieldTextInset - chevron / 2.0, height() / 2.0);
        QPainterPath path;
        path.moveTo(c + QPointF(-chevron / 2.0, -chevron / 4.0));
        path.lineTo(c + QPointF(0, chevron / 4.0));
        path.lineTo(c + QPointF(chevron / 2.0, -chevron / 4.0));
        painter.setPen(QPen(look().muted, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

private:
    ChoiceModel* model_;
};

/// Qt names a choice field on Linux by its current entry and leaves its label to a relation; a screen
/// reader or a script finds "Standard" and "Division" by name, with the entry as the value.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(ChoiceField* field) : QAccessibleWidget(field, QAccessible::ComboBox) {}
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        // Press opens the list too, although actionNames() doesn't offer it, so a client that asks
        // for the usual button action still gets the choices.
        if (action == showMenuAction() || action == pressAction()) box()->showPopup();
        else QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a ChoiceField.
    [[nodiscard]] QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Qt calls this for objects of many kinds. The class name is no help, since ChoiceField has no
// Q_OBJECT and reports its base's name, so the object's real type is tested. Null for everything
// else lets Qt go on to its other interfaces.
QAccessibleInterface* choiceAccessible(const QString&, QObject* object) {
    auto* field = dynamic_cast<ChoiceField*>(object);
    return field ? new ChoiceAccessible(field) : nullptr;
}

enum class SetupButtonKind { Main, Skip };

/// "Next" / "Finish" in the active colours, or the muted "Skip for now". Reachable with Tab, unlike
/// the board's controls: here the keyboard belongs to the form. Shows a ring while Tab has put the
/// focus on it.
class SetupButton final : public QAbstractButton {
public:
    SetupButton(SetupButtonKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        // A click leaves the focus where the typing is.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(kind == SetupButtonKind::Main ? uiFont(18, 650) : uiFont(15, 400));
    }
    // The text's width rounded up plus 12 at each side. layOutCard() uses this size for the skip
    // button; the main button is stretched to the card's inner width instead.
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 24, kind_ == SetupButtonKind::Main ? BoardSetup::fieldHeight : skipHeight};
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        // The reason is known only in this event, so it is kept for paintEvent(). Focus regained
        // in another way, such as by the window becoming active again, clears the ring.
        keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (!isEnabled()) painter.setOpacity(disabledOpacity);
        QRectF r = rect();
        if (isDown()) {
            const QPointF c = r.center();
            // Scales about the button's centre: move the centre to the origin, scale, move back.
            // Everything painted after this, face, ring and text, shrinks together.
            painter.translate(c);
            painter.scale(textPressScale, textPressScale);
            painter.translate(-c);
        }
        const PanelPalette& p = look();
        if (kind_ == SetupButtonKind::Main) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.active);
            painter.drawRoundedRect(r, fieldRadius, fieldRadius);
        }
        if (hasFocus() && keyboardFocus_) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the 2-pixel pen, so the ring lies wholly inside the button and
            // follows its corners.
            painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), fieldRadius - 1, fieldRadius - 1);
        }
        painter.setFont(font());
        painter.setPen(kind_ == SetupButtonKind::Main ? p.activeText : p.muted);
        painter.drawText(r, Qt::AlignCenter, text());
    }

private:
    SetupButtonKind kind_;
    bool keyboardFocus_ = false;
};

}  // namespace

// Copies of the returned function share one collator. In numeric mode "9" sorts before "10", where
// a plain text comparison would put it after. The collator's result is folded to -1, 0 or 1.
Collation localeCollation() {
    auto collator = std::make_shared<QCollator>();
    collator->setNumericMode(true);
    return [collator](std::string_view a, std::string_view b) {
        const int c = collator->compare(toQString(a), toQString(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
}

/// The scrolled content: the page colour, the card centred on it, the card's shadow beneath.
class BoardSetup::Page final : public QWidget {
public:
    using QWidget::QWidget;
    // Set by BoardSetup once the card exists; until then the page paints its background alone.
    QWidget* card = nullptr;

protected:
    ShadowCache shadows;

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(MainScreen::loadingColour));
        // A child can't paint outside its own rectangle, where the shadow falls, so the page draws
        // it from the card's current geometry.
        if (card) paintPanelShadows(painter, QRectF(card->geometry()), cardRadius, look(), shadows);
    }
};

BoardSetup::BoardSetup(ClassServiceClient& client, QWidget* parent)
    : QWidget(parent), flow_(std::make_unique<SetupFlow>(client, localeCollation())) {
    // A promise to Qt that paintEvent() covers every pixel, which its fillRect() does; Qt then
    // skips clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The factory list belongs to the whole process, so the static makes sure the factory is added
    // once, however many setup screens are created.
    static const bool accessible = [] {
        QAccessible::installFactory(choiceAccessible);
        return true;
    }();
    (void)accessible;
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layOut() sizes the page itself, as its height depends on how the text wraps at the card's
    // width.
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    page_ = new Page;
    // The scroll area takes ownership of the page, which is why it is created without a parent.
    scroll_->setWidget(page_);
    scroll_->viewport()->installEventFilter(this);
    // A finger drag scrolls the page; with the touch gesture a mouse drag doesn't.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);

    card_ = new Card(page_);
    page_->card = card_;
    const PanelPalette& p = look();
    title_ = makeLabel(card_, 30, 700, p.text);
    QFont titleFont = title_->font();
    // Absolute spacing is in pixels, so this tightens the 30-pixel title by 0.6 between letters.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * 30);
    title_->setFont(titleFont);
    title_->setText(toQString(setupText::title));
    text_ = makeLabel(card_, 18, 400, p.muted);

    auto* field = new KeyField(card_);
    keyField_ = field;
    key_ = field->edit();
    key_->setPlaceholderText(toQString(setupText::keyPlaceholder));
    key_->setAccessibleName(toQString(setupText::keyName));
    // The key is a credential on a screen the whole class can see: it is never shown, copied,
    // predicted or remembered by an input method.
    key_->setEchoMode(QLineEdit::Password);
    key_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData | Qt::ImhHiddenText);
    connect(key_, &QLineEdit::textChanged, this, [this](const QString& text) { flow_->setKeyText(text.toStdString()); });
    // Return does what the main button does at the key stage.
    connect(key_, &QLineEdit::returnPressed, this, [this] { flow_->next(); });

    gradeLabel_ = makeLabel(card_, 16, 600, p.text);
    gradeLabel_->setText(toQString(setupText::standard));
    grade_ = new ChoiceField(card_);
    grade_->setAccessibleName(toQString(setupText::standard));
    gradeLabel_->setBuddy(grade_);
    sectionLabel_ = makeLabel(card_, 16, 600, p.text);
    sectionLabel_->setText(toQString(setupText::division));
    section_ = new ChoiceField(card_);
    section_->setAccessibleName(toQString(setupText::division));
    sectionLabel_->setBuddy(section_);
    // activated comes from the user's choice alone, not from setCurrentIndex(), so render() can't
    // set off a choice through it.
    connect(grade_, &QComboBox::activated, this, [this](int index) {
        const SetupView v = flow_->view();
        // Row 1 is grades[0], and row 0 gives an empty string, meaning no choice. The row is
        // checked against a view taken now, so an index beyond the current list also counts as no
        // choice instead of reading past the end.
        flow_->chooseGrade(index <= 0 || index > static_cast<int>(v.grades.size()) ? std::string() : v.grades[static_cast<size_t>(index - 1)]);
    });
    connect(section_, &QComboBox::activated, this, [this](int index) {
        const SetupView v = flow_->view();
        flow_->chooseSection(index <= 0 || index > static_cast<int>(v.sections.size()) ? std::string()
                                                                                        : v.sections[static_cast<size_t>(index - 1)]);
    });

    main_ = new SetupButton(SetupButtonKind::Main, card_);
    // One button serves both stages, so the flow is asked for its stage at the click and nothing
    // has to be reconnected when the stage changes.
    connect(main_, &QAbstractButton::clicked, this, [this] {
        if (flow_->view().stage == SetupStage::Key) flow_->next();
        else flow_->finish();
    });
    error_ = makeLabel(card_, 16, 600, p.danger);
    skip_ = new SetupButton(SetupButtonKind::Skip, card_);
    skip_->setText(toQString(setupText::skip));
    connect(skip_, &QAbstractButton::clicked, this, [this] {
        if (onSkip_) onSkip_();
    });

    // Set only now because render() touches every widget made above. The direct call after it
    // shows the starting state, for which no change is reported.
    flow_->setOnChange([this] { render(); });
    render();
}

BoardSetup::~BoardSetup() {
    // The flow's last change must not reach widgets that are going.
    flow_->setOnChange({});
}

void BoardSetup::setOnDone(std::function<void(BoardLink)> onDone) { flow_->setOnDone(std::move(onDone)); }

// The flow isn't told of a skip. With an empty callback the skip button does nothing.
void BoardSetup::setOnSkip(std::function<void()> onSkip) { onSkip_ = std::move(onSkip); }

void BoardSetup::workOn(Executor& worker, Executor& ui) { flow_->workOn(worker, ui); }

void BoardSetup::begin() {
    flow_->restart();
    {
        // The flow has just been restarted; without the blocker, clearing the field would reach it
        // through textChanged as if the key had been edited.
        const QSignalBlocker quiet(key_);
        key_->clear();
    }
    scroll_->verticalScrollBar()->setValue(0);
    key_->setFocus(Qt::OtherFocusReason);
}

QRect BoardSetup::cardGeometry() const { return QRect(card_->mapTo(this, QPoint(0, 0)), card_->size()); }

void BoardSetup::render() {
    const SetupView v = flow_->view();
    const bool keyStage = v.stage == SetupStage::Key;
    const bool classStage = v.stage == SetupStage::Class;
    // Hiding the key field would hand its focus to the next control, as if Tab had been pressed.
    const bool keyHadFocus = keyField_->isAncestorOf(QApplication::focusWidget());
    text_->setText(toQString(v.text));
    keyField_->setVisible(keyStage);
    for (QWidget* w : {static_cast<QWidget*>(gradeLabel_), static_cast<QWidget*>(grade_), static_cast<QWidget*>(sectionLabel_),
                       static_cast<QWidget*>(section_)})
        w->setVisible(classStage);
    // Out of the class stage the lists are empty: the hidden fields keep no school alive.
    static_cast<ChoiceField*>(grade_)->showChoices(v.grades, v.grade);
    static_cast<ChoiceField*>(section_)->showChoices(v.sections, v.section);
    if (classStage) {
        grade_->setEnabled(!v.busy);
        section_->setEnabled(v.sectionEnabled);
    }
    main_->setVisible(!v.mainButton.empty());
    main_->setText(toQString(v.mainButton));
    main_->setEnabled(v.mainEnabled);
    error_->setText(toQString(v.error));
    error_->setVisible(!v.error.empty());
    // The key field went with the key stage: the focus goes to the first choice.
    if (classStage && shown_.stage == SetupStage::Key && keyHadFocus) grade_->setFocus(Qt::OtherFocusReason);
    shown_ = v;
    layOut();
}

// Works down the card with y, giving no space to hidden rows. With a title 36 high and a text of
// 22, the key stage runs: title at 32, text at 82, key field at 118, main button at 192, skip at
// 266. Adding its 36 and the bottom inset of 32 gives a height of 334.
int BoardSetup::layOutCard(int width) {
    // A card 520 wide leaves 456 for the rows; the lower bound keeps a very narrow window from
    // giving negative widths.
    const int inner = std::max(0, width - 2 * cardInset);
    int y = cardInset;
    const auto place = [&](QWidget* w, int height) {
        w->setGeometry(cardInset, y, inner, height);
        y += height + rowGap;
    };
    // Keeps a label close to its field, 6 apart, with the full row gap after the pair: a label 20
    // high at y puts the field at y + 26 and the next row at y + 100.
    const auto labelled = [&](QLabel* label, QWidget* field) {
        const int h = label->heightForWidth(inner);
        label->setGeometry(cardInset, y, inner, h);
        y += h + labelGap;
        place(field, fieldHeight);
    };
    place(title_, title_->heightForWidth(inner));
    place(text_, text_->heightForWidth(inner));
    // Asks whether the row would show if the card did. isVisible() would be false until the whole
    // window is on screen, and a layout made before that would leave the rows out.
    if (keyField_->isVisibleTo(card_)) place(keyField_, fieldHeight);
    if (grade_->isVisibleTo(card_)) {
        labelled(gradeLabel_, grade_);
        labelled(sectionLabel_, section_);
    }
    if (main_->isVisibleTo(card_)) place(main_, fieldHeight);
    if (error_->isVisibleTo(card_)) place(error_, error_->heightForWidth(inner));
    const QSize skip = skip_->sizeHint();
    const int skipWidth = std::min(inner, skip.width());
    // Centred at its own width: 120 wide within 456 starts at 32 + 168 = 200. The gap above it was
    // already added by the row before.
    skip_->setGeometry(cardInset + (inner - skipWidth) / 2, y, skipWidth, skip.height());
    return y + skip.height() + cardInset;
}

void BoardSetup::layOut() {
    const QSize viewport = scroll_->viewport()->size();
    // A viewport 1000 wide gives the full 520, one of 400 gives 368. The width has to be known
    // first, as wrapped labels decide the height.
    const int width = std::max(0, std::min(cardMaxWidth, viewport.width() - 2 * edgeGap));
    const int height = layOutCard(width);
    // The page is at least as tall as the viewport, so a short card can be centred: 500 in 800
    // starts at 150. A card 900 high makes the page 932 and starts at 16, and the rest is reached
    // by scrolling.
    const int pageHeight = std::max(viewport.height(), height + 2 * edgeGap);
    page_->resize(viewport.width(), pageHeight);
    card_->setGeometry((viewport.width() - width) / 2, std::max(edgeGap, (pageHeight - height) / 2), width, height);
    // The shadow lies outside the card, so moving or resizing the card doesn't by itself repaint
    // all of it.
    page_->update();
}

void BoardSetup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(MainScreen::loadingColour));
}

void BoardSetup::resizeEvent(QResizeEvent*) {
    // The scroll area is resized first because layOut() reads the size of its viewport.
    scroll_->setGeometry(rect());
    layOut();
}

bool BoardSetup::eventFilter(QObject* watched, QEvent* event) {
    // The scroll bar came or went: the card's width follows the room left.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layOut();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
