// Cost of one commit and one change-log update on a note of 10,000 items.
//
//   build/release/bench/history_bench
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/InkLog.h"

#include <benchmark/benchmark.h>

namespace quorvel {
namespace {

// Each item is an object of its own with its own 100 samples, so the note takes up memory as
// separate strokes would, though the samples are equal.
ItemListPtr bigNote(size_t count) {
    auto items = std::make_shared<ItemList>();
    for (size_t i = 0; i < count; ++i) {
        auto item = std::make_shared<Item>();
        item->id = newId();
        item->kind = ItemKind::pen;
        item->color = "ink";
        item->size = 3;
        item->pen = false;
        item->points = std::vector<Sample>(100, Sample{1, 2, 0.5});
        items->push_back(std::move(item));
    }
    return items;
}

ItemPtr oneStroke() {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::pen;
    item->points = std::vector<Sample>(50, Sample{3, 4, 0.5});
    return item;
}

// Times pairs of commits on a note that returns to its size after each pair. `linked` decides
// whether the document carries a board link, and with it whether the log is looked at. The bridge,
// timers and executor are declared before the store that uses them and so outlive it.
void commitOnNote(benchmark::State& state, bool linked) {
    test::ScriptedBridge bridge;
    test::FakeScheduler timers;
    test::InlineExecutor work;
    DocumentStore store(bridge, timers, work, work, [](std::string_view) {});
    DocumentController docs(store, [] { return 1.0; });
    auto doc = std::make_shared<BoardDocument>();
    auto page = std::make_shared<Page>(*newPage());
    page->items = bigNote(static_cast<size_t>(state.range(0)));
    doc->pages.push_back(page);
    if (linked) doc->board = BoardLink{};
    docs.setLoadedDocument(doc);
    const ItemPtr stroke = oneStroke();
    for (auto _ : state) {
        // Draw a stroke, then take it away again: the note stays the same size.
        docs.commitItems([&](const ItemListPtr& l) {
            // Copies the list of pointers, not the strokes, and leaves the list it was given as it
            // was. With 10,000 items, that copy is part of what each commit costs.
            auto next = std::make_shared<ItemList>(*l);
            next->push_back(stroke);
            return next;
        });
        docs.commitItems([&](const ItemListPtr& l) {
            auto next = std::make_shared<ItemList>(*l);
            // Removes the stroke just added, which the commit before left at the end.
            next->pop_back();
            return next;
        });
        // Keep the log from growing without bound over millions of iterations.
        if (linked && docs.document()->pages[0]->log->size() > 100) {
            // The clock stops while the log is dropped, so this upkeep is not charged to the
            // commits. The document and page are copied before the change, as they are shared.
            state.PauseTiming();
            docs.updateDocument([](const DocumentPtr& d) {
                auto n = std::make_shared<BoardDocument>(*d);
                auto p = std::make_shared<Page>(*n->pages[0]);
                p->log.reset();
                n->pages[0] = p;
                return n;
            });
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
    // The rate turned over, giving seconds per commit: 500 iterations in 2 s are 1,000 commits,
    // 0.002 s each.
    state.counters["per_commit_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_CommitUnlinked(benchmark::State& state) { commitOnNote(state, false); }
void BM_CommitLinked(benchmark::State& state) { commitOnNote(state, true); }
BENCHMARK(BM_CommitUnlinked)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitLinked)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LogUpdate(benchmark::State& state) {
    const ItemListPtr before = bigNote(static_cast<size_t>(state.range(0)));
    // Shares its items with `before` except for two strokes: one added at the end and one put in
    // slot 5000, so the note must hold more than 5,000 items.
    auto after = std::make_shared<ItemList>(*before);
    after->push_back(oneStroke());
    (*after)[5000] = oneStroke();  // one moved item
    // Each pass starts from no log, so the cost does not grow with the iterations.
    for (auto _ : state) benchmark::DoNotOptimize(logUpdate(std::nullopt, *before, *after, 1.0));
}
BENCHMARK(BM_LogUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvel

BENCHMARK_MAIN();
