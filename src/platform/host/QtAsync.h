// The event loop's side of the async seams: QTimer-backed timers and posting to the UI thread.
#pragma once

#include "core/base/Async.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace quorvel {

/// Runs work on the thread that created it, from the event loop.
class UiExecutor final : public Executor {
public:
    UiExecutor() : context_(std::make_unique<QObject>()) {}
    void post(std::function<void()> work) override;

private:
    std::unique_ptr<QObject> context_;
};

class QtScheduler final : public Scheduler {
public:
    ~QtScheduler() override;
    TimerId schedule(Millis delay, std::function<void()> fn) override;
    void cancel(TimerId id) override;

private:
    TimerId next_ = 1;
    std::map<TimerId, QTimer*> timers_;
};

}  // namespace quorvel
