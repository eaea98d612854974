// The window's content: an empty page while the document loads, then the board setup or the board with its rail, dock, popovers and toast.
//
//   MainScreen screen({documents, bridge, scheduler, images, classService});
//   window.setContent(&screen);       // the board shows once the controller has a document
//   screen.showToast("Saved to …");
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"
#include "core/geom/ViewState.h"
#include "core/model/DocumentController.h"
#include "app/shell/ShellActions.h"
#include "core/screen/Toast.h"
#include "core/screen/UiState.h"

#include "app/shell/Importer.h"

#include <QColor>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVariantAnimation;

namespace quorvel {

class BoardSetup;
class BoardView;
class Brand;
class ClassServiceClient;
class Dock;
class ImageCache;
class Importer;
class LessonSaver;
class NoteExporter;
class NoteOverview;
class PopoverPanel;
class ShadowLayer;
class ToastView;
class ToolRail;
class UpdateScheduler;

/// What the main screen works with; all must outlive it.
struct ShellServices {
    DocumentController& documents;
    CommandBridge& bridge;
    Scheduler& scheduler;
    ImageCache& images;
    NoteExporter& exporter;
    /// What the board setup asks.
    ClassServiceClient& classService;
    /// The update offer and its install; none where updates are not looked for.
    UpdateScheduler* updates = nullptr;
    /// Reads pictures and PDFs; without it nothing can be inserted.
    Importer* importer = nullptr;
    /// Where the board setup works out a school's class choices, and the UI thread's executor it
    /// takes them up on; without them, on the UI thread.
    Executor* setupWorker = nullptr;
    Executor* uiThread = nullptr;
    /// Where the teacher picks the files to insert (a browser page's own picker); without it, Qt's
    /// file dialog. It answers the chosen files' paths, or none.
    std::function<void(std::function<void(const QStringList&)>)> pickFiles = nullptr;
    /// Writes lesson files; without it "Save lesson" says it cannot.
    LessonSaver* lessons = nullptr;
};

class MainScreen final : public QWidget, private ShellActions {
public:
    static constexpr const char* loadingColour = "#fbfbf9";

    explicit MainScreen(ShellServices services, QWidget* parent = nullptr);
    ~MainScreen() override;

    [[nodiscard]] bool isLoading() const { return !document_; }
    [[nodiscard]] const UiState& uiState() const { return ui_; }
    [[nodiscard]] BoardView* board() const { return board_; }
    [[nodiscard]] BoardSetup* setup() const { return setup_; }
    /// The setup fills the window instead of the board: no link, and setup not skipped.
    [[nodiscard]] bool isSettingUp() const { return settingUp_; }
    /// The open popover's panel, or null.
    [[nodiscard]] PopoverPanel* openPopoverPanel() const;
    [[nodiscard]] const std::optional<std::string>& toastText() const { return toast_.text(); }
    /// What the board showed at its last frame.
    [[nodiscard]] const ViewportReport& viewport() const { return viewport_; }

    /// `showToast`: the text in the toast for 3.5 s, replacing any text on show.
    void showToast(std::string text);
    /// The update offer or the updating flag changed.
    void updatesChanged() { render(); }
    /// Closes the update popover, if it is the open one.
    void closeUpdatePrompt();
    /// Brings pictures and PDFs onto the board: pictures into the note on show, each PDF page as
    /// a new note after it. Any file that cannot be brought in leaves everything as it was.
    void importFiles(const QStringList& paths);
    /// Inserts the clipboard's picture, or the picture and PDF files copied to it.
    void paste();
    /// The overview of all notes, shown or not.
    [[nodiscard]] NoteOverview* overview() const { return overview_; }
    [[nodiscard]] bool overviewOpen() const;
    void closeOverview();
    /// The open "Insert picture or PDF" dialog, or null.
    [[nodiscard]] QFileDialog* insertDialog() const { return insertDialog_; }
    /// The open "Save lesson" dialog, or null.
    [[nodiscard]] QFileDialog* lessonDialog() const { return lessonDialog_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onDocument(const DocumentPtr& document);
    /// Shows the setup instead of the board, or the board again.
    void showSetup(bool on);
    void setUi(UiState next);
    /// Brings every control, the board and the layout in line with the state and the document.
    void render();
    void layOut();
    [[nodiscard]] bool handleKey(QObject* target, const QKeyEvent& key);
    void takeImport(ImportAnswer answer);
    /// The toast's Undo after a clear: undoes it while it is still the note's newest change.
    void undoClear();

    // ShellActions
    void pressTool(Tool tool) override;
    void pressShapes() override;
    void pressEraser() override;
    void chooseEraser(EraserMode mode) override;
    void pressSwatch(const std::string& color) override;
    void pressSize(double size) override;
    void clearNote() override;
    void undo() override;
    void redo() override;
    void togglePopover(Popover popover) override;
    void closePopover() override;
    void toggleTheme() override;
    void togglePenOnly() override;
    void goToNote(int index) override;
    void openOverview() override;
    void newNote() override;
    void setUpBoard() override;
    void saveImage() override;
    void insertFiles() override;
    void saveLessonPdf() override;
    void saveLesson() override;
    void toggleFullscreen() override;
    void chooseShape(ItemKind kind) override;
    void setBackground(Background background) override;
    void setMeasureShown(bool shown) override;
    void setMeasureUnit(const std::string& unit) override;
    void deleteNote() override;
    void installUpdate() override;

    ShellServices services_;
    size_t documentListener_ = 0;
    UiState ui_;
    DocumentPtr document_;
    ViewportReport viewport_;
    ToastModel toast_;
    /// The note a clear emptied and the empty list it left, while its toast offers Undo.
    struct ClearedNote {
        std::string pageId;
        ItemListPtr items;
    };
    std::optional<ClearedNote> cleared_;

    BoardView* board_;
    ShadowLayer* shadows_;
    Brand* brand_;
    std::unique_ptr<Dock> dock_;
    ToolRail* rail_;
    PopoverPanel* shapes_;
    PopoverPanel* background_;
    PopoverPanel* measure_;
    PopoverPanel* delete_;
    PopoverPanel* update_;
    PopoverPanel* eraser_;
    ToastView* toastView_;
    NoteOverview* overview_;
    BoardSetup* setup_;
    bool settingUp_ = false;
    QPointer<QFileDialog> insertDialog_;
    QPointer<QFileDialog> lessonDialog_;

    QColor boardColour_{loadingColour};
    QVariantAnimation* themeFade_;
};

}  // namespace quorvel
