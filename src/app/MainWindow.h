// The program's one window: title, sizes and icon of the host's window settings.
#pragma once

#include "app/DisplayFrames.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <thread>

namespace quorvel {

struct WindowSettings {
    QString title = "Quorvel";
    QSize innerSize{1440, 900};
    QSize minimumInnerSize{900, 600};
    bool maximized = true;
    bool fullScreen = false;
};

class MainWindow final : public QWidget {
public:
    explicit MainWindow(const WindowSettings& settings);
    ~MainWindow() override;

    /// Replaces the content (the board UI's main screen), filling the window.
    void setContent(QWidget* content);
    /// Shows the window as the settings say: maximized, not full screen. The window comes a few
    /// milliseconds later, once its buffer at that size is ready to paint into.
    void showAtStart();
    /// Switches full screen on or off; leaving it returns the window to maximized or restored, as it was.
    void setFullScreen(bool on);
    /// Called when the window is about to close, before anything is torn down.
    void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showAsSet();
    /// Makes the window's buffer at `size` and has `toucher`, a new thread, put in its pages, then
    /// call `done` there; false when there is no buffer to do that for (or `toucher` is taken).
    bool readyBuffer(QSize size, std::thread& toucher, std::function<void()> done);

    WindowSettings settings_;
    std::thread bufferToucher_, resizeToucher_;
    bool shown_ = false;
    bool resizedOnce_ = false;
    QWidget* content_ = nullptr;
    std::function<void()> onClose_;
    DisplayFrames frames_{this, DisplayFrames::x11()};
};

}  // namespace quorvel
