// Prints the UI-thread time per frame of the real board view at 3840 × 2160 while a pen stroke is drawn,
// on an empty note and on notes of 1,000 and 10,000 strokes: the frames after the pen lifts, an undo,
// an erase stroke and a delete; per frame of a pinch zoom and of a pan by a mouse and by a finger;
// and for the first frame, a wheel zoom step, a change of theme and of background and a note switch
// (to a note not next to this one, and to the next note, which the board prepares while idle), the
// longest time the UI thread was held and the time until the whole view is sharp. The first frame is
// measured again in a process of its own, as the program starts: there nothing earlier has warmed the
// allocator or the workers, and the window first paints itself empty while the document loads.
// Resident memory (now and its peak) is printed after each note size and in that process.
//
//   build/release/bench/board_bench
#include "platform/files/AllocatorSettings.h"
#include "RunSelf.h"
#include "app/board/BoardView.h"
#include "render/BoardCompositor.h"
#include "render/ImageCache.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

ItemListPtr note(int strokes, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> px(0, 3840), py(0, 2160), step(-4, 4);
    auto items = std::make_shared<ItemList>();
    for (int i = 0; i < strokes; ++i) {
        auto item = std::make_shared<Item>();
        item->id = newId();
        item->kind = i % 22 == 10 ? ItemKind::highlighter : i % 22 == 21 ? ItemKind::erase : ItemKind::pen;
        item->color = "ink";
        item->size = item->kind == ItemKind::erase ? 36 : 6;
        item->pen = item->kind == ItemKind::pen;
        item->pointPairs = item->kind == ItemKind::erase;
        double x = px(rng), y = py(rng);
        std::vector<Sample> pts;
        for (int k = 0; k < 60; ++k) {
            x += step(rng) + 2;
            y += step(rng);
            pts.push_back({roundTenth(x), roundTenth(y), 0.5});
        }
        item->points = std::move(pts);
        items->push_back(std::move(item));
    }
    return items;
}

struct Figures {
    double median, p95, p99, mean;
};

Figures summarise(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t) sum += v;
    return {t[t.size() / 2], t[t.size() * 95 / 100], t[t.size() * 99 / 100], sum / static_cast<double>(t.size())};
}

/// A line of /proc/self/status in MiB ("VmRSS", "VmHWM": resident now, its peak); 0 where there is none.
double statusMiB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024;
}

