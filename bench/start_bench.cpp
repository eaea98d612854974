// Prints how long the UI thread is held in the real program's first second: the program as it
// starts (its host, window and board, over the data folder of the environment's home), every event
// the UI thread handles timed, from the window's first paint on. Lists each event that held it for
// more than 8 ms (with the widgets each painted), and the longest; START_BENCH_TRACE=1 lists every
// turn over 0.3 ms of the first 300 ms. The window fills the screen, as a window manager maximises it.
// Closes the window after
// `--seconds` (3 by default), as a teacher would.
//
//   sh bench/start_bench.sh build/release/bench/start_bench   (a virtual 4K display, a 10,000-stroke note)
#include "app/HostApp.h"
#include "platform/files/AllocatorSettings.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Turn {
    double at, took;
    int type;
    std::string receiver;
};

std::string typeName(const QObject& object) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(object).name();
    std::free(name);
    return out;
}

/// Times every event delivered from the event loop (an event sent from inside another counts in that one's time).
class TimedApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool paint = event->type() == QEvent::Paint;
            const std::string name = paint ? typeName(*receiver) : std::string();
            const auto start = Clock::now();
            const bool handled = QApplication::notify(receiver, event);
            if (paint) {
                const QRect r = static_cast<QPaintEvent*>(event)->rect();
                paints_.push_back({ms(start - began_), ms(Clock::now() - start), QEvent::Paint,
                                   name + " " + std::to_string(r.width()) + "x" + std::to_string(r.height())});
            }
            --depth_;
            return handled;
        }
        // The receiver may be gone once the event is handled (a deferred delete).
        const int type = event->type();
        const std::string name = receiver->metaObject()->className();
        const auto start = Clock::now();
        const double at = ms(start - began_);
        if (auto* window = qobject_cast<QWindow*>(receiver); window && !firstPaint_ && (type == QEvent::Expose || type == QEvent::UpdateRequest)) {
            firstPaint_ = at;
            windowSize_ = window->size() * window->devicePixelRatio();
        }
        if (type == QEvent::ChildAdded && receiver->isWidgetType()) fillScreen(static_cast<QWidget*>(receiver));
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double took = ms(Clock::now() - start);
        turns_.push_back({at, took, type, name});
        return handled;
    }
    [[nodiscard]] const std::vector<Turn>& turns() const { return turns_; }
    /// The widgets' paints inside the turns, each on its own.
    [[nodiscard]] const std::vector<Turn>& paints() const { return paints_; }
    [[nodiscard]] double firstPaint() const { return firstPaint_; }
    [[nodiscard]] QSize windowSize() const { return windowSize_; }
    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

private:
    /// The window as a window manager would maximise it (a virtual display has none), once it
    /// takes its content, before it is shown.
    void fillScreen(QWidget* widget) {
        // The program's window is the one with a title (its content is made on its own first).
        // Under a window manager (START_BENCH_WM), the manager maximises it.
        if (std::getenv("START_BENCH_WM")) return;
        if (filled_ || !widget->isWindow() || widget->windowTitle().isEmpty() || !widget->screen()) return;
        filled_ = true;
        widget->setGeometry(widget->screen()->geometry());
    }
    bool filled_ = false;
    int depth_ = 0;
    Clock::time_point began_ = Clock::now();
    double firstPaint_ = 0;
    QSize windowSize_;
    std::vector<Turn> turns_, paints_;
};

}  // namespace

int main(int argc, char** argv) {
    quorvel::tuneAllocator();
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    double seconds = 3, threshold = 8;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--over") == 0) threshold = std::atof(argv[i + 1]);
    TimedApp app(argc, argv);
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [] { QApplication::closeAllWindows(); });
    const int status = quorvel::runHost(app);

    const double from = app.firstPaint(), until = from + 1000;
    double longest = 0;
    const Turn* worst = nullptr;
    std::printf("window's first paint at %.0f ms after the application was made, %dx%d\n", from, app.windowSize().width(), app.windowSize().height());
    const bool trace = std::getenv("START_BENCH_TRACE") != nullptr;
    for (const Turn& t : app.turns()) {
        if (t.at + 0.001 < from || t.at > until) continue;
        if (trace && t.took > 0.3 && t.at < from + 300) std::printf("  trace %+7.1f ms: %5.1f ms event %d to %s\n", t.at - from, t.took, t.type, t.receiver.c_str());
        if (t.took > threshold) {
            std::printf("  %+7.1f ms: held %5.1f ms by event %d to %s\n", t.at - from, t.took, t.type, t.receiver.c_str());
            for (const Turn& p : app.paints())
                if (p.at >= t.at && p.at <= t.at + t.took && p.took > 0.3) std::printf("             %5.1f ms painting %s\n", p.took, p.receiver.c_str());
        }
        if (t.took > longest) {
            longest = t.took;
            worst = &t;
        }
    }
    if (worst)
        std::printf("first second from the first paint: the UI thread held at most %.1f ms (event %d to %s, at %+.0f ms)\n", longest,
                    worst->type, worst->receiver.c_str(), worst->at - from);
    return status;
}
