// A worker thread that runs its jobs one after another, in the order they were posted.
#pragma once

#include "core/base/Async.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel {

class SerialQueue final : public Executor {
public:
    explicit SerialQueue(std::string name);
    /// Finishes every job already posted, then stops the thread: a save queued at exit still lands.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work) override;
    /// Blocks until every job posted before this call has run.
    void drain();
    [[nodiscard]] bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool busy_ = false;
    std::thread thread_;
};

}  // namespace quorvel
