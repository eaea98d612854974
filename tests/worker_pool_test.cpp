// Worker threads side by side: a job that does not end holds neither the jobs after it nor the pool's end.
#include "core/base/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

/// A gate jobs wait at until the test opens it (or a long while passes).
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool wait(std::chrono::milliseconds most = 20s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, most, [&] { return open; });
    }
};

TEST(WorkerPool, AJobWaitingDoesNotHoldTheNextUpToTheThreadsThereAre) {
    Gate first, second;
    std::atomic<int> running{0}, most{0}, done{0};
    auto job = [&](Gate& gate) {
        return [&, g = &gate] {
            most = std::max(most.load(), ++running);
            g->wait();
            --running;
            ++done;
        };
    };
    {
        WorkerPool pool("test-pool", 2);
        pool.post(job(first));
        pool.post([&] { second.release(); });  // runs while the first waits
        EXPECT_TRUE(second.wait());
        pool.post(job(first));
        pool.post(job(first));  // a third waiter: both threads are taken, it waits its turn
        while (running < 2) std::this_thread::sleep_for(1ms);
        first.release();
        while (done < 3) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(most, 2);
}

TEST(WorkerPool, ItsEndWaitsOnlyTheGraceForAJobThatDoesNotEndAndDropsTheRest) {
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> started{false}, laterRan{false};
    {
        WorkerPool pool("test-pool", 1);
        pool.setGrace(20ms);
        pool.post([gate, &started] {
            started = true;
            gate->wait();
        });
        pool.post([&laterRan] { laterRan = true; });
        while (!started) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(WorkerPool::threadsLeftRunning(), 1);
    gate->release();
    for (int i = 0; i < 2000 && WorkerPool::threadsLeftRunning() > 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(WorkerPool::threadsLeftRunning(), 0);
    EXPECT_FALSE(laterRan);
}

}  // namespace
}  // namespace quorvel
