// When the board looks for updates, what it offers in the dock, and when an offer installs by itself.
#pragma once

#include "core/base/Async.h"
#include "core/base/Expected.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// An available update as the board holds it.
struct UpdateOffer {
    std::string version;
    std::optional<std::string> notes;
    /// The installation package's download address (Android); the desktop host installs by itself.
    std::optional<std::string> apk;
    bool operator==(const UpdateOffer&) const = default;
};

/// The update manifest beside the class service at `serviceBaseUrl`; "dev/" for the development service.
[[nodiscard]] std::string manifestUrl(std::string_view serviceBaseUrl);

/// Whether an offer may install with nobody asking: outside school hours (local hours 7 to 17)
/// and after half an hour without a touch or a key.
[[nodiscard]] bool mayInstallUnattended(int localHour, Millis idle);

/// What the scheduler asks of the board and the host. Every answer comes on the UI thread.
struct UpdateHooks {
    using CheckAnswer = Expected<std::optional<UpdateOffer>, std::string>;
    /// `checkForUpdate`: an offer, nothing, or a failure text.
    std::function<void(std::function<void(CheckAnswer)>)> check;
    /// Saves the latest document now; the answer is the failure, if any.
    std::function<void(std::function<void(std::optional<std::string>)>)> save;
    /// One sync run; done when it ended (at once when there is nothing to sync).
    std::function<void(std::function<void()>)> syncRun;
    /// `update_install`: answers only when it failed; on success the program restarts.
    std::function<void(std::function<void(std::string)>)> install;
    /// Opens an address with the system's handler; the failure, if any.
    std::function<std::optional<std::string>(const std::string&)> openDownload;
    std::function<void(std::string)> toast;
    std::function<void(std::string_view)> warn;
    /// The offer, the updating flag or the prompt changed: the dock follows.
    std::function<void()> changed;
    /// The prompt closes before an install.
    std::function<void()> closePrompt;
};

/// The wall clock in milliseconds, and the local hour (0 to 23) of such a time.
struct UpdateClock {
    std::function<Millis()> now;
    std::function<int(Millis)> localHour;
};
[[nodiscard]] UpdateClock systemUpdateClock();

///   UpdateScheduler updates(scheduler, systemUpdateClock(), hooks);
///   updates.start();              // checks at 60 s, then every 6 h counted from now
///   updates.noteActivity();       // every pointer-down and key-down
///   updates.installUpdate();      // "Update now"
class UpdateScheduler {
public:
    static constexpr Millis firstCheck{60'000};
    static constexpr Millis checkInterval{21'600'000};
    static constexpr Millis unattendedInterval{60'000};
    static constexpr Millis idleBeforeInstall{1'800'000};
    static constexpr Millis longestSyncWait{15'000};

    UpdateScheduler(Scheduler& timers, UpdateClock clock, UpdateHooks hooks);
    ~UpdateScheduler();
    UpdateScheduler(const UpdateScheduler&) = delete;
    UpdateScheduler& operator=(const UpdateScheduler&) = delete;

    void start();
    /// One check now (the schedule makes them by itself). Asked while a check still runs, it does
    /// nothing: that check's answer is the one this would get.
    void checkForUpdate();
    void noteActivity();
    /// Nothing without an offer or while an install is under way.
    void installUpdate();

    [[nodiscard]] const std::optional<UpdateOffer>& offer() const { return offer_; }
    [[nodiscard]] bool isUpdating() const { return updating_; }

private:
    void scheduleCheck(Millis at);
    void offered(UpdateOffer offer);
    void unattendedTest();
    void afterSave();
    void afterSync();
    void fail(const std::string& error);
    void stopUnattended();
    void changed() const;
    /// Wraps an answer so that it does nothing once this scheduler is gone.
    template <typename F>
    auto guarded(F f);

    Scheduler& timers_;
    UpdateClock clock_;
    UpdateHooks hooks_;
    std::optional<UpdateOffer> offer_;
    bool updating_ = false;
    bool checking_ = false;
    Millis started_{0};
    Millis lastActivity_{0};
    /// Which wait for a sync is current: the first of the sync's end and its time limit goes on.
    unsigned installRun_ = 0;
    std::optional<Scheduler::TimerId> checkTimer_;
    std::optional<Scheduler::TimerId> firstCheckTimer_;
    std::optional<Scheduler::TimerId> unattendedTimer_;
    std::optional<Scheduler::TimerId> syncLimit_;
    std::shared_ptr<UpdateScheduler*> self_;
};

}  // namespace quorvel
