// Chrome over the board that follows its view: the zoom chip and the angle tool's hint.
#pragma once

#include "core/model/Theme.h"

#include <QAbstractButton>
#include <QWidget>

namespace quorvel {

class BoardView;

/// "Reset zoom": shows the zoom and puts the note back at (0, 0, 1).
class ZoomChip;
/// "Now drag the second arm — from anywhere": lets every touch through to the board.
class AngleHint;

///   auto* chrome = new BoardChrome(board);  // children of the board, kept up to date by it
class BoardChrome final : public QObject {
public:
    explicit BoardChrome(BoardView* board);
    [[nodiscard]] QAbstractButton* zoomChip() const;
    [[nodiscard]] QWidget* angleHint() const;

private:
    void refresh();

    BoardView* board_;
    ZoomChip* chip_;
    AngleHint* hint_;
};

}  // namespace quorvel
