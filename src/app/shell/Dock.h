// The dock at the bottom right: the look of the note, moving between notes, and the board's own actions.
#pragma once

#include "app/shell/Controls.h"
#include "app/shell/Panel.h"
#include "app/shell/ShellActions.h"

#include <array>
#include <vector>

namespace quorvel {

/// A panel of controls in a row, 4 px apart, with optional vertical dividers between them.
class RowPanel final : public Panel {
public:
    explicit RowPanel(QWidget* parent);
    /// Adds a control (laid out at its fixed size); `dividerBefore` puts a divider before it.
    void add(QWidget* control, bool dividerBefore = false);
    /// Places the visible controls and takes the size they need.
    void layOut(int buttonSize);

protected:
    void paintDecor(QPainter& painter) override;

private:
    struct Slot {
        QWidget* control;
        bool dividerBefore;
    };
    std::vector<Slot> slots_;
    std::vector<int> dividers_;
};

/// The three dock panels; MainScreen places them with dockLayout.
class Dock {
public:
    Dock(ShellActions& actions, QWidget* parent);

    void sync(const ShellView& view);
    [[nodiscard]] std::array<RowPanel*, 3> panels() const { return {look_, notes_, board_}; }
    /// The buttons the dock's popovers open from.
    [[nodiscard]] QWidget* backgroundButton() const { return background_; }
    [[nodiscard]] QWidget* measureButton() const { return measure_; }
    [[nodiscard]] QWidget* deleteButton() const { return delete_; }
    [[nodiscard]] QWidget* updateButton() const { return update_; }
    [[nodiscard]] QWidget* insertButton() const { return insert_; }

private:
    RowPanel* look_;
    RowPanel* notes_;
    RowPanel* board_;
    IconButton* background_;
    IconButton* measure_;
    IconButton* theme_;
    IconButton* penOnly_;
    IconButton* previous_;
    PagerLabel* pager_;
    IconButton* next_;
    TextButton* newNote_;
    IconButton* delete_;
    TextButton* update_;
    TextButton* setUp_;
    IconButton* insert_;
    IconButton* save_;
    IconButton* savePdf_;
    IconButton* saveLesson_;
    IconButton* fullscreen_;
    /// The note the pager shows, for Previous and Next.
    int current_ = 0;
};

}  // namespace quorvel
