// The overview of all notes.
#include "app/shell/NoteOverview.h"

#include "app/shell/Controls.h"
#include "app/shell/Panel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

constexpr int kMargin = 32;
constexpr int kGap = 20;
constexpr int kLeastTileWidth = 260;
constexpr int kThumbRadius = 12;
constexpr int kHoldMs = 450;
/// Pixels a press may wander and still be a tap; beyond them it picks the note up.
constexpr int kSlop = 12;
constexpr int kEdgeScroll = 48;
constexpr int kConfirmWidth = 260;
constexpr int kConfirmInset = 14;
constexpr int kConfirmButtonHeight = 44;
const QColor kDropColour("#3b82f6");

}  // namespace

// A tile.

NoteTile::NoteTile(OverviewGrid& grid, QWidget* parent)
    : QAbstractButton(parent), grid_(grid), duplicate_(new TextButton("Duplicate", this)), delete_(new TextButton("Delete", this)),
      hold_(new QTimer(this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    hold_->setSingleShot(true);
    hold_->setInterval(kHoldMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        if (pressedAt_) grid_.pickUp(*this, *pressedAt_);
    });
    // A press that is not a pointer's (the accessibility bus) goes to the note.
    connect(this, &QAbstractButton::clicked, this, [this] { grid_.overview().actions().goTo(index_); });
    connect(duplicate_, &QAbstractButton::clicked, this, [this] { grid_.overview().actions().duplicate(index_); });
    connect(delete_, &QAbstractButton::clicked, this, [this] { grid_.overview().confirmDelete(index_); });
}

void NoteTile::setNote(int index, PagePtr note, bool current, bool deletable) {
    const QString name = QString("Note %1").arg(index + 1);
    if (note != note_) shown_ = false;
    if (index != index_ || note != note_ || current != current_ || accessibleName() != name) update();
    index_ = index;
    note_ = std::move(note);
    current_ = current;
    setAccessibleName(name);
    setText(name);
    duplicate_->setTexts("Duplicate", QString("Duplicate note %1").arg(index + 1));
    delete_->setTexts("Delete", QString("Delete note %1").arg(index + 1));
    delete_->setEnabled(deletable);
    duplicate_->setLook(grid_.look());
    delete_->setLook(grid_.look());
}

QRect NoteTile::thumbnailRect() const {
    const int w = width();
    return {0, 0, w, static_cast<int>(std::lround(w * 9.0 / 16))};
}

void NoteTile::layOutRow(int buttonSize) {
    const int height = std::min(buttonSize, 44);
    const int y = thumbnailRect().bottom() + 1 + 8;
    for (TextButton* b : {duplicate_, delete_}) {
        b->setHeight(height);
        b->setFixedSize(b->sizeHint());
    }
    int right = width();
    for (TextButton* b : {delete_, duplicate_}) {
        right -= b->width();
        b->move(right, y);
        right -= 8;
    }
}

void NoteTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const PanelPalette& look = grid_.look();
    const QRectF thumb = thumbnailRect();
    QPainterPath clip;
    clip.addRoundedRect(thumb.adjusted(1, 1, -1, -1), kThumbRadius, kThumbRadius);
    const QImage* picture = grid_.overview().thumbnails().thumbnail(note_, grid_.theme(), grid_.thumbnailPixels());
    painter.save();
    painter.setClipPath(clip);
    if (picture) {
        painter.drawImage(thumb, *picture);
        shown_ = true;
    } else {
        painter.fillRect(thumb, QColor(boardTheme(grid_.theme()).board));
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (grid_.held() == this) {
        // Picked up: it follows the pointer until it is put down.
        painter.setPen(QPen(kDropColour, 4));
        painter.drawRoundedRect(thumb.adjusted(2, 2, -2, -2), kThumbRadius, kThumbRadius);
    } else if (current_) {
        painter.setPen(QPen(look.active, 4));
        painter.drawRoundedRect(thumb.adjusted(2, 2, -2, -2), kThumbRadius, kThumbRadius);
    } else {
        painter.setPen(QPen(look.border, 1));
        painter.drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), kThumbRadius, kThumbRadius);
    }
    painter.setPen(look.text);
    painter.setFont(uiFont(16, current_ ? 700 : 600));
    const int rowTop = static_cast<int>(thumb.bottom()) + 8;
    painter.drawText(QRect(4, rowTop, duplicate_->x() - 8, duplicate_->height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void NoteTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    pressedAt_ = event->globalPosition().toPoint();
    hold_->start();
}

void NoteTile::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (grid_.moving()) return grid_.drag(global);
    if (pressedAt_ && (global - *pressedAt_).manhattanLength() > kSlop) {
        hold_->stop();
        grid_.pickUp(*this, *pressedAt_);
        grid_.drag(global);
    }
}

