// A window's paints paced by the display server.
#include "app/DisplayFrames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace quorvel {

std::optional<DisplayFrames::Server> DisplayFrames::x11() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = app ? app->connection() : nullptr;
    if (!connection) return std::nullopt;
    // The request whose answer is awaited: requests are handled in order, so its answer comes once
    // the frames sent before it have been read. Asked and polled on the UI thread only.
    auto request = std::make_shared<std::optional<unsigned>>();
    Server server;
    server.ask = [connection, request] {
        if (*request) xcb_discard_reply(connection, **request);
        *request = xcb_get_input_focus(connection).sequence;
        xcb_flush(connection);
    };
    server.answered = [connection, request] {
        if (!*request) return true;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(connection, **request, &reply, &error)) return false;
        std::free(reply);
        std::free(error);
        request->reset();
        return true;
    };
    server.forget = [connection, request] {
        if (*request) xcb_discard_reply(connection, **request);
        request->reset();
    };
    return server;
}

DisplayFrames::DisplayFrames(QWidget* window, std::optional<Server> server) : window_(window), server_(std::move(server)) {
    retry_.setSingleShot(true);
    retry_.setTimerType(Qt::PreciseTimer);
    retry_.setInterval(1);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (awaitingBuffer()) return retry_.start();
        if (heldExpose_ && watched_) {
            // Held back while the buffer was not ready; as the whole window, which holds any meanwhile.
            heldExpose_ = false;
            QExposeEvent expose(QRegion(QRect(QPoint(), watched_->size())));
            QCoreApplication::sendEvent(watched_, &expose);
        }
        heldExpose_ = false;
        // Again the update request put off (Qt sends none while it counts one as on its way).
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest));
    });
}

bool DisplayFrames::awaitingBuffer() {
    if (!buffer_) return false;
    if (!buffer_->load(std::memory_order_acquire) && std::chrono::steady_clock::now() - bufferSince_ < kLongestWait) return true;
    buffer_.reset();
    return false;
}

void DisplayFrames::awaitBuffer(std::shared_ptr<const std::atomic<bool>> ready) {
    buffer_ = std::move(ready);
    bufferSince_ = std::chrono::steady_clock::now();
}

bool DisplayFrames::putOff(QEvent* event) {
    if (event->type() != QEvent::UpdateRequest) return false;
    if (awaitingBuffer() || heldExpose_) {
        retry_.start();
        return true;
    }
    if (!server_) return false;
    // An expose paints and sends its frame while it is handled, so it is asked about here.
    if (exposed_) {
        exposed_ = false;
        ask();
    }
    if (!asking_) return false;
    if (server_->answered()) {
        asking_ = false;
        return false;
    }
    if (std::chrono::steady_clock::now() - askedAt_ >= kLongestWait) {
        server_->forget();
        asking_ = false;
        return false;
    }
    retry_.start();
    return true;
}

void DisplayFrames::watchExposes() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = handle;
    handle->installEventFilter(this);
}

void DisplayFrames::handled(QEvent* event) {
    if (server_ && event->type() == QEvent::UpdateRequest) ask();
}

bool DisplayFrames::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::Expose) return false;
    // An expose paints at once: while the buffer is not ready it is held back, and handled once it is.
    if (awaitingBuffer()) {
        heldExpose_ = true;
        retry_.start();
        return true;
    }
    exposed_ = true;
    return false;
}

void DisplayFrames::ask() {
    server_->ask();
    asking_ = true;
    askedAt_ = std::chrono::steady_clock::now();
}

}  // namespace quorvel
