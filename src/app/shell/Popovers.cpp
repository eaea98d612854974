// The popovers.
#include "app/shell/Popovers.h"

#include "core/geom/Measurements.h"
#include "render/PainterText.h"
#include "core/geom/ShapeCatalogue.h"

#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvel {
namespace {

constexpr int entranceMs = 140;
// How many px below its place a popover starts its entrance.
constexpr int entranceRise = 6;

}  // namespace

PopoverPanel::PopoverPanel(QWidget* parent) : Panel(popoverRadius, parent) { hide(); }

void PopoverPanel::showAt(const QRect& target) {
    // Asks whether the panel itself was hidden. isVisible() would also be false while the window
    // is not shown, and a second call would then start a second entrance.
    const bool arriving = isHidden();
    target_ = target;
    if (!arriving) {
        // During an entrance the animation owns the position and reads target_ at each frame, so
        // only the size is set here. Setting the whole geometry would make the panel jump.
        if (!entrance_) setGeometry(target);
        else resize(target.size());
        return;
    }
    setGeometry(target.translated(0, entranceRise));
    auto* effect = new QGraphicsOpacityEffect(this);
    // Transparent before show(), so that the panel does not flash at full strength before the
    // first frame.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    show();
    raise();
    entrance_ = new QVariantAnimation(this);
    entrance_->setDuration(entranceMs);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setEasingCurve(QEasingCurve::OutCubic);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this, effect](const QVariant& value) {
        const double t = value.toDouble();
        effect->setOpacity(t);
        // Moves up as it fades in: at t = 0.5 the panel is still 3 px below its target. The hook
        // runs last, so that it finds this frame's opacity and position.
        move(target_.topLeft() + QPoint(0, static_cast<int>(std::lround((1 - t) * entranceRise))));
        if (onFrame_) onFrame_();
    });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // The effect renders through an offscreen picture; once in, draw directly again.
        setGraphicsEffect(nullptr);
        // The animation is still sending this signal, so it may not be deleted on the spot. The
        // null pointer tells showAt that the entrance is over.
        entrance_->deleteLater();
        entrance_ = nullptr;
        // Lands exactly on the latest target, which may have changed along the way.
        setGeometry(target_);
        if (onFrame_) onFrame_();
    });
    entrance_->start();
}

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QLabel(text.toUpper(), parent) {
    QFont font = uiFont(13, 650);
    // Spacing of 0.06 of the 13 px font size, about 0.8 px.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.06 * 13);
    setFont(font);
    // Assistive technology gets the text as written, not the capitals on show.
    setAccessibleName(text);
}

void SectionLabel::setLook(const PanelPalette& look) { setTextColour(this, look.muted); }

// Shapes.

namespace {

constexpr int shapesInset = 12;
constexpr int shapesBottomInset = 14;
constexpr int groupGap = 10;
constexpr int columnMin = 96;
constexpr int entryHeight = 72;
constexpr int titleGap = 6;

// At most 560 px, and less in a narrow window: one 600 px wide gives 420.
int shapesWidth(QSize window) { return std::min(560, window.width() - 180); }

}  // namespace

ShapesPopover::ShapesPopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layOut gives the content its size, so the scroll area must not stretch it.
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget;
    scroll_->setWidget(content_);
    // The panel shows through the list (setWidget turns filling on).
    content_->setAutoFillBackground(false);
    // A finger drags the list; a tap still presses an entry.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    // Titles and button groups are added in step, because layOut pairs them by index.
    for (const ShapeGroup& group : shapeCatalogue()) {
        titles_.push_back(new SectionLabel(toQString(group.title), content_));
        auto& buttons = groups_.emplace_back();
        for (const ShapeEntry& entry : group.items) {
            auto* button = new ShapeEntryButton(std::string(entry.kind), toQString(entry.label), content_);
            connect(button, &QAbstractButton::clicked, this, [&actions, kind = parseItemKind(entry.kind)] { actions.chooseShape(kind); });
            buttons.push_back(button);
        }
    }
}

// Const because it moves only child widgets, which lets the const sizeFor call it. The content's
// height afterwards is the height of the whole list.
void ShapesPopover::layOut(int width) const {
    const int inner = width - 2 * shapesInset;
    // One gap is added because n columns have n − 1 gaps. A width of 560 leaves 536 inside, so
    // (536 + 4) / 100 gives 5 columns, each (536 − 16) / 5 = 104 px wide. At least one column
    // keeps the next division valid in a very narrow window.
    const int columns = std::max(1, (inner + controlGap) / (columnMin + controlGap));
    const int column = (inner - (columns - 1) * controlGap) / columns;
    int y = 0;
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (g > 0) y += groupGap;
        SectionLabel* title = titles_[g];
        title->setGeometry(4, y, inner - 4, title->sizeHint().height());
        y += title->height() + titleGap;
        const auto& buttons = groups_[g];
        for (size_t i = 0; i < buttons.size(); ++i) {
            const int c = static_cast<int>(i) % columns;
            // Steps down before the first entry of each further row; the last row's height is
            // added after the loop. Six entries in five columns take 72 + 4 + 72 = 148 px.
            if (i > 0 && c == 0) y += entryHeight + controlGap;
            buttons[i]->setGeometry(c * (column + controlGap), y, column, entryHeight);
        }
        y += entryHeight;
    }
    content_->resize(inner, y);
}