void NoteTile::mouseReleaseEvent(QMouseEvent* event) {
    hold_->stop();
    const bool tap = pressedAt_.has_value() && !grid_.moving();
    pressedAt_.reset();
    if (grid_.moving()) return grid_.drop(event->globalPosition().toPoint());
    if (tap && event->button() == Qt::LeftButton) grid_.overview().actions().goTo(index_);
}

// The grid.

OverviewGrid::OverviewGrid(NoteOverview& overview, QScrollArea& scroll)
    : overview_(overview), scroll_(scroll), palette_(&panelPalette(Theme::light)) {
    setAutoFillBackground(false);
}

void OverviewGrid::sync(const BoardDocument& document, const PanelPalette& palette, int buttonSize) {
    palette_ = &palette;
    theme_ = document.theme;
    buttonSize_ = buttonSize;
    const size_t count = document.pages.size();
    while (tiles_.size() > count) {
        // A tile may be the one whose press led here.
        tiles_.back()->hide();
        tiles_.back()->deleteLater();
        if (moving_ == tiles_.back()) moving_ = nullptr;
        tiles_.pop_back();
    }
    while (tiles_.size() < count) {
        tiles_.push_back(new NoteTile(*this, this));
        tiles_.back()->show();
    }
    const bool deletable = count > 1 || !document.pages.front()->items->empty();
    for (size_t i = 0; i < count; ++i)
        tiles_[i]->setNote(static_cast<int>(i), document.pages[i], static_cast<int>(i) == document.current, deletable);
    if (!moving_) layOutTiles(scroll_.viewport()->width());
    update();
}

QSize OverviewGrid::thumbnailPixels() const {
    const double dpr = devicePixelRatioF();
    const int w = tileSize_.width();
    return {static_cast<int>(std::lround(w * dpr)), static_cast<int>(std::lround(std::lround(w * 9.0 / 16) * dpr))};
}

QRect OverviewGrid::slotRect(int index) const {
    const int column = index % columns_;
    const int row = index / columns_;
    return {kMargin + column * (tileSize_.width() + kGap), kMargin + row * (tileSize_.height() + kGap), tileSize_.width(),
            tileSize_.height()};
}

void OverviewGrid::layOutTiles(int width) {
    const int available = std::max(kLeastTileWidth, width - 2 * kMargin);
    columns_ = std::max(1, (available + kGap) / (kLeastTileWidth + kGap));
    const int tileWidth = (available - (columns_ - 1) * kGap) / columns_;
    const int rowHeight = std::min(buttonSize_, 44) + 16;
    tileSize_ = QSize(tileWidth, static_cast<int>(std::lround(tileWidth * 9.0 / 16)) + rowHeight);
    const int count = static_cast<int>(tiles_.size());
    const int from = moving_ ? moving_->index() : -1;
    for (int i = 0; i < count; ++i) {
        NoteTile* tile = tiles_[static_cast<size_t>(i)];
        tile->resize(tileSize_);
        tile->layOutRow(buttonSize_);
        if (tile == moving_) continue;
        // While a note is held, the others make room where it would go.
        int place = i;
        if (moving_) {
            if (i > from) --place;
            if (place >= target_) ++place;
        }
        tile->move(slotRect(place).topLeft());
    }
    const int rows = (count + columns_ - 1) / columns_;
    setFixedSize(width, 2 * kMargin + rows * tileSize_.height() + std::max(0, rows - 1) * kGap);
}

int OverviewGrid::slotAt(QPoint global) const {
    const QPoint p = mapFromGlobal(global);
    const int column = std::clamp((p.x() - kMargin + kGap / 2) / (tileSize_.width() + kGap), 0, columns_ - 1);
    const int row = std::max(0, (p.y() - kMargin + kGap / 2) / (tileSize_.height() + kGap));
    return std::clamp(row * columns_ + column, 0, static_cast<int>(tiles_.size()) - 1);
}

