// The window's content: the board and everything floating over it.
#include "app/shell/MainScreen.h"

#include "app/board/BoardView.h"
#include "app/shell/BoardChrome.h"
#include "core/model/DocumentStore.h"
#include "app/shell/NoteExport.h"
#include "core/model/Theme.h"
#include "app/shell/Brand.h"
#include "app/shell/Dock.h"
#include "app/shell/FileDialogs.h"
#include "app/shell/LessonSave.h"
#include "core/model/LessonFile.h"
#include "app/shell/EraserPopover.h"
#include "app/shell/Fullscreen.h"
#include "app/shell/Keyboard.h"
#include "app/shell/NoteOverview.h"
#include "render/ImageCache.h"
#include "app/shell/Panel.h"
#include "app/shell/Popovers.h"
#include "app/shell/ScreenLayout.h"
#include "app/shell/ToastView.h"
#include "app/shell/ToolRail.h"
#include "app/shell/BoardSetup.h"
#include "core/update/UpdateScheduler.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariantAnimation>


namespace quorvel {
namespace {

// Holds the window's widgets and keeps them in step with two states: the document from the store,
// and the local UiState with tool, colour and open popover. An action either changes the store,
// whose listener calls onDocument, or goes through setUi; both ways lead to render, which passes
// the state on and then calls layOut. Keys arrive through an application-wide event filter.
// Imports and exports answer through callbacks that first check that the screen still exists. This
// constant is the length of the board colour's fade when the theme changes, in milliseconds.
constexpr int themeFadeMs = 250;

/// The local files among dragged or copied addresses.
QStringList localFiles(const QMimeData* data) {
    // Web addresses are left out, and missing data gives an empty list, so callers need only test
    // for empty.
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool isTextField(QObject* target) {
    if (qobject_cast<QLineEdit*>(target) || qobject_cast<QTextEdit*>(target) || qobject_cast<QPlainTextEdit*>(target) ||
        qobject_cast<QAbstractSpinBox*>(target))
        return true;
    // A combo box takes typing only when it is editable; otherwise letters pressed on it may still
    // act as shortcuts.
    auto* combo = qobject_cast<QComboBox*>(target);
    return combo && combo->isEditable();
}

}  // namespace

MainScreen::MainScreen(ShellServices services, QWidget* parent)
    : QWidget(parent), services_(services), toast_(services.scheduler, [this] {
          toastView_->showText(toast_.text() ? QString::fromStdString(*toast_.text()) : QString(),
                               QString::fromStdString(toast_.actionLabel().value_or(std::string())));
      }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);

    board_ = new BoardView(services_.images, this);
    board_->setOnCommit([this](const ItemsChange& change) { services_.documents.commitItems(change); });
    board_->setOnPointerStart([this] { closePopover(); });
    board_->setOnPenDown([this] {
        UiState next = penTouched(ui_);
        const auto toast = penOnlyToast(ui_, next);
        setUi(std::move(next));
        if (toast) showToast(std::string(*toast));
    });
    board_->setViewportSlot(&viewport_);
    new BoardChrome(board_);
    shadows_ = new ShadowLayer(this);
    brand_ = new Brand(this);
    dock_ = std::make_unique<Dock>(static_cast<ShellActions&>(*this), this);
    rail_ = new ToolRail(*this, this);
    shapes_ = new ShapesPopover(*this, this);
    background_ = new BackgroundPopover(*this, this);
    measure_ = new MeasurePopover(*this, this);
    delete_ = new DeletePopover(*this, this);
    update_ = new UpdatePopover(*this, this);
    eraser_ = new EraserPopover(*this, this);
    setup_ = new BoardSetup(services_.classService, this);
    if (services_.setupWorker && services_.uiThread) setup_->workOn(*services_.setupWorker, *services_.uiThread);
    setup_->setOnDone([this](BoardLink link) {
        // The one moment the board may let the keyring ask for its password: the teacher just linked it.
        services_.bridge.invoke("keyring_ask", Json::object({}), [](const CommandResult&) {});
        services_.documents.linkBoard(std::move(link));
    });
    setup_->setOnSkip([this] { services_.documents.skipSetup(); });
    overview_ = new NoteOverview(services_.images, this);
    overview_->setActions({
        .goTo = [this](int index) { services_.documents.goToNote(index); closeOverview(); },
        .move = [this](int from, int to) { services_.documents.moveNote(from, to); },
        .duplicate = [this](int index) { services_.documents.duplicateNote(index); },
        .remove = [this](int index) {
            services_.documents.deleteNote(index);
            showToast("Note " + std::to_string(index + 1) + " deleted");
        },
        .close = [this] { closeOverview(); },
    });
    toastView_ = new ToastView(this);
    toastView_->setOnAction([this] { toast_.runAction(); });
    std::vector<const Panel*> shadowed;
    for (Panel* panel : dock_->panels()) shadowed.push_back(panel);
    shadowed.push_back(rail_);
    for (PopoverPanel* popover : {shapes_, background_, measure_, delete_, update_, eraser_}) {
        popover->setOnFrame([this, popover] { shadows_->updatePanel(*popover); });  // its opacity
        shadowed.push_back(popover);
    }
    shadows_->setPanels(std::move(shadowed));
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();

