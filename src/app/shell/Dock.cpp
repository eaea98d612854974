// The dock.
#include "app/shell/Dock.h"

#include <QPainter>
#include <QSignalBlocker>

namespace quorvel {

// Builds the dock from three rows of controls and keeps them in step with the document. The
// constructor creates the controls and connects their clicks to the shell's actions; a click
// changes nothing here directly. `sync` then copies the view's state into the controls and lays
// out each row last, because the layout reads the controls' final sizes and visibility.
RowPanel::RowPanel(QWidget* parent) : Panel(panelRadius, parent) {}

// The order of the calls is the order from left to right. The row only points to the control, and
// nothing moves until the next `layOut`.
void RowPanel::add(QWidget* control, bool dividerBefore) { slots_.push_back({control, dividerBefore}); }

void RowPanel::layOut(int buttonSize) {
    // Keeps the old positions for the comparison at the end; the `clear()` after the move puts the
    // vector back into a known empty state.
    const std::vector<int> before = std::move(dividers_);
    dividers_.clear();
    int x = panelInset;
    bool first = true;
    for (const Slot& slot : slots_) {
        // `isHidden()` is true only for a control hidden explicitly, so the row can be laid out
        // before its window is shown.
        if (slot.control->isHidden()) continue;
        if (!first) x += controlGap;
        // The first visible control gets no divider, even if it asked for one. Otherwise the line
        // has the gap plus 6 px on both sides: with a 4 px gap and a control ending at 100, it is
        // drawn at 110 and the next control starts at 121.
        if (slot.dividerBefore && !first) {
            dividers_.push_back(x + 6);
            x += 6 + 1 + 6 + controlGap;
        }
        const QSize size = slot.control->size();
        // Centres lower controls in the row: one 40 px high in a 48 px row moves down by 4.
        slot.control->move(x, panelInset + (buttonSize - size.height()) / 2);
        x += size.width();
        first = false;
    }
    setFixedSize(x + panelInset, buttonSize + 2 * panelInset);  // repaints itself when the size changes
    // Dividers can move while the total size stays the same, and then the resize brings no
    // repaint.
    if (dividers_ != before) update();
}

void RowPanel::paintDecor(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look().divider);
    for (int x : dividers_) painter.drawRect(QRect(x, (height() - 32) / 2, 1, 32));
}

namespace {

// The panel becomes the button's Qt parent and so owns it. The button also joins the row at once,
// so the place of the call decides its position.
IconButton* iconButton(RowPanel* panel, const char* icon, const QString& tooltip, const QString& name = {}) {
    auto* button = new IconButton(panel);
    button->setIcon(icon);
    button->setTexts(tooltip, name);
    panel->add(button);
    return button;
}

}  // namespace