void OverviewGrid::pickUp(NoteTile& tile, QPoint global) {
    if (moving_) return;
    moving_ = &tile;
    grabOffset_ = tile.mapFromGlobal(global);
    target_ = tile.index();
    tile.raise();
    tile.update();
    update();
}

void OverviewGrid::drag(QPoint global) {
    if (!moving_) return;
    moving_->move(mapFromGlobal(global) - grabOffset_);
    // Near the top or bottom of what shows, the grid scrolls on.
    const QPoint inView = scroll_.viewport()->mapFromGlobal(global);
    QScrollBar* bar = scroll_.verticalScrollBar();
    if (inView.y() < kEdgeScroll) bar->setValue(bar->value() - kEdgeScroll / 2);
    else if (inView.y() > scroll_.viewport()->height() - kEdgeScroll) bar->setValue(bar->value() + kEdgeScroll / 2);
    const int target = slotAt(global);
    if (target != target_) {
        target_ = target;
        layOutTiles(width());
    }
    update();
}

void OverviewGrid::drop(QPoint global) {
    if (!moving_) return;
    const int from = moving_->index();
    const int to = slotAt(global);
    moving_->update();
    moving_ = nullptr;
    target_ = -1;
    layOutTiles(width());
    update();
    if (to != from) overview_.actions().move(from, to);
}

void OverviewGrid::thumbnailArrived(const Page* note) {
    for (NoteTile* tile : tiles_)
        if (tile->note().get() == note) tile->update(tile->thumbnailRect());
}

