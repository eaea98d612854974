// QTimer-backed timers and posting to the UI thread.
#include "platform/host/QtAsync.h"

#include <QMetaObject>

namespace quorvel {

// The call is queued even when made on the UI thread, so work never runs inside post.
void UiExecutor::post(std::function<void()> work) {
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

QtScheduler::~QtScheduler() {
    // Pending callbacks are dropped, not run; they capture this scheduler.
    for (auto& [id, timer] : timers_) delete timer;
}

Scheduler::TimerId QtScheduler::schedule(Millis delay, std::function<void()> fn) {
    const TimerId id = next_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        // The timer is still emitting, so its deletion waits for the event loop. Erasing the entry
        // before fn lets fn schedule or cancel, even its own id.
        it->second->deleteLater();
        timers_.erase(it);
        fn();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(delay.count()));
    return id;
}

void QtScheduler::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace quorvel
