// The toast's lifetime on a manual clock: 3.5 s from the moment its text was set.
#include "TestSupport.h"
#include "core/screen/Toast.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

struct Event {
    const char* what;
    Millis at;               ///< when it happens, from the start
    const char* show;        ///< a text to show then, or null to only look
    std::optional<std::string> expected;
};

TEST(Toast, ShowsATextFor3500msAndANewTextStartsAfresh) {
    const std::vector<Event> events = {
        {"nothing at first", 0ms, nullptr, std::nullopt},
        {"shown", 100ms, "Saved to /x.png", "Saved to /x.png"},
        {"still there just before its time", 3599ms, nullptr, "Saved to /x.png"},
        {"gone at 3.5 s", 3600ms, nullptr, std::nullopt},
        {"a second text", 5000ms, "Note 2 deleted", "Note 2 deleted"},
        {"replaced 2 s later", 7000ms, "Note 1 deleted", "Note 1 deleted"},
        {"the first timer no longer ends it", 8500ms, nullptr, "Note 1 deleted"},
        {"3.5 s after the replacement it goes", 10500ms, nullptr, std::nullopt},
    };
    test::FakeScheduler clock;
    int changes = 0;
    ToastModel toast(clock, [&] { ++changes; });
    for (const Event& e : events) {
        clock.advance(e.at - clock.now());
        if (e.show) toast.show(e.show);
        EXPECT_EQ(toast.text(), e.expected) << e.what;
    }
    EXPECT_EQ(clock.pending(), 0u);
    EXPECT_EQ(changes, 5);  // three shown, two gone
}

TEST(Toast, CancelsItsTimerWhenItGoes) {
    test::FakeScheduler clock;
    {
        ToastModel toast(clock, {});
        toast.show("x");
        EXPECT_EQ(clock.pending(), 1u);
    }
    EXPECT_EQ(clock.pending(), 0u);
}

}  // namespace
}  // namespace quorvel
