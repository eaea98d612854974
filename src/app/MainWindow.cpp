// The program's one window.
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QResizeEvent>

namespace quorvel {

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

void MainWindow::showAtStart() {
    if (settings_.fullScreen) showFullScreen();
    else if (settings_.maximized) showMaximized();
    else show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (onClose_) onClose_();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    if (content_) content_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void MainWindow::setFullScreen(bool on) {
    // Only the full-screen flag changes, so the maximized flag survives the round trip.
    const Qt::WindowStates state = windowState();
    setWindowState(on ? state | Qt::WindowFullScreen : state & ~Qt::WindowFullScreen);
}

}  // namespace quorvel