    themeFade_ = new QVariantAnimation(this);
    themeFade_->setDuration(themeFadeMs);
    connect(themeFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        boardColour_ = value.value<QColor>();
        update();
    });

    documentListener_ = services_.documents.addListener([this](const DocumentPtr& document) { onDocument(document); });
    qApp->installEventFilter(this);
    if (services_.documents.isLoaded()) onDocument(services_.documents.document());
}

// The store and the application both hold a way back to this object, so both are cut here, before
// the base class deletes the child widgets.
MainScreen::~MainScreen() {
    services_.documents.removeListener(documentListener_);
    qApp->removeEventFilter(this);
}

PopoverPanel* MainScreen::openPopoverPanel() const {
    if (!ui_.openPopover) return nullptr;
    switch (*ui_.openPopover) {
        case Popover::Shapes: return shapes_;
        case Popover::Background: return background_;
        case Popover::Measure: return measure_;
        case Popover::Delete: return delete_;
        case Popover::Update: return update_;
        case Popover::Eraser: return eraser_;
    }
    return nullptr;
}

void MainScreen::onDocument(const DocumentPtr& document) {
    if (!document) return;
    const bool first = !document_;
    if (cleared_) {
        // Once anything else changed that note, or another note shows, Undo would undo something else.
        const PagePtr page = currentPage(*document);
        if (page->id != cleared_->pageId || page->items != cleared_->items) {
            cleared_.reset();
            toast_.dismiss();
        }
    }
    const std::optional<Theme> before = first ? std::nullopt : std::optional(document_->theme);
    document_ = document;
    const QColor target(boardTheme(document->theme).board);
    if (first) boardColour_ = target;
    const bool setUp = !document->board && !document->setupSkipped.value_or(false);
    if (first || setUp != settingUp_) showSetup(setUp);
    if (!first && before != document->theme) {
        shadows_->update();  // every shadow in the new theme's colours
        themeFade_->stop();
        themeFade_->setStartValue(boardColour_);
        themeFade_->setEndValue(target);
        themeFade_->start();
    }
    render();
}

void MainScreen::showSetup(bool on) {
    settingUp_ = on;
    if (on) {
        ui_ = quorvel::closePopover(ui_);
        overview_->hide();
    }
    for (QWidget* w : {static_cast<QWidget*>(board_), static_cast<QWidget*>(shadows_), static_cast<QWidget*>(brand_),
                       static_cast<QWidget*>(rail_)})
        w->setVisible(!on);
    for (Panel* panel : dock_->panels()) panel->setVisible(!on);
    setup_->setVisible(on);
    if (on) {
        setup_->setGeometry(rect());
        setup_->raise();
        toastView_->raise();  // a toast about the notes still shows over the setup
        setup_->begin();
    } else {
        board_->setFocus();
    }
}

// An unchanged state ends here, so calls such as closePopover on every touch of the board cost no
// render when nothing is open.
void MainScreen::setUi(UiState next) {
    if (next == ui_) return;
    ui_ = std::move(next);
    render();
}

