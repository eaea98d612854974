// The board setup screen: the teacher pastes the board key and picks the class, or skips; it fills the window instead of the board.
//
//   auto* setup = new BoardSetup(client, screen);
//   setup->setOnDone([&](BoardLink link) { documents.linkBoard(std::move(link)); });
//   setup->setOnSkip([&] { documents.skipSetup(); });
//   setup->begin();   // the key stage, empty, its field focused
#pragma once

#include "core/sync/SetupFlow.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QAbstractButton;

namespace quorvel {

/// Runs of digits by value, the rest by the user's locale (QCollator, numeric mode).
[[nodiscard]] Collation localeCollation();

class BoardSetup final : public QWidget {
public:
    static constexpr int cardMaxWidth = 520;
    static constexpr qreal cardRadius = 26;
    static constexpr int cardInset = 32;
    static constexpr int rowGap = 14;
    static constexpr int fieldHeight = 60;
    static constexpr int labelGap = 6;
    /// The card stays this far from the window's edges.
    static constexpr int edgeGap = 16;

    explicit BoardSetup(ClassServiceClient& client, QWidget* parent = nullptr);
    ~BoardSetup() override;

    void setOnDone(std::function<void(BoardLink)> onDone);
    void setOnSkip(std::function<void()> onSkip);
    /// A school's answer is read and its class choices worked out on `worker`, then shown from `ui`
    /// (the UI thread's executor); without this, on the UI thread. Both must outlive the screen.
    void workOn(Executor& worker, Executor& ui);
    /// Starts at the key stage with everything empty and the key field focused.
    void begin();

    [[nodiscard]] const SetupFlow& flow() const { return *flow_; }
    /// The card, in this widget's coordinates (it moves as the screen scrolls).
    [[nodiscard]] QRect cardGeometry() const;
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Page;
    void render();
    /// Places the card's rows for a card `width` wide; answers the card's height.
    int layOutCard(int width);
    void layOut();

    std::unique_ptr<SetupFlow> flow_;
    std::function<void()> onSkip_;
    SetupView shown_;

    QScrollArea* scroll_;
    Page* page_;
    QWidget* card_;
    QLabel* title_;
    QLabel* text_;
    QWidget* keyField_;
    QLineEdit* key_;
    QLabel* gradeLabel_;
    QComboBox* grade_;
    QLabel* sectionLabel_;
    QComboBox* section_;
    QAbstractButton* main_;
    QLabel* error_;
    QAbstractButton* skip_;
};

}  // namespace quorvel
