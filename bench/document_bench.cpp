// Prints load, save and autosave figures for a large board document (20,000 strokes of 100 samples).
//
//   build/release/bench/document_bench [strokes] [samples]
#include "platform/files/AllocatorSettings.h"
#include "RandomStrokes.h"
#include "RunSelf.h"
#include "TestSupport.h"
#include "core/base/SerialQueue.h"
#include "platform/files/FileCommands.h"
#include "core/model/DocumentStore.h"
#include "core/model/StoredReading.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

// The fractional count keeps parts of a millisecond, which the three decimals of the autosave
// figure need.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Calls `f` `runs` times in a row and takes the middle of the sorted times, so one slow run does
// not move the result: index 1 of 3, index 2 of 5, the upper of the middle two for an even count.
// `runs` must be at least 1. What `f` assigns outside itself stays from the last run; main relies
// on this for `text` and `loaded`.
template <class F>
double medianMs(int runs, F f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(ms(Clock::now() - start));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

/// The host side as the program wires it: one serial queue running the file commands.
class QueueBridge final : public CommandBridge {
public:
    explicit QueueBridge(FileCommands& files) : files_(files) {}
    // Returns once the task is posted; `done` runs inside that task, after the command. The name
    // is copied because the view's text may be gone by then. A name other than `save_boards`
    // loads, and a save must carry its text under `data`.
    void invoke(std::string_view name, Json args, CommandCallback done) override {
        queue_.post([this, name = std::string(name), args = std::move(args), done = std::move(done)] {
            CommandResult r = name == "save_boards" ? files_.saveBoards(args.find("data")->asString()) : files_.loadBoards();
            done(std::move(r));
        });
    }
    void drain() { queue_.drain(); }

private:
    FileCommands& files_;
    SerialQueue queue_{"bench-files"};
};

// The highest resident size so far, which Linux gives in kilobytes. It does not fall when memory
// is freed, so a later reading includes all that came before it.
long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child process's whole work. The first reading is taken with the file's text already in
// memory, the second once the document is built from it, while both are still held. Main reads the
// three printed numbers back in this order, so the two formats must change together. A refused
// text prints 0 items and exits with 1.
int loadOnly(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long before = maxRssKb();
    DocumentPtr doc = acceptStoredDocument(text);
    std::printf("%ld %ld %zu\n", before, maxRssKb(), doc ? doc->pages[0]->items->size() : 0);
    return doc ? 0 : 1;
}

/// One save_boards of the file's text: peak memory before and after it, and its time.
int saveOnly(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::TempDir home;
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "bench";
    BoardKeyKeeper keys(std::make_shared<MemoryCredentialStore>(), home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    const long before = maxRssKb();
    const auto start = Clock::now();
    const bool saved = files.saveBoards(text).has_value();
    const double took = ms(Clock::now() - start);
    std::printf("%ld %ld %.1f\n", before, maxRssKb(), took);
    keys.settle();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program and the tool start
    if (argc == 3 && std::string(argv[1]) == "--load-only") return loadOnly(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--save-only") return saveOnly(argv[2]);
    const int strokes = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 100;

    test::TempDir home;
    auto keyring = std::make_shared<MemoryCredentialStore>();
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "bench";
    BoardKeyKeeper keys(keyring, home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});

    DocumentPtr doc = bench::randomDocument(strokes, samples);
    std::string text;
    const double serialise = medianMs(5, [&] { text = writeDocument(*doc); });
    const double mb = static_cast<double>(text.size()) / 1e6;
    std::printf("document: %d strokes x %d samples, %.1f MB\n", strokes, samples, mb);
    std::printf("serialise (writeDocument):        %8.1f ms  (%.0f MB/s)\n", serialise, mb / serialise * 1000);

    const double hostSave = medianMs(3, [&] { (void)files.saveBoards(text); });
    std::printf("host save_boards (parse+fsync):   %8.1f ms\n", hostSave);
    const auto path = home.path() / "bench" / "boards.json";

    DocumentPtr loaded;
    const double load = medianMs(3, [&] {
        // As the board takes it: the host's reading, the text not parsed again.
        auto answer = files.loadBoards();
        const StoredReading* read = readingOf(answer->sharedString());
        loaded = read ? read->document : nullptr;
    });
    std::printf("load (read+parse+build):          %8.1f ms  (%.0f MB/s)\n", load, mb / load * 1000);
    if (!loaded || writeDocument(*loaded) != text) {
        std::fprintf(stderr, "round trip changed the document\n");
        return 1;
    }
    {
        // A linked board whose keyring waits on a prompt nobody answers: the notes must not wait.
        auto linked = std::make_shared<BoardDocument>(*doc);
        linked->board = BoardLink{.key = "BENCH-KEY", .classId = Json(1), .label = {}, .schoolName = {}, .extra = {}};
        keyring->setHeld(true);
        std::vector<std::string> texts;
        for (int i = 0; i < 3; ++i) {
            auto next = std::make_shared<BoardDocument>(*linked);
            next->board->key = "BENCH-KEY-" + std::to_string(i);  // a new key each time: the keeper has work
            texts.push_back(writeDocument(*next));
        }
        size_t round = 0;
        const double hungSave = medianMs(3, [&] { (void)files.saveBoards(texts[round++ % texts.size()]); });
        std::printf("host save_boards, keyring hung:   %8.1f ms\n", hungSave);
        keyring->setHeld(false);
        keys.settle();
    }

    // The UI thread's part of an autosave: arm the timer, and hand the value over when it fires.
    {
        QueueBridge bridge(files);
        test::FakeScheduler clock;
        SerialQueue serialiser("bench-doc");
        test::InlineExecutor ui;
        DocumentStore store(bridge, clock, serialiser, ui);
        std::vector<double> uiTimes;
        for (int i = 0; i < 5; ++i) {
            auto start = Clock::now();
            store.scheduleAutosave(doc);
            clock.advance(DocumentStore::autosaveDelay);
            uiTimes.push_back(ms(Clock::now() - start));
            auto whole = Clock::now();
            serialiser.drain();
            bridge.drain();
            if (i == 0) std::printf("autosave end to end (off the UI):  %8.1f ms\n", ms(Clock::now() - whole));
        }
        std::sort(uiTimes.begin(), uiTimes.end());
        std::printf("UI thread per autosave:           %8.3f ms (median of 5, max %.3f)\n", uiTimes[2], uiTimes.back());
    }

    // Peak memory of a load, in a fresh process so nothing above counts.
    if (const auto command = bench::selfCommand("--load-only " + path.string())) {
        if (FILE* p = popen(command->c_str(), "r")) {
            long before = 0, after = 0;
            size_t items = 0;
            if (std::fscanf(p, "%ld %ld %zu", &before, &after, &items) == 3)
                std::printf("load peak memory:                 %8.1f MB (%.1f x file; %.1f MB with the text already read)\n",
                            static_cast<double>(after) / 1024, static_cast<double>(after) * 1024 / static_cast<double>(text.size()),
                            static_cast<double>(before) / 1024);
            pclose(p);
        }
    }
    // Peak memory of one save, unlinked and linked (the key cut out), each in a fresh process.
    auto linked = std::make_shared<BoardDocument>(*doc);
    linked->board = BoardLink{.key = "BENCH-KEY", .classId = Json(1), .label = {}, .schoolName = {}, .extra = {}};
    const auto linkedPath = home.path() / "linked.json";
    std::ofstream(linkedPath, std::ios::binary) << writeDocument(*linked);
    for (const auto& [name, file] : {std::pair{"save_boards peak memory:          ", path}, std::pair{"save_boards peak memory, linked:  ", linkedPath}}) {
        const auto command = bench::selfCommand("--save-only " + file.string());
        FILE* p = command ? popen(command->c_str(), "r") : nullptr;
        if (!p) continue;
        long before = 0, after = 0;
        double took = 0;
        if (std::fscanf(p, "%ld %ld %lf", &before, &after, &took) == 3)
            std::printf("%s%8.1f MB over the %.1f MB with the text read (%.1f ms)\n", name,
                        static_cast<double>(after - before) / 1024, static_cast<double>(before) / 1024, took);
        pclose(p);
    }
    return 0;
}
