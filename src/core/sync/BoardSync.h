// Once a minute, every note's change log goes to the class service and what it accepted leaves the document.
#pragma once

#include "core/base/Async.h"
#include "core/model/DocumentController.h"
#include "core/sync/ClassService.h"

#include <functional>
#include <memory>

namespace quorvel {

///   BoardSync sync(controller, client, scheduler, writeToErrorConsole);
///   sync.start();                    // the first run 60 s from now, then every 60 s
///   sync.runInkSync([] { … });       // also on demand (before an update installs)
///
/// At most one run at a time. A run uploads what the document held when it began and prunes
/// the latest document by time only, so events added meanwhile stay for the next run.
class BoardSync {
public:
    static constexpr Millis inkSyncInterval{60000};

    BoardSync(DocumentController& documents, ClassServiceClient& client, Scheduler& timers, ConsoleSink console);
    ~BoardSync();
    BoardSync(const BoardSync&) = delete;
    BoardSync& operator=(const BoardSync&) = delete;

    /// How often start() runs the sync; only a test entry sets another than the minute.
    void setInterval(Millis every) { interval_ = every; }
    void start();
    /// `done` runs when the run ended, at once when one is already under way or the board is
    /// not linked (or its key is not back from the keyring yet).
    void runInkSync(std::function<void()> done = {});
    [[nodiscard]] bool isRunning() const { return run_ != nullptr; }

private:
    struct Run;
    void tick();
    void step(const std::shared_ptr<Run>& run);
    void uploaded(const std::shared_ptr<Run>& run, std::optional<double> last);
    void finish(const std::shared_ptr<Run>& run);

    DocumentController& documents_;
    ClassServiceClient& client_;
    Scheduler& timers_;
    ConsoleSink console_;
    Millis interval_ = inkSyncInterval;
    std::optional<Scheduler::TimerId> timer_;
    std::shared_ptr<Run> run_;
    /// Answers that come after the sync is gone find it expired.
    std::shared_ptr<BoardSync*> self_;
};

}  // namespace quorvel
