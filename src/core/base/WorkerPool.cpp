// Worker threads that own their shared state, so that one may outlive its pool.
#include "core/base/WorkerPool.h"

#include "core/base/ThreadName.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorvel {
namespace {

std::atomic<int> leftRunning{0};

}  // namespace

struct WorkerPool::State {
    std::string name;
    int most = 1;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int idle = 0;
    bool stopping = false;
    bool abandoned = false;

    static void run(const std::shared_ptr<State>& self) {
        std::unique_lock lock(self->mutex);
        for (;;) {
            ++self->idle;
            self->wake.wait(lock, [&] { return self->stopping || !self->jobs.empty(); });
            --self->idle;
            if (self->stopping) break;
            auto job = std::move(self->jobs.front());
            self->jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
        --self->threads;
        if (self->abandoned) leftRunning.fetch_sub(1);
        self->ended.notify_all();
    }
};

WorkerPool::WorkerPool(std::string name, int threads) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->most = threads < 1 ? 1 : threads;
}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    const auto dropped = std::move(state_->jobs);  // let go of after the lock
    state_->jobs.clear();
    state_->wake.notify_all();
    const bool allEnded = state_->ended.wait_for(lock, grace_, [&] { return state_->threads == 0; });
    if (!allEnded) {
        // Each thread holds the state; it goes with the last of them.
        state_->abandoned = true;
        leftRunning.fetch_add(state_->threads);
    }
    lock.unlock();
    for (std::thread& thread : threads_) {
        if (allEnded) thread.join();
        else thread.detach();
    }
}

void WorkerPool::post(std::function<void()> work) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->jobs.push_back(std::move(work));
    if (state_->idle >= static_cast<int>(state_->jobs.size()) || state_->threads >= state_->most) {
        state_->wake.notify_one();
        return;
    }
    ++state_->threads;
    threads_.emplace_back([self = state_] { State::run(self); });
    nameThread(threads_.back(), state_->name);
}

int WorkerPool::threadsLeftRunning() { return leftRunning.load(); }

}  // namespace quorvel
