// The update schedule, the unattended install by the local clock, and the install sequence, on a manual clock.
#include "TestSupport.h"
#include "core/base/Expected.h"
#include "core/update/UpdateScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::FakeScheduler;

constexpr Millis minute = 60s;

/// A scheduler on a manual clock whose local time starts at `startMinute` past midnight; the host
/// answers every check with `answer`, saves and syncs at once unless told otherwise.
struct Updates {
    explicit Updates(int startMinute = 9 * 60, std::optional<UpdateOffer> offered = UpdateOffer{"0.4.1", "Faster ink", std::nullopt})
        : base(startMinute * minute), answer(std::move(offered)) {
        UpdateHooks hooks;
        hooks.check = [this](auto done) {
            ++checks;
            checkTimes.push_back(timers.now());
            if (holdChecks) return held.push_back(std::move(done));
            if (checkFailure) return done(unexpected(*checkFailure));
            done(this->answer);
        };
        hooks.save = [this](auto done) {
            ++saves;
            done(saveFailure);
        };
        hooks.syncRun = [this](auto done) {
            ++syncs;
            if (syncAnswersAt) timers.schedule(*syncAnswersAt, [done] { done(); });
        };
        hooks.install = [this](auto failed) {
            installs.push_back(timers.now());
            if (installFailure) failed(*installFailure);
        };
        hooks.openDownload = [this](const std::string& url) {
            opened.push_back(url);
            return openFailure;
        };
        hooks.toast = [this](std::string text) { toasts.push_back(std::move(text)); };
        hooks.warn = [this](std::string_view text) { warnings.emplace_back(text); };
        hooks.changed = [this] { ++changes; };
        hooks.closePrompt = [this] { ++promptsClosed; };
        scheduler.emplace(timers, UpdateClock{[this] { return now(); }, [](Millis at) { return static_cast<int>(at / 1h % 24); }},
                          std::move(hooks));
        scheduler->start();
    }
    Millis now() const { return base + timers.now(); }
    /// Moves the clock to `minuteOfDay` (of the day it started, or the next when earlier).
    void runTo(int minuteOfDay) {
        Millis target = minuteOfDay * minute;
        while (target < now()) target += 24h;
        timers.advance(target - now());
    }
    UpdateScheduler& operator*() { return *scheduler; }
    UpdateScheduler* operator->() { return &*scheduler; }

    FakeScheduler timers;
    Millis base;
    std::optional<UpdateOffer> answer;
    std::optional<std::string> checkFailure, saveFailure, installFailure, openFailure;
    /// When set, a sync run ends this long after it began; otherwise never.
    std::optional<Millis> syncAnswersAt = 0ms;
    /// When set, checks wait in `held` until the test answers them.
    bool holdChecks = false;
    std::vector<std::function<void(UpdateHooks::CheckAnswer)>> held;
    int checks = 0, saves = 0, syncs = 0, changes = 0, promptsClosed = 0;
    std::vector<Millis> checkTimes, installs;
    std::vector<std::string> opened, toasts, warnings;
    std::optional<UpdateScheduler> scheduler;
};

TEST(UpdateSchedule, ChecksAt60sAndThenEverySixHoursCountedFromStart) {
    Updates u;
    u.timers.advance(59s);
    EXPECT_EQ(u.checks, 0);
    u.timers.advance(25h);
    EXPECT_EQ(u.checkTimes, (std::vector<Millis>{60s, 6h, 12h, 18h, 24h}));
}

