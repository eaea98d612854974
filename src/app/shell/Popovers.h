// The popovers of the rail and the dock: shapes, background, measurements and deleting a note.
#pragma once

#include "app/shell/Controls.h"
#include "app/shell/Panel.h"
#include "app/shell/ShellActions.h"

#include <QLabel>

#include <functional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace quorvel {

/// A popover panel: it comes in over 0.14 s, fading in while rising 6 px to its place.
class PopoverPanel : public Panel {
public:
    explicit PopoverPanel(QWidget* parent);

    virtual void sync(const ShellView& view) = 0;
    /// The size it takes in a window of `window` size.
    [[nodiscard]] virtual QSize sizeFor(QSize window) const = 0;

    /// Shows the popover at `target`, animating in when it was hidden.
    void showAt(const QRect& target);
    /// Where the popover ends up once it has come in.
    [[nodiscard]] QRect target() const { return target_; }
    /// Called at every step of the entrance (the shadows follow).
    void setOnFrame(std::function<void()> onFrame) { onFrame_ = std::move(onFrame); }

private:
    QRect target_;
    QVariantAnimation* entrance_ = nullptr;
    std::function<void()> onFrame_;
};

/// A section title in capitals, muted.
class SectionLabel final : public QLabel {
public:
    SectionLabel(const QString& text, QWidget* parent);
    void setLook(const PanelPalette& palette);
};

class ShapesPopover final : public PopoverPanel {
public:
    ShapesPopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    void layOut(int width) const;
    QScrollArea* scroll_;
    QWidget* content_;
    std::vector<SectionLabel*> titles_;
    std::vector<std::vector<ShapeEntryButton*>> groups_;
};

class BackgroundPopover final : public PopoverPanel {
public:
    BackgroundPopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    std::vector<std::pair<Background, RowButton*>> rows_;
};

class MeasurePopover final : public PopoverPanel {
public:
    MeasurePopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    int layOut() const;
    SwitchRow* switch_;
    SectionLabel* units_;
    std::vector<std::pair<std::string, ChipButton*>> chips_;
    LinkButton* angle_;
    LinkButton* length_;
};

class DeletePopover final : public PopoverPanel {
public:
    DeletePopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    int layOut() const;
    QLabel* title_;
    QLabel* detail_;
    TextButton* cancel_;
    TextButton* delete_;
};

/// The offered update: its version, its notes, what happens next, "Later" and "Update now".
class UpdatePopover final : public PopoverPanel {
public:
    UpdatePopover(ShellActions& actions, QWidget* parent);
    void sync(const ShellView& view) override;
    [[nodiscard]] QSize sizeFor(QSize window) const override;

private:
    int layOut() const;
    QLabel* title_;
    QScrollArea* notesScroll_;
    QLabel* notes_;
    QLabel* detail_;
    TextButton* later_;
    TextButton* install_;
};

}  // namespace quorvel
