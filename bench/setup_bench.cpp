// Prints how long the board setup screen holds the UI thread for each change a teacher makes, on a
// school of 30,000 and of 100,000 classes: the key typed, Next, the service's answer arriving (the
// choices built and shown), a standard and a division picked, each list opened, another standard,
// Finish, the screen shown afresh. For each change: the change's own turn of the UI thread, the
// longest turn it set off after it (taking up the worker's choices, layout, painting), and the
// time until the screen has settled. The answer's own turn includes the class service client
// reading the JSON, which is also timed on its own.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/setup_bench [classes…]
//
// With QUORVEL_BENCH_GAPS set, every event that held the UI thread for more than 5 ms is told.
#include "app/shell/BoardSetup.h"
#include "core/base/SerialQueue.h"
#include "core/sync/ClassService.h"
#include "platform/files/AllocatorSettings.h"
#include "platform/host/QtAsync.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

/// Times each event the UI thread handles at the top level: one turn of the event loop each.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();  // the receiver may be gone after
        const bool done = QApplication::notify(receiver, event);
        const double ms = msSince(timer);
        longest = std::max(longest, ms);
        if (tell_ && ms > 5) std::fprintf(stderr, "    event %d to %s took %.1f ms\n", type, name, ms);
        --depth_;
        return done;
    }
    double longest = 0;

private:
    int depth_ = 0;
    bool tell_ = qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS");
};

/// Holds the board request until the bench lets the service answer.
class HeldTransport final : public ServiceTransport {
public:
    void send(const std::string&, const std::string&, const std::optional<std::string>& body, std::function<void(HttpResult)> done) override {
        waiting.push_back({body.has_value(), std::move(done)});
    }
    struct Request {
        bool post;
        std::function<void(HttpResult)> done;
    };
    std::vector<Request> waiting;
};

/// `classes` classes: with `grades` 0 each has a standard of its own, else they share that many
/// standards, each with its divisions, written as schools write them.
std::string boardInfo(int classes, int grades) {
    std::string out = R"({"schoolName":"District School","classes":[)";
    for (int i = 0; i < classes; ++i) {
        const int grade = grades == 0 ? i + 1 : i % grades + 1;
        const int section = grades == 0 ? 0 : i / grades;
        if (i > 0) out += ',';
        out += R"({"id":)" + std::to_string(1000000 + i) + R"(,"grade":")" + (i % 3 == 0 ? "Grade " : i % 3 == 1 ? "Std. " : "class") +
               std::to_string(grade) + R"(","section":"Division )" + std::string(1, static_cast<char>('A' + section % 26)) +
               std::to_string(section / 26) + R"(","studentCount":)" + std::to_string(20 + i % 17) + "}";
    }
    return out + "]}";
}

struct Turns {
    double first = 0;    ///< the change's own turn of the UI thread
    double later = 0;    ///< the longest of the turns it set off after
    double settled = 0;  ///< until everything the change set off has run
};

/// Runs `change` as one turn of the UI thread, then the event loop until `settled` holds and nothing is left to do.
template <class Change, class Settled>
Turns measure(TimedApplication& app, Change change, Settled settled) {
    app.longest = 0;
    QElapsedTimer all;
    all.start();
    QElapsedTimer own;
    own.start();
    change();
    const double first = msSince(own);
    app.longest = 0;
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents();
        if (settled()) break;
        QThread::usleep(200);
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    return {first, app.longest, msSince(all)};
}

template <class T>
T* named(QWidget& root, const QString& name) {
    for (T* w : root.findChildren<T*>())
        if (w->accessibleName() == name && w->isVisibleTo(&root)) return w;
    return nullptr;
}

QAbstractButton* button(QWidget& root, const QString& text) {
    for (auto* b : root.findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisibleTo(&root)) return b;
    return nullptr;
}

void run(TimedApplication& app, int classes, int grades) {
    const std::string body = boardInfo(classes, grades);
    HeldTransport transport;
    ClassServiceClient client(transport, "https://bench.test", [] { return 0.0; });
    // As in the program: the answer is read on the serialiser, the choices worked out on a worker of their own.
    SerialQueue serialiser("bench-serialiser");
    SerialQueue worker("bench-setup");
    UiExecutor ui;
    client.workOn(serialiser, ui);
    BoardSetup setup(client);
    setup.workOn(worker, ui);
    setup.resize(1920, 1080);
    setup.show();
    setup.begin();
    QApplication::processEvents();

    std::printf("%d classes, %s (%.1f MB answer)\n", classes,
                grades == 0 ? "a standard each" : (std::to_string(grades) + " standards").c_str(), static_cast<double>(body.size()) / 1e6);
    const auto row = [](const char* name, Turns t) { std::printf("  %-34s %10.2f %10.2f %12.2f\n", name, t.first, t.later, t.settled); };
    std::printf("  %-34s %10s %10s %12s   (ms)\n", "change", "its turn", "later", "settled");
    const auto always = [] { return true; };

    row("key typed", measure(app, [&] { named<QLineEdit>(setup, "Board key")->setText("K-BENCH"); }, always));
    row("Next", measure(app, [&] { button(setup, "Next")->click(); }, always));
    {
        QElapsedTimer parse;
        parse.start();
        const ServiceAnswer read = readServiceAnswer(HttpAnswer{200, body});
        std::printf("  %-34s %10.2f\n", "(reading its JSON, off the UI thread)", msSince(parse));
    }
    row("answer arrives, choices shown", measure(app, [&] {
        auto request = std::move(transport.waiting.back());
        transport.waiting.pop_back();
        request.done(HttpAnswer{200, body});
    }, [&] { return named<QComboBox>(setup, "Standard") != nullptr; }));
    QComboBox* grade = named<QComboBox>(setup, "Standard");
    QComboBox* section = named<QComboBox>(setup, "Division");
    const auto pick = [&](QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    const auto open = [&](QComboBox* box) {
        const Turns shown = measure(app, [&] { box->showPopup(); }, always);
        box->hidePopup();
        QApplication::processEvents();
        return shown;
    };
    row("Standard list opened", open(grade));
    const int gradeCount = grade->count();
    row("a standard picked", measure(app, [&] { pick(grade, gradeCount / 2); }, always));
    row("Division list opened", open(section));
    row("a division picked", measure(app, [&] { pick(section, section->count() - 1); }, always));
    row("another standard picked", measure(app, [&] { pick(grade, 1); }, always));
    row("a division picked", measure(app, [&] { pick(section, 1); }, always));
    row("Finish", measure(app, [&] { button(setup, "Finish")->click(); }, always));
    const int sectionCount = section->count() - 1;
    row("the screen shown again", measure(app, [&] { setup.begin(); }, always));
    std::printf("  (%d standards offered, %d divisions for the last)\n", gradeCount - 1, sectionCount);
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program starts
    TimedApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {30000, 100000};
    for (int classes : sizes)
        for (int grades : {0, 12}) run(app, classes, grades);
    return 0;
}
