// The board surface: paints the current note and turns pointer, wheel and key input into view changes and edits.
#pragma once

#include "core/board/BoardInputs.h"
#include "core/board/BoardInteraction.h"
#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QEventPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace quorvel {

class BoardCompositor;
class ImageCache;
struct RenderCaches;

///   BoardView board(images);
///   board.setOnCommit([&](auto change) { documents.commitItems(change); });
///   board.setInputs({note, theme, tool, colour, size, measure});
///
/// Committed items are composed once into kept layers; while only live items change, a frame
/// recomposes just the rectangle they touch, with the same pixels as a whole frame.
class BoardView final : public QWidget {
public:

    explicit BoardView(ImageCache& images, QWidget* parent = nullptr);
    ~BoardView() override;

    /// Handlers read these at the moment they run, never a copy from when a pointer went down.
    void setInputs(BoardInputs inputs);
    [[nodiscard]] const BoardInputs& inputs() const;
    /// Receives every finished edit as a function of the note's current item list.
    void setOnCommit(std::function<void(const ItemsChange&)> onCommit);
    /// Called first on every pointer down on the board (the main screen closes its popover).
    void setOnPointerStart(std::function<void()> onPointerStart);
    /// Called when a pen goes down on the board, before its press is handled.
    void setOnPenDown(std::function<void()> onPenDown);
    /// Called at every frame and every change of the inputs, for chrome that follows the view.
    void setOnViewChange(std::function<void()> onViewChange);
    /// Where the board leaves its viewport report after every frame; must outlive the board.
    void setViewportSlot(ViewportReport* slot);
    /// How far the panels over the board reach in from its edges: a fitted view keeps clear of them.
    void setFreeInsets(FreeInsets insets);
    /// Note `pageId` first shows `page` whole in the free area (BoardInteraction::fitWhenFirstShown).
    void fitWhenFirstShown(const std::string& pageId, PageRect page, double sharpestZoom);
    /// The current note shows `page` whole in the free area now.
    void fitNow(PageRect page, double sharpestZoom);
    /// Deletes the selected item (the Delete key); false when nothing is selected.
    bool deleteSelection();
    /// Whether a text box takes the keys; ending it commits it (before the note changes, say).
    [[nodiscard]] bool editingText() const;
    void endTextEdit();
    /// Edits the selected text in place (Enter); false when the selection is not a text.
    bool editSelectedText();

    /// Asks for one frame at the next turn of the event loop, however often it is called.
    void requestRedraw();
    /// Draws now: the frame (or the part live items changed), overlays, viewport report.
    void drawBoard();

    // For tests and benchmarks.
    [[nodiscard]] BoardInteraction& interaction();
    [[nodiscard]] const QImage& frame() const;
    [[nodiscard]] int framesDrawn() const;
    [[nodiscard]] BoardCompositor& compositor();
    [[nodiscard]] RenderCaches& renderCaches();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool event(QEvent* event) override;

private:
    /// A touch's larger contact diameter in millimetres; 0 where the display reports none.
    [[nodiscard]] double contactMm(const QEventPoint& point) const;

    /// The frame `requestRedraw` asked for; the first one waits a little for its buffer.
    void drawRequested();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorvel
