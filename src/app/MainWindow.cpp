// The program's one window.
#include "app/MainWindow.h"

#include "core/base/ThreadName.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace quorvel {
namespace {

/// The longest the window waits for its buffer: a thread slow to start must not keep it hidden.
constexpr std::chrono::milliseconds kBufferWait{150};

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings) : settings_(settings) {
    setWindowTitle(settings.title);
    setWindowIcon(QIcon(":/quorvel.svg"));
    setMinimumSize(settings.minimumInnerSize);
    // The size it returns to when un-maximized.
    resize(settings.innerSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MainWindow::setContent(QWidget* content) {
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

MainWindow::~MainWindow() {
    if (bufferToucher_.joinable()) bufferToucher_.join();
    if (resizeToucher_.joinable()) resizeToucher_.join();
}

void MainWindow::showAtStart() {
    // The first paint into a fresh window buffer would fault in each of its pages on the UI
    // thread (a 4K buffer is 33 MB): another thread puts them in while the window waits unshown.
    // Only a size known now is prepared: a window manager's maximised size comes with its first
    // configure (prepared then, in resizeEvent), and a buffer made at a guess that proves wrong is
    // made again, the guess's pages wasted.
    QScreen* display = screen();
    const QSize expected = settings_.fullScreen && display ? display->geometry().size() : size();
    if (!readyBuffer(expected, bufferToucher_, [this] { QMetaObject::invokeMethod(this, [this] { showAsSet(); }, Qt::QueuedConnection); }))
        return showAsSet();
    QTimer::singleShot(kBufferWait, this, [this] { showAsSet(); });
}

bool MainWindow::readyBuffer(QSize size, std::thread& toucher, std::function<void()> done) {
    create();
    QBackingStore* store = backingStore();
    if (!store || size.isEmpty() || toucher.joinable()) return false;
    store->resize(size);
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(image->constBits()) + static_cast<std::uintptr_t>(image->sizeInBytes());
    if (begin == 0 || end <= begin) return false;
    toucher = std::thread([begin, end, done = std::move(done)] {
        // Only the page tables change: what the buffer holds is left as it is. A kernel without
        // this advice leaves the faults to the first paint, as before.
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        done();
    });
    nameThread(toucher, "quorvel-window");
    return true;
}

void MainWindow::showAsSet() {
    if (shown_) return;
    shown_ = true;
    create();
    frames_.watchExposes();
    if (settings_.fullScreen) showFullScreen();
    else if (settings_.maximized) showMaximized();
    else show();
    raise();
    activateWindow();
}

bool MainWindow::event(QEvent* event) {
    if (frames_.putOff(event)) return true;
    const bool handled = QWidget::event(event);
    frames_.handled(event);
    return handled;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (onClose_) onClose_();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // The first new size once shown (a window manager maximising it): its buffer is made now, before
    // the content lays itself out, and its pages put in beside, the paints put off meanwhile, rather
    // than the next paint faulting them in on the UI thread. Later sizes (a teacher dragging the
    // window's edge) paint at once.
    QBackingStore* store = backingStore();
    if (shown_ && !resizedOnce_ && store && store->size() != event->size()) {
        resizedOnce_ = true;
        auto ready = std::make_shared<std::atomic<bool>>(false);
        if (readyBuffer(event->size(), resizeToucher_, [ready] { ready->store(true, std::memory_order_release); }))
            frames_.awaitBuffer(ready);
    }
    if (content_) content_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void MainWindow::setFullScreen(bool on) {
    // Only the full-screen flag changes, so the maximized flag survives the round trip.
    const Qt::WindowStates state = windowState();
    setWindowState(on ? state | Qt::WindowFullScreen : state & ~Qt::WindowFullScreen);
}

}  // namespace quorvel
