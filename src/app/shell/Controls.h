// The buttons of the rail, the dock and the popovers, each painted in the panel look by itself.
//
//   auto* undo = new IconButton(rail);
//   undo->setIcon("undo");
//   undo->setTexts("Undo");
//   QObject::connect(undo, &QAbstractButton::clicked, rail, [&] { documents.stepHistory(HistoryDirection::Undo); });
#pragma once

#include "app/shell/PanelStyle.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>

namespace quorvel {

/// What every control shares: the theme's palette, the highlighted state, no keyboard focus
/// (keys belong to the window), and the dimming of a disabled control.
class ShellButton : public QAbstractButton {
public:
    explicit ShellButton(QWidget* parent);

    void setLook(const PanelPalette& palette);
    [[nodiscard]] const PanelPalette& look() const { return *palette_; }
    void setHighlighted(bool on);
    [[nodiscard]] bool isHighlighted() const { return highlighted_; }
    /// The tooltip and the accessible name; an empty tooltip leaves only the name.
    void setTexts(const QString& tooltip, const QString& name = {});

protected:
    void paintEvent(QPaintEvent* event) final;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// Paints the face with the painter already dimmed and shrunk as the state asks.
    virtual void paintFace(QPainter& painter) = 0;
    /// The shrink while pressed (1 for none).
    [[nodiscard]] virtual qreal pressScale() const { return 1; }
    [[nodiscard]] bool isHovered() const { return hovered_ && isEnabled(); }
    /// The background for the state: active when highlighted, hover under the pointer, else none.
    [[nodiscard]] QColor stateBackground() const;
    [[nodiscard]] QColor stateText() const;
    /// Fills `r` with the state background, rounded by `radius`; nothing when there is none.
    void paintStateBackground(QPainter& painter, const QRectF& r, qreal radius) const;

private:
    const PanelPalette* palette_;
    bool highlighted_ = false;
    bool hovered_ = false;
};

/// A square button with a line icon or a shape kind's icon.
class IconButton final : public ShellButton {
public:
    explicit IconButton(QWidget* parent);
    void setIcon(std::string name);
    /// Shows the kind's ShapeIcon with a small caret in the corner (the Shapes button).
    void setShapeKind(std::string kind);
    [[nodiscard]] const std::string& iconName() const { return icon_; }
    void setSide(int side);

protected:
    void paintFace(QPainter& painter) override;
    [[nodiscard]] qreal pressScale() const override { return iconPressScale; }

private:
    std::string icon_;
    bool shapeIcon_ = false;
};

enum class TextButtonKind { Plain, Danger };

/// The update dot's diameter.
inline constexpr int dotSize = 10;

/// A label with an optional line icon before it.
class TextButton final : public ShellButton {
public:
    TextButton(const QString& label, QWidget* parent, TextButtonKind kind = TextButtonKind::Plain);
    void setIcon(std::string name);
    /// A filled circle before the label, in place of an icon.
    void setDot(QColor colour);
    void setHeight(int height);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter) override;
    [[nodiscard]] qreal pressScale() const override { return textPressScale; }

private:
    TextButtonKind kind_;
    std::string icon_;
    std::optional<QColor> dot_;
    int height_ = 50;
};

/// A colour swatch of the rail: a 22 px circle in its cell.
class SwatchButton final : public ShellButton {
public:
    SwatchButton(std::string entry, QWidget* parent);
    [[nodiscard]] const std::string& entry() const { return entry_; }
    /// The colour shown for `ink` (the theme's ink).
    void setInkColour(const QColor& ink);

protected:
    void paintFace(QPainter& painter) override;

private:
    std::string entry_;
    QColor ink_;
};

/// A brush size: a dot of diameter 4 + 1.3 × size.
class SizeButton final : public ShellButton {
public:
    SizeButton(double size, QWidget* parent);
    [[nodiscard]] double brushSize() const { return size_; }

protected:
    void paintFace(QPainter& painter) override;

private:
    double size_;
};

/// An entry of the shapes popover: the kind's icon at 30 px above its label.
class ShapeEntryButton final : public ShellButton {
public:
    ShapeEntryButton(std::string kind, const QString& label, QWidget* parent);
    [[nodiscard]] const std::string& kind() const { return kind_; }

protected:
    void paintFace(QPainter& painter) override;

private:
    std::string kind_;
};

/// A row with a line icon and a label (the background choices).
class RowButton final : public ShellButton {
public:
    RowButton(std::string icon, const QString& label, QWidget* parent);

protected:
    void paintFace(QPainter& painter) override;

private:
    std::string icon_;
};

/// A fully rounded chip with a short label (the units).
class ChipButton final : public ShellButton {
public:
    ChipButton(const QString& label, QWidget* parent);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter) override;
};

/// An underlined accent-coloured text that acts.
class LinkButton final : public ShellButton {
public:
    LinkButton(const QString& label, QWidget* parent);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter) override;
};

/// The measurements switch: a bold title, a muted line below, and the on/off switch; the
/// whole row toggles.
class SwitchRow final : public ShellButton {
public:
    SwitchRow(const QString& title, const QString& detail, QWidget* parent);
    void setOn(bool on);
    /// The height the two texts need at `width`.
    [[nodiscard]] int heightFor(int width) const;

protected:
    void paintFace(QPainter& painter) override;

private:
    QString detail_;
};

/// "Note <n> of <m>", its digits of equal width; at least 96 px wide. Pressed, it opens the
/// overview of all notes.
class PagerLabel final : public ShellButton {
public:
    explicit PagerLabel(QWidget* parent);
    void setPage(int number, int count);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter) override;
    [[nodiscard]] qreal pressScale() const override { return textPressScale; }

private:
    QString text_;
};

}  // namespace quorvel
