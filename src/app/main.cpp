// Process entry: starts the host, and reports a failed start the one way the program does.
#include "app/HostApp.h"
#include "core/base/WorkerPool.h"
#include "platform/files/AllocatorSettings.h"
#include "platform/files/CoreDumps.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

void reportFailure(const char* description) {
    std::fprintf(stderr, "error while running quorvel: %s\n", description);
    std::fflush(stderr);
}

// Qt ends the process on its own when no window can be made (no display): say it our way.
void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        reportFailure(message.toLocal8Bit().constData());
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    quorvel::tuneAllocator();
    // A crash must not leave the board key in a core file.
    if (auto kept = quorvel::keepOutOfCoreDumps(); !kept) std::fprintf(stderr, "warning: core dumps stay possible: %s\n", kept.error().c_str());
    qInstallMessageHandler(onQtMessage);
    // Every pen and touch sample must reach the board: a stroke drawn from merged samples
    // loses its shape.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    try {
        QApplication app(argc, argv);
        const int status = quorvel::runHost(app);
        // The notes are written by now. An import left inside a page that would not stop must
        // neither keep the program nor have the libraries it is in torn down under it.
        if (quorvel::WorkerPool::threadsLeftRunning() > 0) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unknown error");
    }
    return 1;
}