Dock::Dock(ShellActions& actions, QWidget* parent)
    : look_(new RowPanel(parent)), notes_(new RowPanel(parent)), board_(new RowPanel(parent)) {
    background_ = iconButton(look_, "plain", "Background");
    QObject::connect(background_, &QAbstractButton::clicked, look_, [&actions] { actions.togglePopover(Popover::Background); });
    measure_ = iconButton(look_, "ruler", "Measurements");
    QObject::connect(measure_, &QAbstractButton::clicked, look_, [&actions] { actions.togglePopover(Popover::Measure); });
    theme_ = iconButton(look_, "moon", "Chalkboard", "Toggle board colour");
    QObject::connect(theme_, &QAbstractButton::clicked, look_, [&actions] { actions.toggleTheme(); });
    // A switch: checked while only the pen draws, and highlighted like Measurements.
    penOnly_ = iconButton(look_, "penOnly", "Pen only", "Draw with the pen only");
    penOnly_->setCheckable(true);
    QObject::connect(penOnly_, &QAbstractButton::clicked, look_, [&actions] { actions.togglePenOnly(); });

    previous_ = iconButton(notes_, "left", "Previous note");
    pager_ = new PagerLabel(notes_);
    notes_->add(pager_);
    QObject::connect(pager_, &QAbstractButton::clicked, notes_, [&actions] { actions.openOverview(); });
    next_ = iconButton(notes_, "right", "Next note");
    newNote_ = new TextButton("New note", notes_);
    newNote_->setIcon("pagePlus");
    notes_->add(newNote_, true);
    QObject::connect(newNote_, &QAbstractButton::clicked, notes_, [&actions] { actions.newNote(); });
    delete_ = iconButton(notes_, "trash", "Delete this note");
    QObject::connect(delete_, &QAbstractButton::clicked, notes_, [&actions] { actions.togglePopover(Popover::Delete); });

    update_ = new TextButton("Update", board_);
    update_->setDot(updateDot);
    board_->add(update_);
    QObject::connect(update_, &QAbstractButton::clicked, board_, [&actions] { actions.togglePopover(Popover::Update); });
    setUp_ = new TextButton("Set up board", board_);
    board_->add(setUp_);
    QObject::connect(setUp_, &QAbstractButton::clicked, board_, [&actions] { actions.setUpBoard(); });
    // Beside Insert, which takes the lesson file back in.
    saveLesson_ = iconButton(board_, "fileLesson", "Save lesson");
    QObject::connect(saveLesson_, &QAbstractButton::clicked, board_, [&actions] { actions.saveLesson(); });
    insert_ = iconButton(board_, "insert", "Insert picture or PDF");
    QObject::connect(insert_, &QAbstractButton::clicked, board_, [&actions] { actions.insertFiles(); });
    save_ = iconButton(board_, "download", "Save as image");
    QObject::connect(save_, &QAbstractButton::clicked, board_, [&actions] { actions.saveImage(); });
    savePdf_ = iconButton(board_, "filePdf", "Save lesson as PDF");
    QObject::connect(savePdf_, &QAbstractButton::clicked, board_, [&actions] { actions.saveLessonPdf(); });
    fullscreen_ = iconButton(board_, "fullscreen", "Fullscreen (F11)", "Fullscreen");
    QObject::connect(fullscreen_, &QAbstractButton::clicked, board_, [&actions] { actions.toggleFullscreen(); });

    // Both read the current note when pressed, so they are wired here, not at every sync.
    QObject::connect(previous_, &QAbstractButton::clicked, notes_, [this, &actions] { actions.goToNote(current_ - 1); });
    QObject::connect(next_, &QAbstractButton::clicked, notes_, [this, &actions] { actions.goToNote(current_ + 1); });
}

void Dock::sync(const ShellView& view) {
    const BoardDocument& doc = view.document;
    const Page& note = *currentPage(doc);
    const int count = static_cast<int>(doc.pages.size());
    current_ = doc.current;
    for (RowPanel* panel : panels()) panel->setLook(view.palette);
    for (IconButton* button : {background_, measure_, theme_, penOnly_, previous_, next_, delete_, insert_, save_, savePdf_, saveLesson_, fullscreen_}) {
        button->setLook(view.palette);
        button->setSide(view.buttonSize);
    }
    for (TextButton* button : {newNote_, update_, setUp_}) {
        button->setLook(view.palette);
        button->setHeight(view.buttonSize);
    }
    pager_->setLook(view.palette);

    background_->setIcon(std::string(backgroundName(note.background)));
    measure_->setHighlighted(doc.measure && doc.measure->show);
    const bool chalk = doc.theme == Theme::chalk;
    theme_->setIcon(chalk ? "sun" : "moon");
    theme_->setTexts(chalk ? "Whiteboard" : "Chalkboard", "Toggle board colour");
    {
        const QSignalBlocker quiet(penOnly_);  // showing the state is no press
        penOnly_->setChecked(view.ui.penOnly);
    }
    penOnly_->setHighlighted(view.ui.penOnly);

    previous_->setEnabled(doc.current > 0);
    pager_->setPage(doc.current + 1, count);
    pager_->setFixedSize(pager_->sizeHint().width(), view.buttonSize);
    next_->setEnabled(doc.current < count - 1);
    delete_->setEnabled(count > 1 || !note.items->empty());
    delete_->setHighlighted(view.ui.openPopover == Popover::Delete);

    update_->setVisible(view.updateOffer.has_value());
    update_->setEnabled(!view.updating);
    update_->setHighlighted(view.ui.openPopover == Popover::Update);
    setUp_->setVisible(!doc.board);
    for (RowPanel* panel : panels()) panel->layOut(view.buttonSize);
}

}  // namespace quorvel