void MainScreen::render() {
    if (!document_) return;
    const BoardDocument& doc = *document_;
    const PanelPalette& look = panelPalette(doc.theme);
    static const std::optional<UpdateOffer> noOffer;
    UpdateScheduler* updates = services_.updates;
    const ShellView view{ui_,     doc, services_.documents.canUndo(), services_.documents.canRedo(), look, buttonSizeFor(width()),
                         updates ? updates->offer() : noOffer, updates && updates->isUpdating()};

    BoardInputs inputs;
    inputs.page = currentPage(doc);
    inputs.theme = doc.theme;
    inputs.tool = ui_.tool;
    inputs.color = ui_.color;
    inputs.size = ui_.size;
    inputs.measure = doc.measure.value_or(MeasureSettings{});
    inputs.penOnly = ui_.penOnly;
    inputs.eraser = ui_.eraser;
    const size_t current = static_cast<size_t>(doc.current);
    if (current + 1 < doc.pages.size()) inputs.nearby.push_back(doc.pages[current + 1]);
    if (current > 0 && current <= doc.pages.size()) inputs.nearby.push_back(doc.pages[current - 1]);
    board_->setInputs(std::move(inputs));

    brand_->setLook(look);
    toastView_->setLook(look);
    rail_->sync(view);
    dock_->sync(view);
    PopoverPanel* open = openPopoverPanel();
    for (PopoverPanel* popover : {shapes_, background_, measure_, delete_, update_, eraser_}) {
        if (popover == open) popover->sync(view);
        else popover->hide();
    }
    if (overviewOpen()) overview_->sync(document_, look, buttonSizeFor(width()));
    layOut();
}

bool MainScreen::overviewOpen() const { return overview_->isVisible(); }

void MainScreen::openOverview() {
    if (!document_ || settingUp_ || overviewOpen()) return;
    ui_ = quorvel::closePopover(ui_);
    overview_->setGeometry(rect());
    overview_->show();
    overview_->setFocus();
    render();
}

void MainScreen::closeOverview() {
    if (!overviewOpen()) return;
    overview_->closeConfirmation();
    overview_->hide();
    board_->setFocus();
}

void MainScreen::layOut() {
    const QSize window = size();
    board_->setGeometry(rect());
    shadows_->setGeometry(rect());
    setup_->setGeometry(rect());
    brand_->setWordShown(brandWordShown(window.width()));
    brand_->move(20, 18);
    if (!document_) return;

    rail_->move(screenMargin, window.height() - screenMargin - rail_->height());
    const auto panels = dock_->panels();
    std::vector<QSize> sizes;
    for (RowPanel* panel : panels) sizes.push_back(panel->size());
    const std::vector<QRect> places = dockLayout(window, buttonSizeFor(window.width()), sizes);
    for (size_t i = 0; i < panels.size(); ++i) panels[i]->setGeometry(places[i]);
    // A fitted worksheet lies right of the rail and above the dock.
    int dockTop = window.height();
    for (const QRect& place : places) dockTop = std::min(dockTop, place.top());
    board_->setFreeInsets({static_cast<double>(rail_->geometry().right() + 1), 0, 0, static_cast<double>(window.height() - dockTop)});

    if (PopoverPanel* open = openPopoverPanel()) {
        const QSize popover = open->sizeFor(window);
        auto buttonRect = [this](QWidget* button) { return QRect(button->mapTo(this, QPoint(0, 0)), button->size()); };
        QRect place;
        if (open == shapes_ || open == eraser_) place = railPopoverRect(rail_->geometry(), popover, window);
        else if (open == background_) place = dockPopoverRect(buttonRect(dock_->backgroundButton()), popover, PopoverAlign::LeftEdges, window);
        else if (open == measure_) place = dockPopoverRect(buttonRect(dock_->measureButton()), popover, PopoverAlign::LeftEdges, window);
        else if (open == update_) place = dockPopoverRect(buttonRect(dock_->updateButton()), popover, PopoverAlign::RightEdges, window);
        else place = dockPopoverRect(buttonRect(dock_->deleteButton()), popover, PopoverAlign::RightEdges, window);
        open->showAt(place);
    }
    if (overviewOpen()) {
        overview_->setGeometry(rect());
        overview_->raise();
    }
    toastView_->place(window);
    toastView_->raise();
}

void MainScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), boardColour_);
}

void MainScreen::resizeEvent(QResizeEvent*) {
    // The button size follows the window's width.
    if (document_) render();
    else layOut();
}

void MainScreen::showToast(std::string text) {
    cleared_.reset();  // a new toast takes the place of the clear's, and its Undo
    toast_.show(std::move(text));
}

