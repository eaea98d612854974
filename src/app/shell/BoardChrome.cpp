// The zoom chip and the angle hint, placed over the board at every frame.
#include "app/shell/BoardChrome.h"

#include "app/board/BoardView.h"
#include "render/PanelPalette.h"

#include <QPainter>

#include <cmath>

namespace quorvel {

// Draws two overlays as children of the board: a button giving the zoom as a percentage, and a
// label for the angle tool. BoardChrome registers refresh() as the board's view-change callback;
// there it reads zoom, theme and hint state from the board, then sets text, size, place and
// visibility. The two widgets hold no board state, just a pointer to the palette they paint with.
// A click on the button sets the board's view through its interaction object.
class ZoomChip final : public QAbstractButton {
public:
    explicit ZoomChip(QWidget* parent) : QAbstractButton(parent) {
        setToolTip("Reset zoom");
        setAccessibleName("Reset zoom");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        f.setStyleHint(QFont::SansSerif);
        setFont(f);
    }
    void setTheme(Theme theme) {
        const PanelPalette* next = &panelPalette(theme);
        if (next == palette_) return;  // asked at every frame
        palette_ = next;
        update();
    }
    // The width follows the text, so the text has to be set before the chip is resized. The height
    // of 40 is twice the corner radius, which makes the ends half circles.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 32, 40}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so the 1-pixel border falls on whole pixels and isn't cut at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette_->border, 1));
        p.setBrush(palette_->panel);
        p.drawRoundedRect(r, 20, 20);
        p.setPen(palette_->text);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const PanelPalette* palette_ = &panelPalette(Theme::light);
};

class AngleHint final : public QWidget {
public:
    explicit AngleHint(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // The text is constant, so the size is worked out once; the font must be set before it is
        // measured.
        resize(fontMetrics().horizontalAdvance(text) + 36, fontMetrics().height() + 20);
    }
    void setTheme(Theme theme) {
        const PanelPalette* next = &panelPalette(theme);
        if (next == palette_) return;  // asked at every frame
        palette_ = next;
        update();
    }
    static constexpr const char* text = "Now drag the second arm — from anywhere";

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette_->active);
        p.drawRoundedRect(QRectF(rect()), 20, 20);
        p.setPen(palette_->activeText);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(text));
    }

private:
    const PanelPalette* palette_ = &panelPalette(Theme::light);
};

BoardChrome::BoardChrome(BoardView* board) : QObject(board), board_(board), chip_(new ZoomChip(board)), hint_(new AngleHint(board)) {
    QObject::connect(chip_, &QAbstractButton::clicked, this, [this] { board_->interaction().setView({0, 0, 1}); });
    // Hidden until the first refresh() decides; otherwise both would appear along with the board.
    chip_->hide();
    hint_->hide();
    board->setOnViewChange([this] { refresh(); });
}

QAbstractButton* BoardChrome::zoomChip() const { return chip_; }
QWidget* BoardChrome::angleHint() const { return hint_; }

void BoardChrome::refresh() {
    const BoardInteraction& interaction = board_->interaction();
    const double z = interaction.chipZoom();
    const Theme theme = board_->inputs().theme;
    chip_->setTheme(theme);
    hint_->setTheme(theme);
    // Rounds to the nearest percent: a zoom of 1.256 gives 126.1 before the floor, shown as
    // "126%".
    chip_->setText(QString::number(static_cast<long long>(std::floor(z * 100 + 0.5))) + "%");
    chip_->resize(chip_->sizeHint());
    chip_->move(board_->width() - 16 - chip_->width(), 14);
    // A zoom within 0.01 of 1 counts as unzoomed: 1.005 hides the chip, 1.02 shows it.
    chip_->setVisible(std::abs(z - 1) > 0.01);
    hint_->move((board_->width() - hint_->width()) / 2, 14);
    hint_->setVisible(interaction.angleHintShown());
}

}  // namespace quorvel