QSize ShapesPopover::sizeFor(QSize window) const {
    const int width = shapesWidth(window);
    layOut(width);
    // As tall as the list needs, but 32 px less than the window at most.
    const int height = std::min(content_->height() + shapesInset + shapesBottomInset, window.height() - 32);
    scroll_->setGeometry(shapesInset, shapesInset, width - 2 * shapesInset, height - shapesInset - shapesBottomInset);
    // A scroll bar takes room from the entries only when the list must scroll.
    if (content_->height() > scroll_->height()) layOut(width - scroll_->verticalScrollBar()->sizeHint().width());
    // The height stands even if the narrower columns made the list longer: a list that must scroll
    // has already reached the window's limit.
    return {width, height};
}

void ShapesPopover::sync(const ShellView& view) {
    setLook(view.palette);
    for (SectionLabel* title : titles_) title->setLook(view.palette);
    for (const auto& buttons : groups_)
        for (ShapeEntryButton* button : buttons) {
            button->setLook(view.palette);
            // An entry lights up only while the shape tool is active, even if its kind was the
            // last one chosen.
            button->setHighlighted(view.ui.tool.is(ToolKind::shape) && kindName(view.ui.tool.shape) == button->kind());
        }
}

// Background.

namespace {
constexpr int rowHeight = 52;
constexpr int backgroundWidth = 220;
}  // namespace

BackgroundPopover::BackgroundPopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    int y = panelInset;
    for (const BackgroundChoice& choice : backgroundChoices) {
        auto* row = new RowButton(std::string(backgroundName(choice.id)), toQString(choice.label), this);
        row->setGeometry(panelInset, y, backgroundWidth - 2 * panelInset, rowHeight);
        y += rowHeight + controlGap;
        connect(row, &QAbstractButton::clicked, this, [&actions, id = choice.id] { actions.setBackground(id); });
        rows_.emplace_back(choice.id, row);
    }
}

// The rows were placed in the constructor, so this only adds up their height. Four rows would give
// 12 + 208 + 12 = 232 px.
QSize BackgroundPopover::sizeFor(QSize) const {
    const int n = static_cast<int>(rows_.size());
    return {backgroundWidth, 2 * panelInset + n * rowHeight + (n - 1) * controlGap};
}

void BackgroundPopover::sync(const ShellView& view) {
    setLook(view.palette);
    // Each note has its own background, so the highlight follows the note on show.
    const Background current = currentPage(view.document)->background;
    for (auto& [id, row] : rows_) {
        row->setLook(view.palette);
        row->setHighlighted(id == current);
    }
}

// Measurements.

namespace {
constexpr int measureWidth = 330;
constexpr int measureInset = 12;
constexpr int rowGap = 10;
constexpr int chipGap = 6;
}  // namespace

MeasurePopover::MeasurePopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    switch_ = new SwitchRow("Show measurements", "Side lengths and angles on every shape", this);
    // Toggled, not clicked: assistive technology flips a switch without clicking it.
    connect(switch_, &QAbstractButton::toggled, this, [&actions](bool on) { actions.setMeasureShown(on); });
    units_ = new SectionLabel(QString::fromUtf8("Units · 1 grid square = 1 cm"), this);
    for (const MeasureUnit& unit : measureUnits()) {
        auto* chip = new ChipButton(toQString(unit.label), this);
        connect(chip, &QAbstractButton::clicked, this, [&actions, id = std::string(unit.id)] { actions.setMeasureUnit(id); });
        chips_.emplace_back(std::string(unit.id), chip);
    }
    angle_ = new LinkButton(QString::fromUtf8("Measure an angle →"), this);
    // The links go through the same action as an entry in the shapes list.
    connect(angle_, &QAbstractButton::clicked, this, [&actions] { actions.chooseShape(ItemKind::angle); });
    length_ = new LinkButton(QString::fromUtf8("Measure a length →"), this);
    connect(length_, &QAbstractButton::clicked, this, [&actions] { actions.chooseShape(ItemKind::ruler); });
    layOut();
}