// Keys.

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    // As a filter on the application this sees events for all its objects. Activity is only noted,
    // and the event goes on to its target.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::KeyPress:
            // Seen here before any control or the board: every touch or key puts off an unattended update.
            if (services_.updates) services_.updates->noteActivity();
            break;
        default: break;
    }
    if (event->type() != QEvent::KeyPress || !document_) return false;
    // A key press travels from the focus widget up to the window; act on it once, at its start.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs are windows of their own, so keys typed in the file dialog never act on the board.
    if (!widget || widget->window() != window()) return false;
    QWidget* focus = QApplication::focusWidget();
    // A key the focus widget ignores is offered to its parents, and each of these deliveries
    // passes this filter. Accepting only the focus widget, or the window when nothing has focus,
    // stops one press from acting several times.
    if (focus ? widget != focus : widget != window()) return false;
    return handleKey(watched, static_cast<const QKeyEvent&>(*event));
}

bool MainScreen::handleKey(QObject* target, const QKeyEvent& key) {
    // Over the overview the board's keys would change what nobody sees; it takes Escape itself.
    if (overviewOpen()) {
        if (key.key() != Qt::Key_F11) return false;
        toggleFullscreen();
        return true;
    }
    const Qt::KeyboardModifiers mods = key.modifiers();
    KeyPress press;
    press.key = key.key();
    // Cmd arrives as Control on macOS, Ctrl as Meta; the two count alike.
    press.ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    press.alt = mods & Qt::AltModifier;
    press.shift = mods & Qt::ShiftModifier;
    // A text box on the board takes the keys as a text field does.
    press.inTextField = isTextField(target) || board_->editingText();
    // A text box on the board takes every key, wherever the focus went meanwhile (a swatch pressed).
    if (board_->editingText() && target != board_) {
        QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), static_cast<ushort>(key.count()));
        QApplication::sendEvent(board_, &copy);
        return true;
    }
    // Enter on a selected text edits it, as a double tap does.
    if ((press.key == Qt::Key_Return || press.key == Qt::Key_Enter) && !press.inTextField && !settingUp_ && board_->editSelectedText())
        return true;
    // The board's Delete key works wherever the focus is, as long as it is not in a text field.
    const bool deleting = press.key == Qt::Key_Delete || press.key == Qt::Key_Backspace;
    if (deleting && !press.inTextField && !settingUp_) board_->deleteSelection();
    const KeyAction action = keyAction(press, ui_.shapeKind);
    // Behind the setup the board is out of sight: its keys would change what nobody sees.
    if (settingUp_ && action.command != KeyCommand::ToggleFullscreen) return false;
    switch (action.command) {
        case KeyCommand::None: break;
        case KeyCommand::Undo: undo(); break;
        case KeyCommand::Redo: redo(); break;
        case KeyCommand::ToggleFullscreen: toggleFullscreen(); break;
        case KeyCommand::Tool: setUi(keyTool(ui_, action.tool)); break;
        case KeyCommand::Paste: paste(); break;
    }
    return action.suppressDefault;
}

// Presses.

void MainScreen::pressTool(Tool tool) { setUi(quorvel::pressTool(ui_, tool)); }
void MainScreen::pressShapes() { setUi(quorvel::pressShapes(ui_)); }
void MainScreen::pressEraser() { setUi(quorvel::pressEraser(ui_)); }
void MainScreen::chooseEraser(EraserMode mode) { setUi(quorvel::chooseEraser(ui_, mode)); }
void MainScreen::pressSwatch(const std::string& color) { setUi(quorvel::pressSwatch(ui_, color)); }
void MainScreen::pressSize(double size) { setUi(quorvel::pressSize(ui_, size)); }
void MainScreen::clearNote() {
    board_->endTextEdit();
    services_.documents.clearNote();
    if (!services_.documents.isLoaded()) return;
    const PagePtr page = currentPage(*services_.documents.document());
    cleared_ = ClearedNote{page->id, page->items};
    toast_.show("Note cleared", {"Undo", [this] { undoClear(); }});
}

