// The brand at the top left: the program icon and the word "quorvel". It takes no input.
#pragma once

#include "app/shell/PanelStyle.h"

#include <QImage>
#include <QWidget>

namespace quorvel {

class Brand final : public QWidget {
public:
    explicit Brand(QWidget* parent);
    void setLook(const PanelPalette& palette);
    /// The word goes on narrow windows; the mark stays.
    void setWordShown(bool shown);
    [[nodiscard]] bool isWordShown() const { return wordShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    void drawMark(QPainter& painter, const QRectF& where);
    /// The mark drawn once at the screen's density.
    QImage mark_;
    const PanelPalette* palette_;
    bool wordShown_ = true;
};

}  // namespace quorvel