// Places the controls from top to bottom and returns the height they need, which sizeFor passes
// on.
int MeasurePopover::layOut() const {
    const int inner = measureWidth - 2 * measureInset;
    int y = measureInset;
    const int switchHeight = switch_->heightFor(inner);
    switch_->setGeometry(measureInset, y, inner, switchHeight);
    y += switchHeight + rowGap;
    units_->setGeometry(measureInset + 4, y, inner - 4, units_->sizeHint().height());
    y += units_->height() + rowGap;
    // Wide system fonts would push the last chip onto a row of its own; trim the padding first.
    int natural = -chipGap;
    // The sum starts at minus one gap, so n chips count n − 1 gaps.
    for (auto& [id, chip] : chips_) natural += chip->sizeHint().width() + chipGap;
    const int count = static_cast<int>(chips_.size());
    // Shares the excess among the chips, rounded up so that they really fit. With 306 px of room,
    // four chips needing 320 lose (14 + 3) / 4 = 4 px each. No chip loses more than 14 px; beyond
    // that the row wraps.
    const int trim = natural > inner ? std::min(14, (natural - inner + count - 1) / count) : 0;
    int x = measureInset;
    for (auto& [id, chip] : chips_) {
        const QSize size = chip->sizeHint() - QSize(trim, 0);
        // The first chip of a row stays there even if it is too wide, since wrapping it would only
        // leave an empty row.
        if (x > measureInset && x + size.width() > measureInset + inner) {
            x = measureInset;
            y += size.height() + chipGap;
        }
        chip->setGeometry(x, y, size.width(), size.height());
        x += size.width() + chipGap;
    }
    y += 40 + rowGap;
    for (LinkButton* link : {angle_, length_}) {
        link->setGeometry(measureInset + 2, y, link->sizeHint().width(), link->sizeHint().height());
        y += link->height() + rowGap;
    }
    // The gap after the last link gives way to the bottom inset.
    return y - rowGap + measureInset;
}

QSize MeasurePopover::sizeFor(QSize) const { return {measureWidth, layOut()}; }

void MeasurePopover::sync(const ShellView& view) {
    setLook(view.palette);
    // A document without measurement settings shows the defaults.
    const MeasureSettings measure = view.document.measure.value_or(MeasureSettings{});
    switch_->setLook(view.palette);
    switch_->setOn(measure.show);
    units_->setLook(view.palette);
    for (auto& [id, chip] : chips_) {
        chip->setLook(view.palette);
        chip->setHighlighted(id == measure.unit);
    }
    angle_->setLook(view.palette);
    length_->setLook(view.palette);
}

// Delete.

namespace {
// A popover's buttons in a row at `y`, the first ending at `right`, 8 px apart.
void placeFromTheRight(std::initializer_list<TextButton*> buttons, int right, int y) {
    // The first button listed ends up rightmost. With right at 246, a button 80 px wide goes to
    // 166 and the next one ends at 158. The widths are read as they are, so the buttons must have
    // their size before this.
    for (TextButton* button : buttons) {
        right -= button->width();
        button->move(right, y);
        right -= 8;
    }
}

constexpr int deleteWidth = 260;
constexpr int deleteInset = 14;
constexpr int deleteButtonHeight = 44;
}  // namespace

DeletePopover::DeletePopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    title_ = new QLabel(this);
    title_->setFont(uiFont(16, 700));
    title_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setFont(uiFont(14, 400));
    detail_->setWordWrap(true);
    cancel_ = new TextButton("Cancel", this);
    cancel_->setHeight(deleteButtonHeight);
    connect(cancel_, &QAbstractButton::clicked, this, [&actions] { actions.closePopover(); });
    delete_ = new TextButton("Delete", this, TextButtonKind::Danger);
    delete_->setHeight(deleteButtonHeight);
    connect(delete_, &QAbstractButton::clicked, this, [&actions] { actions.deleteNote(); });
}

int DeletePopover::layOut() const {
    const int inner = deleteWidth - 2 * deleteInset;
    int y = deleteInset;
    // The width is fixed, so a longer text wraps and makes the popover taller.
    title_->setGeometry(deleteInset, y, inner, title_->heightForWidth(inner));
    y += title_->height() + 4;
    detail_->setGeometry(deleteInset, y, inner, detail_->heightForWidth(inner));
    y += detail_->height() + 12;
    placeFromTheRight({delete_, cancel_}, deleteWidth - deleteInset, y);
    return y + deleteButtonHeight + deleteInset;
}

QSize DeletePopover::sizeFor(QSize) const { return {deleteWidth, layOut()}; }