void MainScreen::undoClear() {
    board_->endTextEdit();  // a box typed since is a change of the note: the clear is no longer the last step
    if (!cleared_ || !services_.documents.isLoaded()) return;
    const PagePtr page = currentPage(*services_.documents.document());
    if (page->id != cleared_->pageId || page->items != cleared_->items) return;
    cleared_.reset();
    services_.documents.stepHistory(HistoryDirection::Undo);
}
void MainScreen::undo() {
    board_->endTextEdit();
    services_.documents.stepHistory(HistoryDirection::Undo);
}
void MainScreen::redo() {
    board_->endTextEdit();
    services_.documents.stepHistory(HistoryDirection::Redo);
}
void MainScreen::togglePopover(Popover popover) { setUi(quorvel::togglePopover(ui_, popover)); }
void MainScreen::closePopover() { setUi(quorvel::closePopover(ui_)); }
void MainScreen::togglePenOnly() { setUi(quorvel::pressPenOnly(ui_)); }
void MainScreen::toggleTheme() { services_.documents.toggleTheme(); }
void MainScreen::goToNote(int index) {
    board_->endTextEdit();
    services_.documents.goToNote(index);
}
void MainScreen::newNote() {
    board_->endTextEdit();
    services_.documents.newNote();
}
void MainScreen::setUpBoard() {
    board_->endTextEdit();
    services_.documents.reopenSetup();
}
void MainScreen::chooseShape(ItemKind kind) { setUi(quorvel::chooseShape(ui_, kind)); }
void MainScreen::setMeasureShown(bool shown) { services_.documents.setMeasure(shown, std::nullopt); }
void MainScreen::setMeasureUnit(const std::string& unit) { services_.documents.setMeasure(std::nullopt, unit); }

void MainScreen::setBackground(Background background) {
    services_.documents.setBackground(background);
    closePopover();
}

void MainScreen::deleteNote() {
    if (!document_) return;
    board_->endTextEdit();
    const int number = document_->current + 1;
    services_.documents.deleteNote();
    closePopover();
    showToast("Note " + std::to_string(number) + " deleted");
}

void MainScreen::installUpdate() {
    if (services_.updates) services_.updates->installUpdate();
}

void MainScreen::closeUpdatePrompt() {
    // Another popover that is open stays open; only the update prompt is closed.
    if (ui_.openPopover == Popover::Update) setUi(quorvel::closePopover(ui_));
}

void MainScreen::saveImage() {
    board_->endTextEdit();
    QPointer<MainScreen> self(this);
    services_.exporter.exportCurrentNote(services_.documents.document(), viewport_, [self](const std::string& text) {
        if (self) self->showToast(text);
    });
}

// Pictures and PDFs.

void MainScreen::insertFiles() {
    if (services_.pickFiles) {
        QPointer<MainScreen> self(this);
        return services_.pickFiles([self](const QStringList& files) {
            if (self && !files.isEmpty()) self->importFiles(files);
        });
    }
    if (insertDialog_) return insertDialog_->raise();
    QFileDialog* dialog = touchFileDialog(window(), "Insert picture or PDF", QFileDialog::AcceptOpen);
    dialog->setNameFilters({"Pictures, PDF and lessons (*.png *.jpg *.jpeg *.webp *.svg *.gif *.bmp *.pdf *.quorvel *.PNG *.JPG *.JPEG *.PDF)",
                            "All files (*)"});
    dialog->setObjectName("insertDialog");
    dialog->setFileMode(QFileDialog::ExistingFiles);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& files) { importFiles(files); });
    insertDialog_ = dialog;
    dialog->open();
}

// The dialog, a drop and a pasted file all come through here, so the checks for a loaded document,
// the setup and a missing importer hold for all three.
void MainScreen::importFiles(const QStringList& paths) {
    if (!document_ || settingUp_ || paths.isEmpty()) return;
    if (!services_.importer) return showToast("Pictures cannot be inserted here");
    QPointer<MainScreen> self(this);
    services_.importer->importFiles(
        paths, currentPage(*document_)->background, [self](const std::string& text) { if (self) self->showToast(text); },
        [self](ImportAnswer answer) { if (self) self->takeImport(std::move(answer)); });
}

