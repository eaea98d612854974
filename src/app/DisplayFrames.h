// A window's paints paced by the display server, so that the UI thread never waits for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QWidget;

namespace quorvel {

/// Qt's X11 backing store, before painting over what it has just sent, waits for the server to
/// have read it: after a 4K window's first frame that held the UI thread 15–20 ms on two busy
/// cores. Here a paint is put off instead, while the server has not answered a request sent after
/// the last frame, and the UI thread stays free for input and the loading document meanwhile. So
/// is one while the window's buffer, new at a new size, has its pages put in on another thread.
class DisplayFrames final : public QObject {
public:
    /// The display server: `ask` sends a request it answers once it has handled everything sent
    /// before; `answered` says whether that answer has come (and forgets the request when it has);
    /// `forget` gives up on it.
    struct Server {
        std::function<void()> ask;
        std::function<bool()> answered;
        std::function<void()> forget;
    };
    /// The X server of the application's connection, or nothing elsewhere (there no paint waits for a server).
    [[nodiscard]] static std::optional<Server> x11();

    /// The longest a paint is put off: a server that never answers must not stop the window.
    static constexpr std::chrono::milliseconds kLongestWait{100};

    /// Paces `window`, a top-level widget whose event() asks `putOff` and tells `handled`.
    DisplayFrames(QWidget* window, std::optional<Server> server);

    /// Puts paints off until `ready` is set (at most kLongestWait): the window's buffer, just made at
    /// a new size, is having its pages put in on another thread.
    void awaitBuffer(std::shared_ptr<const std::atomic<bool>> ready);

    /// Counts the exposes of the window's native window as frames (call once it has one).
    void watchExposes();

    /// Whether `event` is an update request to put off (it is then posted again later).
    [[nodiscard]] bool putOff(QEvent* event);
    /// After the window handled `event`: an update request sent a frame.
    void handled(QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask();
    /// Whether the buffer awaited has yet to come (and may still be waited for).
    bool awaitingBuffer();

    QWidget* window_;
    QPointer<QWindow> watched_;
    std::optional<Server> server_;
    std::shared_ptr<const std::atomic<bool>> buffer_;
    std::chrono::steady_clock::time_point bufferSince_;
    bool heldExpose_ = false;
    bool exposed_ = false;  ///< a frame went out through an expose, not asked about yet
    bool asking_ = false;
    std::chrono::steady_clock::time_point askedAt_;
    QTimer retry_;
};

}  // namespace quorvel