void DeletePopover::sync(const ShellView& view) {
    setLook(view.palette);
    const BoardDocument& doc = view.document;
    // Notes are indexed from 0 but counted from 1 on screen: index 2 reads "Delete note 3?".
    title_->setText(QString("Delete note %1?").arg(doc.current + 1));
    detail_->setText(doc.pages.size() == 1 ? QString::fromUtf8("It's the only note, so a blank one takes its place.")
                                           : QString::fromUtf8("This can't be undone."));
    setTextColour(title_, view.palette.text);
    QColor muted = view.palette.text;
    muted.setAlphaF(0.7f);
    setTextColour(detail_, muted);
    cancel_->setLook(view.palette);
    delete_->setLook(view.palette);
}

// Update.

namespace {
constexpr int updateWidth = 320;
constexpr int updateInset = 14;
constexpr int updateNotesHeight = 160;
}  // namespace

UpdatePopover::UpdatePopover(ShellActions& actions, QWidget* parent) : PopoverPanel(parent) {
    title_ = new QLabel(this);
    title_->setFont(uiFont(16, 700));
    title_->setWordWrap(true);
    // Needs no parent here, because setWidget hands the label to the scroll area.
    notes_ = new QLabel;
    notes_->setFont(uiFont(14, 400));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);  // the manifest's text, never markup
    notesScroll_ = new QScrollArea(this);
    notesScroll_->setWidget(notes_);
    notesScroll_->setFrameShape(QFrame::NoFrame);
    notesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label takes the width of the viewport, so its text wraps there and scrolls only
    // downwards.
    notesScroll_->setWidgetResizable(true);
    notesScroll_->viewport()->setAutoFillBackground(false);
    notes_->setAutoFillBackground(false);
    QScroller::grabGesture(notesScroll_->viewport(), QScroller::TouchGesture);
    detail_ = new QLabel(this);
    detail_->setFont(uiFont(14, 400));
    detail_->setWordWrap(true);
    later_ = new TextButton("Later", this);
    later_->setHeight(deleteButtonHeight);
    connect(later_, &QAbstractButton::clicked, this, [&actions] { actions.closePopover(); });
    install_ = new TextButton("Update now", this);
    install_->setHeight(deleteButtonHeight);
    connect(install_, &QAbstractButton::clicked, this, [&actions] { actions.installUpdate(); });
}

int UpdatePopover::layOut() const {
    const int inner = updateWidth - 2 * updateInset;
    int y = updateInset;
    title_->setGeometry(updateInset, y, inner, title_->heightForWidth(inner));
    y += title_->height() + 6;
    // Reads the label's own hidden flag, set by sync. isVisible() would be false for as long as
    // the popover is closed, and the size taken before opening would leave out the notes.
    if (!notesScroll_->isHidden()) {
        // Short notes take just their own height; longer ones stop at 160 px and scroll.
        const int height = std::min(updateNotesHeight, notes_->heightForWidth(inner));
        notesScroll_->setGeometry(updateInset, y, inner, height);
        y += height + 8;
    }
    detail_->setGeometry(updateInset, y, inner, detail_->heightForWidth(inner));
    y += detail_->height() + 12;
    placeFromTheRight({install_, later_}, updateWidth - updateInset, y);
    return y + deleteButtonHeight + updateInset;
}

QSize UpdatePopover::sizeFor(QSize) const { return {updateWidth, layOut()}; }

void UpdatePopover::sync(const ShellView& view) {
    setLook(view.palette);
    // With no offer there is nothing to fill in, and the texts stay as they were.
    if (!view.updateOffer) return;
    const UpdateOffer& offer = *view.updateOffer;
    title_->setText(QString::fromStdString("Quorvel " + offer.version + " is ready"));
    // Missing notes and empty ones are treated alike: the list is hidden and layOut gives it no
    // room.
    const bool hasNotes = offer.notes && !offer.notes->empty();
    notesScroll_->setVisible(hasNotes);
    notes_->setText(hasNotes ? QString::fromStdString(*offer.notes) : QString());
    // The apk case gets its own texts, since there the user finishes the install by hand.
    detail_->setText(offer.apk ? QString::fromUtf8("This opens the download. Open the file when it finishes and tap Install. Your notes stay on the board.")
                               : QString::fromUtf8("The board closes for a few seconds and opens again. Your notes are saved first."));
    install_->setText(offer.apk ? "Download" : "Update now");
    install_->setAccessibleName(install_->text());
    install_->setHeight(deleteButtonHeight);  // the label's width
    // Disabled while an update is under way, so that a second click cannot ask for it again.
    install_->setEnabled(!view.updating);
    setTextColour(title_, view.palette.text);
    setTextColour(notes_, view.palette.text);
    QColor muted = view.palette.text;
    muted.setAlphaF(0.7f);
    setTextColour(detail_, muted);
    later_->setLook(view.palette);
    install_->setLook(view.palette);
    install_->setHighlighted(true);  // the main button, in the active colours
}

}  // namespace quorvel
