// Fakes shared by the tests: a manual clock with timers, inline executors, a scripted bridge, temporary folders.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quorvel::test {

/// Timers that fire only when the test moves the clock.
class FakeScheduler final : public Scheduler {
public:
    TimerId schedule(Millis delay, std::function<void()> fn) override {
        const TimerId id = next_++;
        timers_[id] = {now_ + delay, std::move(fn)};
        return id;
    }
    void cancel(TimerId id) override { timers_.erase(id); }

    /// Moves the clock forward, running every timer that falls due, in time order.
    void advance(Millis by) {
        const Millis end = now_ + by;
        for (;;) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.at <= end && (due == timers_.end() || it->second.at < due->second.at)) due = it;
            if (due == timers_.end()) break;
            now_ = due->second.at;
            auto fn = std::move(due->second.fn);
            timers_.erase(due);
            fn();
        }
        now_ = end;
    }
    [[nodiscard]] Millis now() const { return now_; }
    [[nodiscard]] size_t pending() const { return timers_.size(); }

private:
    struct Timer {
        Millis at;
        std::function<void()> fn;
    };
    TimerId next_ = 1;
    Millis now_{0};
    std::map<TimerId, Timer> timers_;
};

/// Runs posted work at once, on the calling thread.
class InlineExecutor final : public Executor {
public:
    void post(std::function<void()> work) override { work(); }
};

/// Keeps posted work until the test runs it: a worker that has not got to it yet.
class HeldExecutor final : public Executor {
public:
    void post(std::function<void()> work) override { held.push_back(std::move(work)); }
    void runAll() {
        auto jobs = std::move(held);
        held.clear();
        for (auto& job : jobs) job();
    }
    std::vector<std::function<void()>> held;
};

/// Records every command; answers with `respond` (default: null), delivered when the test calls deliver().
class ScriptedBridge final : public CommandBridge {
public:
    struct Call {
        std::string name;
        Json args;
    };
    void invoke(std::string_view name, Json args, CommandCallback done) override {
        calls.push_back({std::string(name), args});
        CommandResult r = respond ? respond(name, args) : CommandResult(Json());
        queued_.emplace_back(std::move(done), std::move(r));
    }
    /// Delivers the queued answers, as the UI thread's event loop would.
    void deliver() {
        while (!queued_.empty()) {
            auto [done, r] = std::move(queued_.front());
            queued_.erase(queued_.begin());
            done(std::move(r));
        }
    }
    std::function<CommandResult(std::string_view, const Json&)> respond;
    std::vector<Call> calls;

private:
    std::vector<std::pair<CommandCallback, CommandResult>> queued_;
};

/// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("quorvel-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, std::string_view text);

/// The double with these bits (std::bit_cast, which the browser build's library lacks).
[[nodiscard]] inline double doubleFromBits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace quorvel::test
