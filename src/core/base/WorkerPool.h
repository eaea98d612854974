// A few worker threads that run jobs side by side: a long job does not hold the ones after it.
#pragma once

#include "core/base/Async.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {

///   WorkerPool pool("quorvel-import", 3);
///   pool.post([] { … });
/// Jobs start in the order they were posted, each on the first free thread; a thread is made when
/// a job finds none free, up to `threads`, after which jobs wait for one.
class WorkerPool final : public Executor {
public:
    WorkerPool(std::string name, int threads);
    /// Drops the jobs not yet started and waits up to `grace` for those running; a thread still
    /// busy after it is left to finish on its own (see `threadsLeftRunning`).
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> work) override;
    /// How long the destructor waits for running jobs.
    void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }

    /// Threads of pools already gone whose job has not ended yet, in the whole process: a program
    /// that ends while there are any must end without running its static destructors.
    [[nodiscard]] static int threadsLeftRunning();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;  // added to under the state's lock; none once stopping
    std::chrono::milliseconds grace_{500};
};

}  // namespace quorvel
