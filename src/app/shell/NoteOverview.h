// The overview of all notes: a grid of thumbnails over the whole window, to go to a note, move it, duplicate it or delete it.
//
//   NoteOverview overview(images, window);
//   overview.setActions({goTo, move, duplicate, remove, close});
//   overview.sync(document, palette, buttonSize);   // at every change while it is open
#pragma once

#include "app/shell/PanelStyle.h"
#include "core/model/Document.h"
#include "render/NoteThumbnails.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;

namespace quorvel {

class ImageSource;
class NoteOverview;
class OverviewGrid;
class Panel;
class TextButton;

/// What the overview asks of its owner; indices are places in the document's `pages`.
struct OverviewActions {
    std::function<void(int)> goTo;
    std::function<void(int from, int to)> move;
    std::function<void(int)> duplicate;
    /// The teacher confirmed deleting the note.
    std::function<void(int)> remove;
    std::function<void()> close;
};

/// One note in the grid: its thumbnail, "Note <n>", Duplicate and Delete. A tap goes to the note;
/// a long press or a drag picks it up to move it.
class NoteTile final : public QAbstractButton {
public:
    NoteTile(OverviewGrid& grid, QWidget* parent);
    void setNote(int index, PagePtr note, bool current, bool deletable);
    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] const PagePtr& note() const { return note_; }
    [[nodiscard]] bool isCurrent() const { return current_; }
    [[nodiscard]] QRect thumbnailRect() const;
    /// Its thumbnail has been painted in.
    [[nodiscard]] bool showsThumbnail() const { return shown_; }
    [[nodiscard]] TextButton* duplicateButton() const { return duplicate_; }
    [[nodiscard]] TextButton* deleteButton() const { return delete_; }
    void layOutRow(int buttonSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OverviewGrid& grid_;
    int index_ = 0;
    PagePtr note_;
    bool current_ = false;
    bool shown_ = false;
    TextButton* duplicate_;
    TextButton* delete_;
    QTimer* hold_;
    std::optional<QPoint> pressedAt_;  ///< in global coordinates, while a press may become a tap
};

/// The tiles in rows, and a note being moved.
class OverviewGrid final : public QWidget {
public:
    OverviewGrid(NoteOverview& overview, QScrollArea& scroll);
    void sync(const BoardDocument& document, const PanelPalette& palette, int buttonSize);
    void layOutTiles(int width);
    [[nodiscard]] const std::vector<NoteTile*>& tiles() const { return tiles_; }
    [[nodiscard]] NoteOverview& overview() const { return overview_; }
    [[nodiscard]] const PanelPalette& look() const { return *palette_; }
    [[nodiscard]] Theme theme() const { return theme_; }
    [[nodiscard]] QSize thumbnailPixels() const;
    /// The note a pointer at `global` would be put at.
    [[nodiscard]] int slotAt(QPoint global) const;

    void pickUp(NoteTile& tile, QPoint global);
    void drag(QPoint global);
    void drop(QPoint global);
    [[nodiscard]] bool moving() const { return moving_ != nullptr; }
    [[nodiscard]] const NoteTile* held() const { return moving_; }
    /// Repaints the tile of `note`, whose thumbnail has just come.
    void thumbnailArrived(const Page* note);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRect slotRect(int index) const;

    NoteOverview& overview_;
    QScrollArea& scroll_;
    std::vector<NoteTile*> tiles_;
    const PanelPalette* palette_;
    Theme theme_ = Theme::light;
    int buttonSize_ = 50;
    int columns_ = 1;
    QSize tileSize_;
    NoteTile* moving_ = nullptr;
    QPoint grabOffset_;
    int target_ = -1;
};

class NoteOverview final : public QWidget {
public:
    NoteOverview(ImageSource& images, QWidget* parent);
    ~NoteOverview() override;

    void setActions(OverviewActions actions) { actions_ = std::move(actions); }
    [[nodiscard]] const OverviewActions& actions() const { return actions_; }
    void sync(const DocumentPtr& document, const PanelPalette& palette, int buttonSize);
    [[nodiscard]] NoteThumbnails& thumbnails() { return thumbnails_; }
    [[nodiscard]] const std::vector<NoteTile*>& tiles() const;
    [[nodiscard]] OverviewGrid& grid() const { return *grid_; }
    [[nodiscard]] QScrollArea& scrollArea() const { return *scroll_; }
    [[nodiscard]] TextButton* closeButton() const { return close_; }
    /// The delete confirmation, or null when none is open.
    [[nodiscard]] Panel* confirmation() const;
    /// Asks "Delete note <n>?" beside the tile's Delete.
    void confirmDelete(int index);
    void closeConfirmation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOut();

    NoteThumbnails thumbnails_;
    OverviewActions actions_;
    DocumentPtr document_;
    const PanelPalette* palette_;
    int buttonSize_ = 50;
    QLabel* title_;
    TextButton* close_;
    QScrollArea* scroll_;
    OverviewGrid* grid_;
    class DeleteConfirmation;
    DeleteConfirmation* confirm_;
};

}  // namespace quorvel
