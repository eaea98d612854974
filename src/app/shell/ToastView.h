// The toast on screen: a dark pill with one short message, centred near the bottom; it takes no input.
#pragma once

#include "app/shell/PanelStyle.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quorvel {

class ToastView final : public QWidget {
public:
    explicit ToastView(QWidget* parent);
    void setLook(const PanelPalette& palette);
    /// Shows `text` (coming in over 0.18 s when nothing was on show), or hides on an empty text.
    void showText(const QString& text);
    [[nodiscard]] QString text() const { return text_; }
    /// Places itself for a window of `window` size.
    void place(QSize window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    const PanelPalette* palette_;
    QVariantAnimation* entrance_ = nullptr;
};

}  // namespace quorvel