void printMemory(const char* after) {
    std::printf("resident memory %s: %.0f MiB, peak %.0f MiB\n", after, statusMiB("VmRSS"), statusMiB("VmHWM"));
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// A change that paints the layers afresh: how long the UI thread was held at most, by the change's
/// own frame or by any turn of the event loop until the view is sharp, and when it was sharp.
struct Sharpening {
    double longestHold, toSharp;
};

/// A new board view at 3840 × 2160, shown, with a note of `strokes` and the pen in hand; the next
/// note, as full, is given as the one next to it, as the program gives it. With `paintedEmpty`, the
/// view first paints itself empty, as the program's window does while the document loads: how long
/// that took is `emptyPaint`.
struct Shown {
    std::unique_ptr<BoardView> view;
    std::shared_ptr<Page> page, next;
    BoardInputs in;
    double emptyPaint = 0;
};

Shown showNote(ImageCache& images, int strokes, bool paintedEmpty = false) {
    Shown s{std::make_unique<BoardView>(images), std::make_shared<Page>(*newPage(Background::grid)),
            std::make_shared<Page>(*newPage(Background::grid)), {}};
    s.view->resize(3840, 2160);
    const auto shownAt = Clock::now();
    s.view->show();
    if (paintedEmpty) {
        QCoreApplication::processEvents();
        s.emptyPaint = ms(Clock::now() - shownAt);
    }
    s.page->items = note(strokes);
    s.next->items = note(strokes, 7);
    s.in.page = s.page;
    s.in.nearby = {s.next};
    s.in.tool = Tool{ToolKind::pen};
    s.view->setInputs(s.in);
    return s;
}

/// `asked`: the frame comes as the program's does, through `requestRedraw`, rather than at once.
template <class Change>
Sharpening untilSharp(BoardView& view, Change change, bool asked = false) {
    const auto start = Clock::now();
    const int drawn = view.framesDrawn();
    change();
    if (asked) view.requestRedraw();
    else view.drawBoard();
    QCoreApplication::processEvents();
    double longest = ms(Clock::now() - start);
    // A first frame waits for its buffer: until then nothing is drawn, and nothing is sharp either.
    while (!view.compositor().sharp() || view.framesDrawn() == drawn) {
        QThread::msleep(1);
        const auto turn = Clock::now();
        QCoreApplication::processEvents();
        longest = std::max(longest, ms(Clock::now() - turn));
    }
    return {longest, ms(Clock::now() - start)};
}

/// One frame as the event loop runs it: the input event, then the frame it asked for, then the paint.
template <class Input>
double frame(BoardView& view, Input input) {
    const auto start = Clock::now();
    input();
    view.drawBoard();
    QCoreApplication::processEvents();  // the paint of the region the frame changed
    return ms(Clock::now() - start);
}

Figures penStroke(BoardView& view, const QPointingDevice* stylus) {
    auto send = [&](QEvent::Type type, QPointF at, double pressure) {
        QTabletEvent e(type, stylus, at, at, pressure, 0, 0, 0, 0, 0, {}, type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QCoreApplication::sendEvent(&view, &e);
    };
    std::vector<double> times;
    QPointF at(400, 400);
    times.push_back(frame(view, [&] { send(QEvent::TabletPress, at, 0.4); }));
    for (int i = 1; i < 400; ++i) {
        // A handwriting-like loop across the screen, 4 px per sample.
        at = QPointF(400 + i * 6, 800 + 300 * std::sin(i / 12.0));
        times.push_back(frame(view, [&] { send(QEvent::TabletMove, at, 0.4 + 0.3 * std::sin(i / 7.0)); }));
    }
    times.erase(times.begin());  // the press itself
    send(QEvent::TabletRelease, at, 0);
    return summarise(times);
}

/// Typing into a new text box: the UI thread's time per key press, its frame and paint included.
Figures typing(BoardView& view, BoardInputs& in) {
    in.tool = Tool{ToolKind::text};
    view.setInputs(in);
    const QPointF at(1500, 1000);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QCoreApplication::sendEvent(&view, &e);
    }
    view.drawBoard();
    QCoreApplication::processEvents();
    const QString words = QStringLiteral("Photosynthesis makes sugar from light and water");
    std::vector<double> times;
    for (int line = 0; line < 3; ++line) {
        for (QChar c : words) {
            QKeyEvent e(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            times.push_back(frame(view, [&] { QCoreApplication::sendEvent(&view, &e); }));
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        times.push_back(frame(view, [&] { QCoreApplication::sendEvent(&view, &enter); }));
    }
    view.endTextEdit();
    in.tool = Tool{ToolKind::pen};
    view.setInputs(in);
    view.drawBoard();
    QCoreApplication::processEvents();
    return summarise(times);
}

/// The laser pointer along the pen stroke's path, then the frames of its fade once the pen lifts
/// (one per display frame until none is asked for).
struct LaserFigures {
    Figures moving, fading;
    int fadeFrames;
};

LaserFigures laserStroke(BoardView& view, BoardInputs& in, const QPointingDevice* stylus) {
    in.tool = Tool{ToolKind::laser};
    view.setInputs(in);
    QCoreApplication::processEvents();
    LaserFigures out{};
    out.moving = penStroke(view, stylus);
    std::vector<double> fade;
    const int before = view.framesDrawn();
    for (int idle = 0, i = 0; idle < 20 && i < 300; ++i) {  // until 20 turns (over 80 ms) draw nothing
        QThread::msleep(4);
        const int drawn = view.framesDrawn();
        const auto start = Clock::now();
        QCoreApplication::processEvents();  // the frame the fade asked for
        if (view.framesDrawn() == drawn) {
            ++idle;
            continue;
        }
        QCoreApplication::processEvents();  // and its paint
        idle = 0;
        fade.push_back(ms(Clock::now() - start));
    }
    out.fadeFrames = view.framesDrawn() - before;
    out.fading = summarise(fade.empty() ? std::vector<double>{0} : fade);
    in.tool = Tool{ToolKind::pen};
    view.setInputs(in);
    QCoreApplication::processEvents();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program and the tool start
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto* stylus = new QPointingDevice("stylus", 2, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    ImageCache images;
    if (argc > 2 && std::string(argv[1]) == "--first-only") {
        const int strokes = std::stoi(argv[2]);
        const Shown shown = showNote(images, strokes, true);
        const Sharpening first = untilSharp(*shown.view, [] {}, true);
        std::printf("first frame in a new process, %5d committed strokes: UI thread held at most %.1f ms, sharp after %.0f ms (the "
                    "window's first paint before, an empty board: %.1f ms)\n",
                    strokes, first.longestHold, first.toSharp, shown.emptyPaint);
        printMemory("once sharp, in the new process");
        return 0;
    }
    QPointingDevice* screen = QTest::createTouchDevice();
    double empty = 0;
    for (int strokes : {0, 1000, 10000}) {
        Shown shown = showNote(images, strokes);
        BoardView& view = *shown.view;
        const std::shared_ptr<Page>& page = shown.page;
        BoardInputs& in = shown.in;
        view.setOnCommit([](const ItemsChange&) {});  // the note stays as it is between runs
        const Sharpening first = untilSharp(view, [] {});
        std::printf("first frame, %5d committed strokes: UI thread held at most %.1f ms, sharp after %.0f ms\n", strokes, first.longestHold,
                    first.toSharp);
        const Figures f = penStroke(view, stylus);
        if (strokes == 0) empty = f.median;
        std::printf("pen stroke, %5d committed strokes: median %.2f ms, p95 %.2f ms, mean %.2f ms per frame%s\n", strokes, f.median, f.p95,
                    f.mean, strokes ? (" — ratio to empty " + std::to_string(f.median / empty).substr(0, 4)).c_str() : "");
        const Figures typed = typing(view, in);
        std::printf("typing into a text box, %5d committed strokes: median %.2f ms, p95 %.2f ms, p99 %.2f ms per key press\n", strokes,
                    typed.median, typed.p95, typed.p99);
        {
            const LaserFigures laser = laserStroke(view, in, stylus);
            std::printf("laser pointer, %5d committed strokes: median %.2f ms, p95 %.2f ms per frame while it moves (%.2f of the pen "
                        "stroke's); fading after the lift: median %.2f ms over %d frames, then none\n",
                        strokes, laser.moving.median, laser.moving.p95, laser.moving.median / f.median, laser.fading.median, laser.fadeFrames);
        }
        // The frame after the pen lifts (the stroke joins the note), its undo, and a delete.
        {
            const ItemListPtr before = page->items;
            auto withItems = [&](ItemListPtr items) {
                auto next = std::make_shared<Page>(*page);
                next->items = std::move(items);
                in.page = next;
                view.setInputs(in);
            };
            auto lifted = std::make_shared<ItemList>(*before);
            lifted->push_back(note(1)->front());
            const double commit = frame(view, [&] { withItems(lifted); });
            const double undo = frame(view, [&] { withItems(before); });
            auto erasing = std::make_shared<ItemList>(*before);
            auto eraseStroke = std::make_shared<Item>(*note(1)->front());
            eraseStroke->id = newId();
            eraseStroke->kind = ItemKind::erase;
            eraseStroke->size = 36;
            eraseStroke->pen = false;
            eraseStroke->pointPairs = true;
            erasing->push_back(eraseStroke);
            const double erase = frame(view, [&] { withItems(erasing); });
            frame(view, [&] { withItems(before); });
            double erased = 0;
            if (!before->empty()) {
                auto fewer = std::make_shared<ItemList>(*before);
                fewer->erase(fewer->begin() + static_cast<std::ptrdiff_t>(fewer->size() / 2));
                erased = frame(view, [&] { withItems(fewer); });
                withItems(before);
                view.drawBoard();
            }
            std::printf("commit, %5d committed strokes: the frame after the pen lifts %.1f ms, undo %.1f ms, erase stroke %.1f ms, delete of one "
                        "stroke %.1f ms\n",
                        strokes, commit, undo, erase, erased);
            // A wheel zoom step; a switch to a note as full that is not next to this one, and back;
            // and to the next note, whose outlines the workers built while the board was idle.
            const Sharpening zoomIn = untilSharp(view, [&] { view.interaction().wheel({1920, 1080}, 0, -100, true); });
            untilSharp(view, [&] { view.interaction().setView({0, 0, 1}); });
            auto other = std::make_shared<Page>(*newPage(Background::grid));
            other->items = note(strokes, 9);
            const Sharpening toOther = untilSharp(view, [&] {
                in.page = other;
                view.setInputs(in);
            });
            const Sharpening back = untilSharp(view, [&] {
                in.page = page;
                view.setInputs(in);
            });
            const Sharpening toNext = untilSharp(view, [&] {
                in.page = shown.next;
                view.setInputs(in);
            });
            untilSharp(view, [&] {
                in.page = page;
                view.setInputs(in);
            });
            // The board's colours, then the note's pattern, changed and changed back.
            auto look = [&](Theme theme, Background background) {
                return untilSharp(view, [&, theme, background] {
                    auto restyled = std::make_shared<Page>(*in.page);
                    restyled->background = background;
                    in.page = restyled;
                    in.theme = theme;
                    view.setInputs(in);
                });
            };
            const Sharpening toChalk = look(Theme::chalk, Background::grid);
            const Sharpening toDots = look(Theme::chalk, Background::dots);
            look(Theme::light, Background::grid);
            in.page = page;
            view.setInputs(in);
            view.drawBoard();
            std::printf("wheel zoom step, %5d committed strokes: UI thread held at most %.1f ms, sharp after %.0f ms\n", strokes,
                        zoomIn.longestHold, zoomIn.toSharp);
            std::printf("theme change, %5d committed strokes: UI thread held at most %.1f ms, sharp after %.0f ms; background change: %.1f ms, "
                        "sharp after %.0f ms\n",
                        strokes, toChalk.longestHold, toChalk.toSharp, toDots.longestHold, toDots.toSharp);
            std::printf("note switch, %5d committed strokes: UI thread held at most %.1f ms, sharp after %.0f ms (%.1f ms, %.0f ms back)\n",
                        strokes, toOther.longestHold, toOther.toSharp, back.longestHold, back.toSharp);
            std::printf("switch to the next note, %5d committed strokes, built ahead: UI thread held at most %.1f ms, sharp after %.0f ms\n",
                        strokes, toNext.longestHold, toNext.toSharp);
        }
        // Two fingers pinching apart (once they rest, the layers are painted afresh: a whole frame).
        in.tool = Tool{ToolKind::hand};
        view.setInputs(in);
        QTest::touchEvent(&view, screen).press(0, QPoint(1800, 1000)).press(1, QPoint(2040, 1000));
        std::vector<double> zooms;
        for (int i = 1; i <= 10; ++i)
            zooms.push_back(frame(view, [&] { QTest::touchEvent(&view, screen).move(0, QPoint(1800 - 6 * i, 1000)).move(1, QPoint(2040 + 6 * i, 1000)); }));
        QTest::touchEvent(&view, screen).release(0, QPoint(1740, 1000)).release(1, QPoint(2100, 1000));
        const Figures zoom = summarise(zooms);
        std::printf("pinch zoom, %5d committed strokes: median %.1f ms per frame while the fingers move\n", strokes, zoom.median);
        untilSharp(view, [&] { view.interaction().setView({0, 0, 1}); });
        in.tool = Tool{ToolKind::pen};
        view.setInputs(in);
        if (strokes) {
            in.tool = Tool{ToolKind::hand};
            view.setInputs(in);
            std::vector<double> times;
            QPointF at(1000, 1000);
            QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(&view, &press);
            for (int i = 1; i <= 100; ++i) {
                at += QPointF(i % 20 < 10 ? 8 : -8, 3);
                times.push_back(frame(view, [&] {
                    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, {});
                    QCoreApplication::sendEvent(&view, &move);
                }));
            }
            const Figures p = summarise(times);
            std::printf("pan by whole pixels (mouse), %d committed strokes: median %.1f ms, p95 %.1f ms, p99 %.1f ms per frame\n", strokes,
                        p.median, p.p95, p.p99);
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {});
            QCoreApplication::sendEvent(&view, &release);
            // A finger reports fractions of a pixel.
            times.clear();
            const ViewState from = view.interaction().pageView();
            // Ten frames one way, ten back: a hand moving the board about.
            auto there = [](int i) { return i % 20 < 10 ? i % 20 : 20 - i % 20; };
            for (int i = 1; i <= 100; ++i)
                times.push_back(frame(view, [&] { view.interaction().setView({from.x - there(i) * 7.37, from.y - i * 2.61, from.zoom}); }));
            const Figures finger = summarise(times);
            std::printf("pan by fractions (finger), %d committed strokes: median %.1f ms, p95 %.1f ms, p99 %.1f ms per frame\n", strokes,
                        finger.median, finger.p95, finger.p99);
        }
        printMemory(("after the runs of " + std::to_string(strokes) + " committed strokes").c_str());
    }
    return bench::runSelf("--first-only 10000") ? 0 : 1;
}
