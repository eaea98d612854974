// The window's content: an empty page while the document loads, then the board.
#pragma once

#include "ui/document/Document.h"

#include <QWidget>

namespace quorvel {

class BoardSurface;

class MainScreen final : public QWidget {
public:
    static constexpr const char* loadingColour = "#fbfbf9";

    explicit MainScreen(QWidget* parent = nullptr);

    /// Shows the board for `document` (the first call ends the loading screen).
    void showDocument(DocumentPtr document);
    [[nodiscard]] bool isLoading() const { return loading_; }
    [[nodiscard]] BoardSurface* board() const { return board_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool loading_ = true;
    BoardSurface* board_;
};

}  // namespace quorvel
