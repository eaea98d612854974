// The update schedule, the offer and the install sequence.
#include "core/update/UpdateScheduler.h"

#include <chrono>
#include <ctime>

namespace quorvel {

// Checks for updates on timers, keeps the latest offer and runs the install. A check's answer goes
// to offered(), which starts the unattended timer for offers without an apk. installUpdate() then
// saves, afterSave() syncs under a time limit and afterSync() installs; a failed save or install
// ends in fail(), which drops the offer. The hooks do the outside work, and their answers pass
// through guarded(), which ignores them once the scheduler is gone.
std::string manifestUrl(std::string_view serviceBaseUrl) {
    std::string_view host = serviceBaseUrl;
    if (const size_t scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
    const bool dev = host.starts_with("dev-api.");
    return std::string(serviceBaseUrl) + "/downloads/" + (dev ? "dev/" : "") + "quorvel.json";
}

bool mayInstallUnattended(int localHour, Millis idle) {
    constexpr int schoolFrom = 7, schoolTo = 18;
    // Hours 7 to 17 are refused, so an install may start from 18:00 until 6:59, on any day of the
    // week.
    return (localHour < schoolFrom || localHour >= schoolTo) && idle >= UpdateScheduler::idleBeforeInstall;
}

UpdateClock systemUpdateClock() {
    return {[] { return std::chrono::duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch()); },
            [](Millis at) {
                const std::time_t seconds = static_cast<std::time_t>(at.count() / 1000);
                std::tm local{};
                localtime_r(&seconds, &local);
                return local.tm_hour;
            }};
}

UpdateScheduler::UpdateScheduler(Scheduler& timers, UpdateClock clock, UpdateHooks hooks)
    : timers_(timers), clock_(std::move(clock)), hooks_(std::move(hooks)), self_(std::make_shared<UpdateScheduler*>(this)) {}

UpdateScheduler::~UpdateScheduler() {
    *self_ = nullptr;
    // The timer callbacks hold a plain `this`, which guarded() does not cover, so those still
    // pending must be cancelled.
    for (const auto& timer : {checkTimer_, firstCheckTimer_, unattendedTimer_, syncLimit_})
        if (timer) timers_.cancel(*timer);
}

template <typename F>
auto UpdateScheduler::guarded(F f) {
    return [self = std::weak_ptr<UpdateScheduler*>(self_), f = std::move(f)](auto&&... args) {
        if (auto alive = self.lock(); alive && *alive) f(**alive, std::forward<decltype(args)>(args)...);
    };
}

void UpdateScheduler::start() {
    started_ = clock_.now();
    // Starting counts as activity, so the idle time runs from here and not from the clock's zero.
    lastActivity_ = started_;
    firstCheckTimer_ = timers_.schedule(firstCheck, [this] {
        // Forgets the fired timer first, so the destructor does not cancel an id that is no longer
        // pending.
        firstCheckTimer_.reset();
        checkForUpdate();
    });
    scheduleCheck(checkInterval);
}

void UpdateScheduler::scheduleCheck(Millis after) {
    checkTimer_ = timers_.schedule(after, [this] {
        checkTimer_.reset();
        // The next check is set before this one runs, so the cycle goes on whatever the check
        // answers.
        scheduleCheck(checkInterval);
        checkForUpdate();
    });
}

void UpdateScheduler::noteActivity() { lastActivity_ = clock_.now(); }

void UpdateScheduler::checkForUpdate() {
    if (!hooks_.check || checking_) return;
    checking_ = true;
    hooks_.check(guarded([](UpdateScheduler& self, const UpdateHooks::CheckAnswer& answer) {
        self.checking_ = false;
        if (!answer) {
            if (self.hooks_.warn) self.hooks_.warn("update check will retry: " + answer.error());
            return;
        }
        if (*answer) self.offered(**answer);
    }));
}

void UpdateScheduler::offered(UpdateOffer offer) {
    offer_ = std::move(offer);
    // Without this, a repeated offer would leave two unattended timers running, with only the
    // newer one known.
    stopUnattended();
    if (!offer_->apk) unattendedTimer_ = timers_.schedule(unattendedInterval, [this] {
        unattendedTimer_.reset();
        unattendedTest();
    });
    changed();
}

void UpdateScheduler::unattendedTest() {
    // Set again before the install is tried: if the hour or idle time does not fit, the test
    // repeats, and if the install fails at once, fail() finds this timer and cancels it.
    unattendedTimer_ = timers_.schedule(unattendedInterval, [this] {
        unattendedTimer_.reset();
        unattendedTest();
    });
    const Millis now = clock_.now();
    if (offer_ && !offer_->apk && mayInstallUnattended(clock_.localHour(now), now - lastActivity_)) installUpdate();
}

void UpdateScheduler::stopUnattended() {
    if (unattendedTimer_) timers_.cancel(*unattendedTimer_);
    unattendedTimer_.reset();
}

void UpdateScheduler::installUpdate() {
    if (!offer_ || updating_) return;
    if (hooks_.closePrompt) hooks_.closePrompt();
    if (offer_->apk) {
        const std::optional<std::string> failure =
            hooks_.openDownload ? hooks_.openDownload(*offer_->apk) : std::optional<std::string>("no way to open it");
        if (failure && hooks_.toast) hooks_.toast("Couldn't open the download: " + *failure);
        // updating_ was never set and the offer stays, so the download can be opened again.
        return;
    }
    updating_ = true;
    changed();
    if (hooks_.toast) hooks_.toast("Updating to " + offer_->version + "\u2026");
    // A restart over a document that did not reach the disk would lose the latest strokes.
    hooks_.save(guarded([](UpdateScheduler& self, const std::optional<std::string>& failure) {
        if (!self.updating_) return;
        if (failure) return self.fail(*failure);
        self.afterSave();
    }));
}

void UpdateScheduler::afterSave() {
    // The sync and the time limit both carry this number. If it is 1 and the sync answers first,
    // afterSync() raises installRun_ to 2, and a late time limit finds 1 != 2 and does nothing.
    const unsigned run = ++installRun_;
    syncLimit_ = timers_.schedule(longestSyncWait, [this, run] {
        syncLimit_.reset();
        if (run == installRun_) afterSync();
    });
    hooks_.syncRun(guarded([run](UpdateScheduler& self) {
        if (run == self.installRun_) self.afterSync();
    }));
}

void UpdateScheduler::afterSync() {
    ++installRun_;  // whichever of the sync and its time limit comes second finds itself late
    if (syncLimit_) timers_.cancel(*syncLimit_);
    syncLimit_.reset();
    // Only a failure is reported back. Until then updating_ stays set, which keeps installUpdate()
    // from starting a second run.
    hooks_.install(guarded([](UpdateScheduler& self, const std::string& failure) { self.fail(failure); }));
}

void UpdateScheduler::fail(const std::string& error) {
    updating_ = false;
    // With the offer gone, nothing is tried again until a later check brings a new one.
    offer_.reset();
    stopUnattended();
    changed();
    if (hooks_.toast) hooks_.toast("Update failed: " + error);
}

void UpdateScheduler::changed() const {
    if (hooks_.changed) hooks_.changed();
}

}  // namespace quorvel