void MainScreen::paste() {
    if (!document_ || settingUp_) return;
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    if (!copied) return;
    // A copied file is brought in as a file (a PDF becomes notes), not as its icon.
    if (const QStringList files = localFiles(copied); !files.isEmpty()) return importFiles(files);
    if (!services_.importer) return showToast("Pictures cannot be inserted here");
    QPointer<MainScreen> self(this);
    auto done = [self](ImportAnswer answer) {
        if (self) self->takeImport(std::move(answer));
    };
    // Copied bytes are decoded on the worker, by their content (an SVG as its self-contained copy);
    // only a picture offered in no such form is taken as an image here. The platform's own making
    // of an image from copied bytes would read an SVG as it stands, on this thread.
    for (const char* type : {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp"})
        if (copied->hasFormat(type)) return services_.importer->importImageBytes(copied->data(type), done);
    for (const QString& type : copied->formats())
        if (type.startsWith(QLatin1String("image/")))
            if (QByteArray bytes = copied->data(type); !bytes.isEmpty()) return services_.importer->importImageBytes(std::move(bytes), done);
    if (!copied->hasImage()) return showToast("There is no picture to paste");
    services_.importer->importImage(qvariant_cast<QImage>(copied->imageData()), done);
}

void MainScreen::takeImport(ImportAnswer answer) {
    if (!answer) return showToast(answer.error());
    board_->endTextEdit();  // a box still open belongs to the note it was typed on
    if (!answer->pictures.empty()) {
        const ViewportReport at = viewport_;
        services_.documents.commitItems([&](const ItemListPtr& items) { return withPictures(items, answer->pictures, at); });
        if (const auto fit = fitForPictures(answer->pictures, at)) board_->fitNow(fit->page, fit->sharpestZoom);
    }
    // Each worksheet page shows whole the first time it is shown.
    for (size_t i = 0; i < answer->notes.size(); ++i) {
        const Page& note = *answer->notes[i];
        if (note.items->size() != 1 || note.items->front()->kind != ItemKind::image) continue;
        const Item& page = *note.items->front();
        const double scale = i < answer->pageScales.size() ? answer->pageScales[i] : 1;
        board_->fitWhenFirstShown(note.id, {page.x.value_or(0), page.y.value_or(0), page.w.value_or(0), page.h.value_or(0)}, scale);
    }
    if (!answer->notes.empty()) services_.documents.insertNotes(answer->notes);
    if (!answer->summary.empty()) showToast(answer->summary);
}

void MainScreen::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends the later move and drop events only if the enter event was accepted, so drags
    // without local files are turned away here.
    if (document_ && !settingUp_ && !localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainScreen::dragMoveEvent(QDragMoveEvent* event) {
    // Tested again on each move, because the setup can appear while a drag is under way.
    if (document_ && !settingUp_ && !localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainScreen::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // importFiles makes its own check of document and setup, so a drop that comes during the setup
    // adds nothing.
    importFiles(files);
}

void MainScreen::saveLessonPdf() {
    board_->endTextEdit();
    QPointer<MainScreen> self(this);
    services_.exporter.exportLesson(services_.documents.document(), viewport_, [self](const std::string& text) {
        if (self) self->showToast(text);
    });
}

void MainScreen::saveLesson() {
    if (!document_) return;
    if (!services_.lessons) return showToast("Lessons cannot be saved here");
    QPointer<MainScreen> self(this);
    auto toast = [self](const std::string& text) {
        if (self) self->showToast(text);
    };
    const std::string name = defaultLessonName(std::chrono::system_clock::now());
    // The page has no folders to choose from: the browser downloads it.
    if (!services_.lessons->hostPresent()) return services_.lessons->save(services_.documents.document(), name, toast);
    if (lessonDialog_) return lessonDialog_->raise();
    QFileDialog* dialog = touchFileDialog(window(), "Save lesson", QFileDialog::AcceptSave);
    dialog->setObjectName("lessonDialog");
    dialog->setNameFilters({"Quorvel lessons (*.quorvel)"});
    dialog->setDefaultSuffix(QString::fromUtf8(lessonExtension.substr(1)));
    dialog->selectFile(QString::fromStdString(name));
    connect(dialog, &QFileDialog::fileSelected, this, [this, toast](const QString& file) {
        // The notes as they are when the teacher says where, not when the dialog opened.
        if (services_.lessons && document_)
            services_.lessons->save(services_.documents.document(), withLessonEnding(file.toStdString()), toast);
    });
    lessonDialog_ = dialog;
    dialog->open();
}

void MainScreen::toggleFullscreen() { quorvel::toggleFullscreen(services_.bridge, writeToErrorConsole); }

}  // namespace quorvel