TEST(UpdateSchedule, AnOfferStaysWhenACheckFindsNothingOrFails) {
    Updates u;
    u.timers.advance(60s);
    ASSERT_TRUE(u->offer());
    EXPECT_EQ(u->offer()->version, "0.4.1");
    u.answer.reset();
    u.timers.advance(6h);
    EXPECT_EQ(u->offer()->version, "0.4.1");
    u.checkFailure = "Download request failed with status: 404";
    u.timers.advance(6h);
    EXPECT_EQ(u->offer()->version, "0.4.1");
    EXPECT_EQ(u.warnings, std::vector<std::string>{"update check will retry: Download request failed with status: 404"});
    u.answer = UpdateOffer{"0.5.0", std::nullopt, std::nullopt};
    u.checkFailure.reset();
    u.timers.advance(6h);
    EXPECT_EQ(u->offer()->version, "0.5.0");
}

TEST(UpdateSchedule, ACheckAskedWhileOneRunsStartsNoSecond) {
    Updates u;
    u.holdChecks = true;
    u.timers.advance(60s);
    // The 6-hour check, and one asked by hand, come while the first has not answered.
    u.timers.advance(6h);
    u->checkForUpdate();
    EXPECT_EQ(u.checkTimes, std::vector<Millis>{60s});
    ASSERT_EQ(u.held.size(), 1u);
    u.held[0](UpdateOffer{"0.4.2", std::nullopt, std::nullopt});
    EXPECT_EQ(u->offer()->version, "0.4.2");
    // Answered, the next check goes out; a failed one frees the way too.
    u->checkForUpdate();
    ASSERT_EQ(u.held.size(), 2u);
    u.held[1](unexpected(std::string("the update manifest did not arrive within 60 s")));
    u.timers.advance(6h);
    EXPECT_EQ(u.held.size(), 3u);
    EXPECT_EQ(u->offer()->version, "0.4.2");
}

// The unattended install: local hours 7 to 17 are school hours, and half an hour without a touch.
struct NightCase {
    const char* name;
    int start;                 ///< minute of the day the program starts
    std::vector<int> touches;  ///< minutes of the day a pointer or key goes down
    int until;                 ///< the clock runs to this minute
    std::optional<int> installsAt;  ///< minute of the day of the install, none when it must not
    bool apk = false;
};

TEST(UpdateSchedule, InstallsUnattendedOnlyOutsideSchoolHoursAfterHalfAnHourIdle) {
    const std::vector<NightCase> cases = {
        {"idle since 17:00: nothing at 17:59, the test at 18:00 installs", 16 * 60, {17 * 60}, 18 * 60 + 5, 18 * 60},
        {"idle since 06:29: 06:59 installs", 6 * 60, {6 * 60 + 29}, 7 * 60 + 30, 6 * 60 + 59},
        {"idle since 06:30: from 07:00 it does not", 6 * 60 + 5, {6 * 60 + 30}, 17 * 60 + 59, std::nullopt},
        {"a touch at 23:50 puts it off until 00:20", 23 * 60 + 30, {23 * 60 + 50}, 60, 20},
        {"nothing in the first 30 min after a start at night", 2 * 60, {}, 3 * 60, 2 * 60 + 30},
        {"never during school hours, however idle", 8 * 60, {}, 17 * 60 + 59, std::nullopt},
        {"a download offer never installs by itself", 20 * 60, {}, 23 * 60, std::nullopt, true},
    };
    for (const NightCase& c : cases) {
        SCOPED_TRACE(c.name);
        Updates u(c.start, UpdateOffer{"0.4.1", std::nullopt, c.apk ? std::optional<std::string>("https://x/q.apk") : std::nullopt});
        for (int touch : c.touches) {
            u.runTo(touch);
            u->noteActivity();
        }
        u.runTo(c.until);
        if (!c.installsAt) {
            EXPECT_TRUE(u.installs.empty());
            continue;
        }
        ASSERT_EQ(u.installs.size(), 1u);
        EXPECT_EQ((u.base + u.installs[0]) % 24h / minute, *c.installsAt);
    }
}

