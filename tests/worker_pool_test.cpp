// Worker threads side by side: a job that does not end holds neither the jobs after it nor the pool's end.
#include "core/base/Stop.h"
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

// The browser build's library has no std::stop_source: its stand-in must behave the same.
TEST(Stop, ARequestReachesEveryTokenOnceAcrossThreadsAndAnEmptyTokenNeverStops) {
    StopSource source;
    const StopToken early = source.get_token();
    EXPECT_FALSE(early.stop_requested());
    EXPECT_TRUE(early.stop_possible());
    EXPECT_FALSE(StopToken().stop_requested());
    EXPECT_FALSE(StopToken().stop_possible());

    std::atomic<bool> seen{false};
    std::thread waiter([token = source.get_token(), &seen] {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!token.stop_requested() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        seen = token.stop_requested();
    });
    EXPECT_TRUE(source.request_stop()) << "the first request is the one that stops";
    EXPECT_FALSE(source.request_stop());
    waiter.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(early.stop_requested()) << "a token taken before the request sees it too";
    EXPECT_TRUE(source.stop_requested());
    // A copy of the source shares its state, as the import's map of live sources relies on.
    StopSource other;
    StopSource copy = other;
    copy.request_stop();
    EXPECT_TRUE(other.get_token().stop_requested());
}

}  // namespace
}  // namespace quorvel
