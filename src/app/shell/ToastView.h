// The toast on screen: a dark pill with one short message, centred near the bottom; it takes no
// input, unless it holds a button (as "Undo" after a clear).
#pragma once

#include "app/shell/PanelStyle.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quorvel {

class ToastView final : public QWidget {
public:
    explicit ToastView(QWidget* parent);
    void setLook(const PanelPalette& palette);
    /// Shows `text` (coming in over 0.18 s when nothing was on show), or hides on an empty text.
    void showText(const QString& text);
    /// Shows `text` with a button labelled `action` after it; an empty label shows none.
    void showText(const QString& text, const QString& action);
    [[nodiscard]] QString text() const { return text_; }
    /// Runs when the toast's button is pressed.
    void setOnAction(std::function<void()> onAction) { onAction_ = std::move(onAction); }
    /// The toast's button (hidden while there is none).
    [[nodiscard]] QAbstractButton* actionButton() const { return button_; }
    /// Places itself for a window of `window` size.
    void place(QSize window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRectF textRect() const;

    QString text_;
    QAbstractButton* button_;
    std::function<void()> onAction_;
    const PanelPalette* palette_;
    QVariantAnimation* entrance_ = nullptr;
};

}  // namespace quorvel