TEST(UpdateInstall, SavesThenWaitsForTheSyncAtMost15sThenInstalls) {
    Updates u;
    u.timers.advance(60s);
    u.syncAnswersAt.reset();  // a sync that never ends
    u->installUpdate();
    EXPECT_TRUE(u->isUpdating());
    EXPECT_EQ(u.promptsClosed, 1);
    EXPECT_EQ(u.toasts, std::vector<std::string>{"Updating to 0.4.1\u2026"});
    EXPECT_EQ(u.saves, 1);
    EXPECT_EQ(u.syncs, 1);
    u->installUpdate();  // a second press, or the unattended test, while installing
    EXPECT_EQ(u.saves, 1);
    u.timers.advance(14999ms);
    EXPECT_TRUE(u.installs.empty());
    u.timers.advance(1ms);
    EXPECT_EQ(u.installs, std::vector<Millis>{60s + 15s});

    Updates quick;
    quick.timers.advance(60s);
    quick.syncAnswersAt = 2s;
    quick->installUpdate();
    quick.timers.advance(20s);
    EXPECT_EQ(quick.installs, std::vector<Millis>{60s + 2s});  // once, when the sync ended
}

TEST(UpdateInstall, AFailureDropsTheOfferUntilALaterCheckOffersItAgain) {
    struct Case {
        const char* name;
        std::function<void(Updates&)> breakIt;
        std::string toast;
        size_t installs;
    };
    const std::vector<Case> cases = {
        {"the host refuses the package", [](Updates& u) { u.installFailure = "signature does not verify"; },
         "Update failed: signature does not verify", 1},
        {"the notes could not be saved, so nothing installs",
         [](Updates& u) { u.saveFailure = "No space left on device"; }, "Update failed: No space left on device", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updates u;
        u.timers.advance(60s);
        c.breakIt(u);
        u->installUpdate();
        u.timers.advance(0ms);  // the sync run ends
        EXPECT_EQ(u.toasts.back(), c.toast);
        EXPECT_EQ(u.installs.size(), c.installs);
        EXPECT_FALSE(u->isUpdating());
        EXPECT_FALSE(u->offer());
        u.timers.advance(5h);  // no unattended test runs without an offer
        EXPECT_FALSE(u->offer());
        u.timers.advance(1h);
        EXPECT_TRUE(u->offer());
    }
}

TEST(UpdateInstall, ADownloadOfferOpensItsAddressAndStays) {
    Updates u(9 * 60, UpdateOffer{"0.4.1", std::nullopt, "https://class.velko.app/downloads/q.apk"});
    u.timers.advance(60s);
    u.openFailure = "no handler";
    u->installUpdate();
    EXPECT_EQ(u.opened, std::vector<std::string>{"https://class.velko.app/downloads/q.apk"});
    EXPECT_EQ(u.toasts, std::vector<std::string>{"Couldn't open the download: no handler"});
    EXPECT_TRUE(u->offer());
    EXPECT_FALSE(u->isUpdating());
    EXPECT_EQ(u.saves, 0);
}

TEST(UpdateInstall, NothingHappensWithoutAnOfferOrAfterTheSchedulerIsGone) {
    Updates u;
    u->installUpdate();
    EXPECT_EQ(u.saves, 0);
    u.timers.advance(60s);
    u.syncAnswersAt = 1s;
    u->installUpdate();
    u.scheduler.reset();  // the window closed while the sync ran
    u.timers.advance(20s);
    EXPECT_TRUE(u.installs.empty());
}

TEST(UpdateManifestAddress, SitsBesideTheClassServiceWithDevForTheDevelopmentService) {
    EXPECT_EQ(manifestUrl("https://api.velko.app"), "https://api.velko.app/downloads/quorvel.json");
    EXPECT_EQ(manifestUrl("https://dev-api.velko.app"), "https://dev-api.velko.app/downloads/dev/quorvel.json");
    EXPECT_EQ(manifestUrl("https://api.velko.app/v2"), "https://api.velko.app/v2/downloads/quorvel.json");
}

}  // namespace
}  // namespace quorvel