void OverviewGrid::paintEvent(QPaintEvent*) {
    if (!moving_ || target_ < 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF slot = slotRect(target_);
    slot.setHeight(slot.width() * 9.0 / 16);
    painter.setPen(QPen(kDropColour, 3, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(slot.adjusted(1.5, 1.5, -1.5, -1.5), kThumbRadius, kThumbRadius);
}

// The delete confirmation.

class NoteOverview::DeleteConfirmation final : public Panel {
public:
    explicit DeleteConfirmation(NoteOverview& overview) : Panel(18, &overview), overview_(overview) {
        title_ = new QLabel(this);
        title_->setFont(uiFont(16, 700));
        title_->setWordWrap(true);
        detail_ = new QLabel(this);
        detail_->setFont(uiFont(14, 400));
        detail_->setWordWrap(true);
        cancel_ = new TextButton("Cancel", this);
        cancel_->setHeight(kConfirmButtonHeight);
        connect(cancel_, &QAbstractButton::clicked, this, [this] { hide(); });
        delete_ = new TextButton("Delete", this, TextButtonKind::Danger);
        delete_->setHeight(kConfirmButtonHeight);
        connect(delete_, &QAbstractButton::clicked, this, [this] {
            hide();
            overview_.actions().remove(index_);
        });
        hide();
    }

    void ask(int index, int count, const PanelPalette& palette) {
        index_ = index;
        setLook(palette);
        title_->setText(QString("Delete note %1?").arg(index + 1));
        detail_->setText(count == 1 ? QString::fromUtf8("It's the only note, so a blank one takes its place.")
                                    : QString::fromUtf8("This can't be undone."));
        setTextColour(title_, palette.text);
        QColor muted = palette.text;
        muted.setAlphaF(0.7f);
        setTextColour(detail_, muted);
        cancel_->setLook(palette);
        delete_->setLook(palette);
        const int inner = kConfirmWidth - 2 * kConfirmInset;
        int y = kConfirmInset;
        title_->setGeometry(kConfirmInset, y, inner, title_->heightForWidth(inner));
        y += title_->height() + 4;
        detail_->setGeometry(kConfirmInset, y, inner, detail_->heightForWidth(inner));
        y += detail_->height() + 12;
        int right = kConfirmWidth - kConfirmInset;
        for (TextButton* b : {delete_, cancel_}) {
            b->setFixedSize(b->sizeHint());
            right -= b->width();
            b->move(right, y);
            right -= 8;
        }
        setFixedSize(kConfirmWidth, y + kConfirmButtonHeight + kConfirmInset);
    }
    [[nodiscard]] int index() const { return index_; }

private:
    NoteOverview& overview_;
    int index_ = 0;
    QLabel* title_;
    QLabel* detail_;
    TextButton* cancel_;
    TextButton* delete_;
};

// The overview.

NoteOverview::NoteOverview(ImageSource& images, QWidget* parent)
    : QWidget(parent), thumbnails_(images), palette_(&panelPalette(Theme::light)) {
    setAccessibleName("All notes");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    title_ = new QLabel("All notes", this);
    title_->setFont(uiFont(22, 700));
    close_ = new TextButton("Close", this);
    close_->setTexts("Close (Esc)", "Close");
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (actions_.close) actions_.close();
    });
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    grid_ = new OverviewGrid(*this, *scroll_);
    scroll_->setWidget(grid_);
    grid_->setAutoFillBackground(false);  // the scroll area turned it on; the overview's own fill shows
    confirm_ = new DeleteConfirmation(*this);
    thumbnails_.setOnReady([this](const Page* note) { grid_->thumbnailArrived(note); });
}

NoteOverview::~NoteOverview() = default;

const std::vector<NoteTile*>& NoteOverview::tiles() const { return grid_->tiles(); }

Panel* NoteOverview::confirmation() const { return confirm_->isVisible() ? confirm_ : nullptr; }

void NoteOverview::sync(const DocumentPtr& document, const PanelPalette& palette, int buttonSize) {
    if (!document) return;
    const bool notesChanged = !document_ || document_->pages != document->pages || document_->theme != document->theme;
    document_ = document;
    if (palette_ != &palette) {
        palette_ = &palette;
        update();
    }
    buttonSize_ = buttonSize;
    setTextColour(title_, palette.text);
    close_->setLook(palette);
    close_->setHeight(std::min(buttonSize, 50));
    close_->setFixedSize(close_->sizeHint());
    grid_->sync(*document, palette, buttonSize);
    if (notesChanged) {
        thumbnails_.keepOnly(document->pages);
        // Every note is asked for now, in order, so that those out of sight are ready when scrolled to.
        for (const PagePtr& note : document->pages) (void)thumbnails_.thumbnail(note, document->theme, grid_->thumbnailPixels());
    }
    if (confirm_->isVisible() && confirm_->index() >= static_cast<int>(document->pages.size())) confirm_->hide();
    layOut();
}

void NoteOverview::layOut() {
    const int top = kMargin / 2;
    const int barHeight = std::max(close_->height(), 40);
    title_->setGeometry(kMargin, top, std::max(0, width() - 2 * kMargin - close_->width()), barHeight);
    close_->move(width() - kMargin - close_->width(), top + (barHeight - close_->height()) / 2);
    const int gridTop = top + barHeight;
    scroll_->setGeometry(0, gridTop, width(), std::max(0, height() - gridTop));
    if (!grid_->moving()) grid_->layOutTiles(scroll_->viewport()->width());
}

void NoteOverview::confirmDelete(int index) {
    if (!document_ || index < 0 || index >= static_cast<int>(grid_->tiles().size())) return;
    confirm_->ask(index, static_cast<int>(document_->pages.size()), *palette_);
    NoteTile* tile = grid_->tiles()[static_cast<size_t>(index)];
    const QRect button(tile->deleteButton()->mapTo(this, QPoint(0, 0)), tile->deleteButton()->size());
    // Above the button, its right edge 6 px right of the button's; below it when there is no room.
    int x = std::clamp(button.right() + 6 - confirm_->width(), 8, std::max(8, width() - confirm_->width() - 8));
    int y = button.top() - 14 - confirm_->height();
    if (y < 8) y = button.bottom() + 14;
    confirm_->move(x, y);
    confirm_->show();
    confirm_->raise();
}

void NoteOverview::closeConfirmation() { confirm_->hide(); }

void NoteOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette_->panelFill);
}

void NoteOverview::resizeEvent(QResizeEvent*) {
    layOut();
    if (document_)
        for (const PagePtr& note : document_->pages) (void)thumbnails_.thumbnail(note, document_->theme, grid_->thumbnailPixels());
}

void NoteOverview::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    if (confirm_->isVisible()) return confirm_->hide();
    if (actions_.close) actions_.close();
}

}  // namespace quorvel
