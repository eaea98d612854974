// The board setup's decisions against a scripted service: stages, enabled states, texts, the requests and the link.
#include "ServiceFakes.h"
#include "TestSupport.h"
#include "core/base/Expected.h"
#include "core/sync/SetupFlow.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::ScriptedTransport;

// Drives the setup flow without widgets: a test sets a key or choice, lets the scripted transport
// answer the waiting request, then reads the flow's view, the recorded requests and the links
// handed out. Order matters, because grades exist only once the board request is answered, and the
// link request needs both a grade and a section. Table rows each build their own Screen, so no row
// sees the state of another. Text order is plain byte comparison, which keeps the results
// independent of the machine's locale.
int byteOrder(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

// The service's wording is longer than the choices made from it: "Grade 5" is offered as "5" and
// "Division A" as "A", so tests on this body choose those short forms.
constexpr const char* oneClass = R"({"schoolName":"Hill School","classes":[{"id":11,"grade":"Grade 5","section":"Division A","studentCount":30}]})";

// Members are built in declaration order and destroyed in reverse, so the transport must stand
// before the client and the client before the flow that uses it. The callbacks capture this, so a
// Screen has to stay where it was built and must not be copied or moved.
struct Screen {
    Screen() {
        flow.setOnDone([this](BoardLink link) { links.push_back(std::move(link)); });
        flow.setOnChange([this] { ++changes; });
        // Runs after both callbacks are set, so whatever the restart reports already has a
        // receiver.
        flow.restart();
    }
    /// Types the key, presses Next and lets the service answer the board request with `body`.
    void reachClassStage(const std::string& body, const std::string& key = "K-1") {
        // The key needs more than white space and no line break inside, or next() sends nothing
        // and the answer below has no request to meet.
        flow.setKeyText(key);
        flow.next();
        transport.answer(HttpAnswer{200, body});
    }
    // Needs at least one recorded request, since back() on an empty vector is undefined. A request
    // without a body reads as "".
    [[nodiscard]] std::string lastBody() const { return transport.requests.back().body.value_or(""); }

    ScriptedTransport transport;
    ClassServiceClient client{transport, "https://svc.test", [] { return 0.0; }};
    SetupFlow flow{client, byteOrder};
    std::vector<BoardLink> links;
    int changes = 0;
};

TEST(SetupFlow, NextWantsAKeyThatIsMoreThanWhiteSpace) {
    const std::pair<const char*, bool> rows[] = {
        {"", false}, {"   ", false}, {" \t\n ", false}, {"\xC2\xA0\xE3\x80\x80", false},  // no-break and ideographic spaces
        {"K", true}, {"  ABCD-1234  ", true},
    };
    for (auto [key, enabled] : rows) {
        Screen s;
        s.flow.setKeyText(key);
        const SetupView v = s.flow.view();
        EXPECT_EQ(v.stage, SetupStage::Key) << key;
        EXPECT_EQ(v.text, setupText::keyPrompt);
        EXPECT_EQ(v.mainButton, "Next");
        EXPECT_EQ(v.mainEnabled, enabled) << key;
        // Pressed even where the button is disabled: the flow itself has to refuse a blank key,
        // not rely on the view to block the press.
        s.flow.next();
        EXPECT_EQ(s.transport.requests.size(), enabled ? 1u : 0u) << key;
    }
}

TEST(SetupFlow, TheKeyIsSentAndStoredWithoutTheSpaceAroundIt) {
    // The byte-order-mark literal is split in two because a hex escape takes in every hex digit
    // that follows, so "ABCD" would otherwise become part of \xBF.
    const std::pair<const char*, const char*> rows[] = {
        {"  ABCD-1234  ", "ABCD-1234"},
        {"\tABCD-1234\r\n", "ABCD-1234"},
        {"\xEF\xBB\xBF" "ABCD 1234\xC2\xA0", "ABCD 1234"},  // a byte-order mark before, a no-break space after; the inner space stays
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // letters beyond ASCII are not space
    };
    for (auto [typed, key] : rows) {
        Screen s;
        s.reachClassStage(oneClass, typed);
        ASSERT_EQ(s.transport.requests.size(), 1u);
        EXPECT_EQ(s.transport.requests[0].key, key);
        EXPECT_EQ(s.transport.requests[0].url, "https://svc.test/v2/board/me");
        // The board request is recognised by its key alone; a body first appears in the link
        // request, which carries the class id.
        EXPECT_FALSE(s.transport.requests[0].body);
        s.flow.chooseGrade("5");
        s.flow.chooseSection("A");
        s.flow.finish();
        ASSERT_EQ(s.transport.requests.size(), 2u);
        // The trimmed key has to serve three places alike: the board request, the link request and
        // the link handed out at the end. Spaces left in any one of them would make it a different
        // key.
        EXPECT_EQ(s.transport.requests[1].key, key);
        s.transport.answer(HttpAnswer{200, ""});
        ASSERT_EQ(s.links.size(), 1u);
        EXPECT_EQ(s.links[0].key, key);
    }
}

TEST(SetupFlow, AKeyThatCouldSplitTheRequestIsNeverSent) {
    Screen s;
    // Trimming works on the ends, so the line break in the middle survives it. HTTP ends a header
    // line at CR LF, so the text after it would read as a header of its own.
    s.flow.setKeyText("ABCD\r\nX-Other: 1");
    s.flow.next();
    EXPECT_TRUE(s.transport.requests.empty());
    // The message is there without any answer from the service, and the flow is not left waiting,
    // so the key can be corrected and sent again.
    EXPECT_EQ(s.flow.view().error, invalidKeyMessage);
    EXPECT_TRUE(s.flow.view().mainEnabled);
}

// What the answer to Next leads to.
struct NextCase {
    const char* name;
    // Holds either an HTTP answer with its status or, through std::unexpected, the text of a
    // connection failure.
    HttpResult answer;
    SetupStage stage;
    std::string error;
    std::string text;
    // True when the answer's classId is found among its own classes: the link is then handed out
    // with no choice and no link request, and the stage stays at Key.
    bool linkedAtOnce;
};

TEST(SetupFlow, TheBoardAnswerDecidesTheNextStage) {
    const NextCase cases[] = {
        {"the service already names the class", HttpAnswer{200, R"({"schoolName":"Hill School","classId":"c-7","classes":[
             {"id":"c-6","grade":"Grade 7","section":"Division A","studentCount":3},
             {"id":"c-7","grade":"Std. 7","section":"Div. B","studentCount":30}]})"},
         SetupStage::Key, "", setupText::keyPrompt, true},
        {"a class id the school does not list", HttpAnswer{200, R"({"schoolName":"Hill School","classId":99,"classes":[{"id":11,"grade":"5","section":"A"}]})"},
         SetupStage::Class, "", "Hill School. Which class is in this room?", false},
        {"a school with classes", HttpAnswer{200, oneClass}, SetupStage::Class, "", "Hill School. Which class is in this room?", false},
        {"a school without classes", HttpAnswer{200, R"({"schoolName":"Hill School","classes":[]})"}, SetupStage::NoClasses, "",
         "Hill School has no classes yet. Add one first, then come back.", false},
        {"the key is rejected", HttpAnswer{401, R"({"error":"no such board"})"}, SetupStage::Key, invalidKeyMessage, setupText::keyPrompt, false},
        {"the service fails with a message", HttpAnswer{500, R"({"error":"db down"})"}, SetupStage::Key, setupText::unreachable,
         setupText::keyPrompt, false},
        {"no answer at all", unexpected(std::string("Connection refused")), SetupStage::Key, setupText::unreachable,
         setupText::keyPrompt, false},
        {"an answer that is not JSON", HttpAnswer{200, "<html>captive portal</html>"}, SetupStage::Key, setupText::unreachable,
         setupText::keyPrompt, false},
        {"an answer without its classes", HttpAnswer{200, R"({"schoolName":"Hill School","classes":{}})"}, SetupStage::Key,
         setupText::unreachable, setupText::keyPrompt, false},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.flow.setKeyText("K-1");
        s.flow.next();
        const SetupView waiting = s.flow.view();
        EXPECT_EQ(waiting.mainButton, "Checking…");
        EXPECT_FALSE(waiting.mainEnabled);
        s.flow.next();  // pressing again while it checks sends nothing more
        ASSERT_EQ(s.transport.requests.size(), 1u);
        s.transport.answer(c.answer);
        const SetupView v = s.flow.view();
        EXPECT_EQ(v.stage, c.stage);
        EXPECT_EQ(v.error, c.error);
        EXPECT_EQ(v.text, c.text);
        EXPECT_FALSE(v.busy);
        EXPECT_EQ(s.transport.requests.size(), 1u);  // never a link request here
        ASSERT_EQ(s.links.size(), c.linkedAtOnce ? 1u : 0u);
        if (c.linkedAtOnce) {
            EXPECT_EQ(s.links[0].key, "K-1");
            EXPECT_EQ(s.links[0].classId, Json("c-7"));
            EXPECT_EQ(s.links[0].label, "Standard 7 B");
            EXPECT_EQ(s.links[0].schoolName, "Hill School");
        }
        if (c.stage == SetupStage::Key && !c.linkedAtOnce) {
            EXPECT_EQ(v.mainButton, "Next");
            EXPECT_TRUE(v.mainEnabled);  // the teacher may press again
        }
        if (c.stage == SetupStage::NoClasses) {
            EXPECT_TRUE(v.mainButton.empty());
            EXPECT_TRUE(v.grades.empty());
        }
    }
}

// The class stage: choices as schools write them, and the class that is linked.
struct ClassCase {
    const char* name;
    // Just the JSON array; the test wraps it in an object with the school name.
    const char* classes;
    std::vector<std::string> grades;
    std::string grade, section;
    std::vector<std::string> sections;
    // Kept as Json so that the type counts too: the number 3 must be sent back as 3 and not as
    // "3".
    Json linkedId;
    std::string label;
};

TEST(SetupFlow, ChoicesAndTheLinkedClass) {
    // In the first row "grade 2" and "Std. 2" merge into one grade 2 with sections A and B, so
    // choosing B links id 3. In the second, 30 and 31 students share 5 A, so one choice is shown
    // and the class with 31 is linked.
    const ClassCase cases[] = {
        {"grades as schools write them, in natural order",
         R"([{"id":1,"grade":"Grade 10","section":"A","studentCount":5},{"id":2,"grade":"grade 2","section":"A","studentCount":5},
             {"id":3,"grade":"Std. 2","section":"B","studentCount":5}])",
         {"2", "10"}, "2", "B", {"A", "B"}, Json(3), "Standard 2 B"},
        {"two classes 5 A: the one with more students",
         R"([{"id":"small","grade":"5","section":"A","studentCount":30},{"id":"large","grade":"5","section":"A","studentCount":31}])",
         {"5"}, "5", "A", {"A"}, Json("large"), "Standard 5 A"},
        {"a division and a standard written out",
         R"([{"id":70,"grade":"Standard 7","section":"Division B","studentCount":28}])", {"7"}, "7", "B", {"B"}, Json(70), "Standard 7 B"},
        {"a class whose grade reads as nothing cannot be chosen",
         R"([{"id":1,"grade":"Grade","section":"A"},{"id":2,"grade":"3","section":"Division"},{"id":3,"grade":"3","section":"C"}])",
         {"3"}, "3", "C", {"C"}, Json(3), "Standard 3 C"},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.reachClassStage(std::string(R"({"schoolName":"Hill School","classes":)") + c.classes + "}");
        SetupView v = s.flow.view();
        ASSERT_EQ(v.stage, SetupStage::Class);
        // Byte comparison would put "10" before "2", so this order shows that the flow compares
        // grades as numbers itself.
        EXPECT_EQ(v.grades, c.grades);
        EXPECT_FALSE(v.sectionEnabled);
        EXPECT_FALSE(v.mainEnabled);
        s.flow.chooseGrade(c.grade);
        v = s.flow.view();
        EXPECT_EQ(v.sections, c.sections);
        EXPECT_TRUE(v.sectionEnabled);
        EXPECT_FALSE(v.mainEnabled);
        s.flow.chooseSection(c.section);
        EXPECT_TRUE(s.flow.view().mainEnabled);
        s.flow.finish();
        EXPECT_EQ(s.flow.view().mainButton, "Saving…");
        EXPECT_FALSE(s.flow.view().mainEnabled);
        ASSERT_EQ(s.transport.requests.size(), 2u);
        EXPECT_EQ(s.transport.requests[1].url, "https://svc.test/v2/board/link");
        EXPECT_EQ(s.lastBody(), toJsonText(Json::object({{"classId", c.linkedId}})));
        EXPECT_TRUE(s.links.empty());  // only once the service agreed
        s.transport.answer(HttpAnswer{200, ""});
        ASSERT_EQ(s.links.size(), 1u);
        EXPECT_EQ(s.links[0].classId, c.linkedId);
        EXPECT_EQ(s.links[0].label, c.label);
        EXPECT_EQ(s.links[0].schoolName, "Hill School");
        EXPECT_EQ(s.links[0].key, "K-1");
    }
}

TEST(SetupFlow, AFailedLinkKeepsTheClassStageAndItsChoices) {
    const std::pair<HttpResult, std::string> rows[] = {
        {HttpAnswer{500, "{}"}, setupText::unreachable},
        {unexpected(std::string("Network unreachable")), setupText::unreachable},
        {HttpAnswer{401, ""}, invalidKeyMessage},
    };
    for (const auto& [answer, message] : rows) {
        SCOPED_TRACE(message);
        Screen s;
        s.reachClassStage(oneClass);
        s.flow.chooseGrade("5");
        s.flow.chooseSection("A");
        s.flow.finish();
        s.transport.answer(answer);
        const SetupView v = s.flow.view();
        EXPECT_EQ(v.stage, SetupStage::Class);
        EXPECT_EQ(v.grade, "5");
        EXPECT_EQ(v.section, "A");
        EXPECT_EQ(v.error, message);
        EXPECT_EQ(v.mainButton, "Finish");
        EXPECT_TRUE(v.mainEnabled);
        EXPECT_TRUE(s.links.empty());
        // The next attempt clears the message while it runs.
        s.flow.finish();
        EXPECT_EQ(s.flow.view().error, "");
        s.transport.answer(HttpAnswer{200, ""});
        EXPECT_EQ(s.links.size(), 1u);
    }
}

TEST(SetupFlow, ChangingTheGradeResetsTheSection) {
    Screen s;
    s.reachClassStage(R"({"schoolName":"S","classes":[{"id":1,"grade":"5","section":"A"},{"id":2,"grade":"6","section":"A"},
                         {"id":3,"grade":"6","section":"B"}]})");
    s.flow.chooseSection("A");  // no grade yet: the division is disabled
    EXPECT_EQ(s.flow.view().section, "");
    s.flow.chooseGrade("5");
    s.flow.chooseSection("A");
    EXPECT_TRUE(s.flow.view().mainEnabled);
    // Grade 6 has a section A as well, and the choice is still dropped: a section does not carry
    // over between grades.
    s.flow.chooseGrade("6");
    SetupView v = s.flow.view();
    EXPECT_EQ(v.section, "");
    EXPECT_EQ(v.sections, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(v.mainEnabled);
    s.flow.chooseSection("C");  // not offered
    EXPECT_EQ(s.flow.view().section, "");
    // A valid section is chosen first so that clearing the grade has something to reset.
    s.flow.chooseSection("B");
    s.flow.chooseGrade("");  // back to "Choose"
    v = s.flow.view();
    EXPECT_EQ(v.section, "");
    EXPECT_FALSE(v.sectionEnabled);
    EXPECT_TRUE(v.sections.empty());
}

TEST(SetupFlow, ShowingTheScreenAgainStartsAfreshAndDropsLateAnswers) {
    Screen s;
    s.reachClassStage(oneClass);
    s.flow.chooseGrade("5");
    s.flow.chooseSection("A");
    s.flow.finish();
    s.flow.restart();  // the screen was left and shown again while the link request was out
    SetupView v = s.flow.view();
    EXPECT_EQ(v.stage, SetupStage::Key);
    EXPECT_EQ(s.flow.keyText(), "");
    EXPECT_FALSE(v.busy);
    // This success belongs to the request sent before the restart; taken as current, it would hand
    // out a link from a form that has been emptied.
    s.transport.answer(HttpAnswer{200, ""});
    EXPECT_TRUE(s.links.empty());
    EXPECT_EQ(s.flow.view().stage, SetupStage::Key);

    // And an answer for a flow that is gone finds nobody.
    auto gone = std::make_unique<SetupFlow>(s.client, byteOrder);
    gone->setKeyText("K-2");
    gone->next();
    gone.reset();
    // Client and transport outlive the flow, so the answer still arrives and must not touch the
    // destroyed object. No expectation follows, as such an access would show up as a crash or a
    // sanitizer report.
    s.transport.answer(HttpAnswer{200, oneClass});
}

/// `n` standards "R1" … of one class each, and a standard "0" with `n` divisions "S1" …, written as schools write them.
std::string largeSchool(int n) {
    std::string classes;
    for (int i = 0; i < n; ++i) {
        if (i > 0) classes += ',';
        classes += R"({"id":)" + std::to_string(i) + R"(,"grade":"Grade R)" + std::to_string(i + 1) + R"(","section":"A","studentCount":9},)";
        classes += R"({"id":)" + std::to_string(n + i) + R"(,"grade":"Std. 0","section":"Div. S)" + std::to_string(n - i) + R"(","studentCount":9})";
    }
    return R"({"schoolName":"District School","classes":[)" + classes + "]}";
}

// The work that grows with a school is the natural sort, and the collation counts it: a school is
// sorted once when its answer comes, in about n log n comparisons, and no change re-sorts it.
TEST(SetupFlow, ALargeSchoolIsSortedOnceAndNoChangeSortsItAgain) {
    struct Cost {
        long arrival = 0;
        long changes = 0;
    };
    const auto cost = [](int n) {
        long calls = 0;
        ScriptedTransport transport;
        ClassServiceClient client{transport, "https://svc.test", [] { return 0.0; }};
        SetupFlow flow{client, [&](std::string_view a, std::string_view b) {
                           ++calls;
                           return byteOrder(a, b);
                       }};
        SetupView shown;
        flow.setOnChange([&] { shown = flow.view(); });  // as the screen does after every change
        flow.restart();
        flow.setKeyText("K-1");
        flow.next();
        transport.answer(HttpAnswer{200, largeSchool(n)});
        Cost c;
        c.arrival = calls;
        calls = 0;
        EXPECT_EQ(shown.grades.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(shown.grades[0], "0");
        EXPECT_EQ(shown.grades[static_cast<size_t>(n)], "R" + std::to_string(n));
        flow.chooseGrade("0");
        EXPECT_EQ(shown.sections.size(), static_cast<size_t>(n));
        EXPECT_EQ(shown.sections[0], "S1");
        flow.chooseSection("S" + std::to_string(n));
        EXPECT_TRUE(shown.mainEnabled);
        flow.chooseGrade("R7");
        EXPECT_EQ(shown.sections, std::vector<std::string>{"A"});
        flow.chooseSection("A");
        flow.finish();
        c.changes = calls;
        EXPECT_EQ(transport.requests.back().body, toJsonText(Json::object({{"classId", Json(6)}})));
        return c;
    };
    const Cost small = cost(1000), large = cost(2000);
    EXPECT_EQ(small.changes, 0);
    EXPECT_EQ(large.changes, 0);
    EXPECT_GT(small.arrival, 0);
    EXPECT_LE(large.arrival * 2, small.arrival * 5) << small.arrival << " comparisons for 1000, " << large.arrival << " for 2000";
}

// With a worker, the answer is read and sorted there; the key stage says "Checking…" until the UI
// thread takes the choices up, and a screen shown again meanwhile drops them.
TEST(SetupFlow, AWorkerWorksOutTheChoicesWhileTheKeyStageChecks) {
    for (const bool shownAgain : {false, true}) {
        SCOPED_TRACE(shownAgain ? "shown again meanwhile" : "waited for");
        Screen s;
        test::HeldExecutor worker, ui;
        s.flow.workOn(worker, ui);
        s.reachClassStage(R"({"schoolName":"Hill School","classes":[{"id":1,"grade":"Grade 10","section":"B"},{"id":2,"grade":"grade 2","section":"A"}]})");
        ASSERT_EQ(worker.held.size(), 1u);
        const int changes = s.changes;
        const SetupView checking = s.flow.view();
        EXPECT_EQ(checking.stage, SetupStage::Key);
        EXPECT_EQ(checking.mainButton, "Checking…");
        EXPECT_TRUE(checking.busy);
        worker.runAll();
        EXPECT_EQ(s.flow.view().stage, SetupStage::Key);  // only the UI thread takes them up
        ASSERT_EQ(ui.held.size(), 1u);
        if (shownAgain) s.flow.restart();
        ui.runAll();
        const SetupView v = s.flow.view();
        if (shownAgain) {
            EXPECT_EQ(v.stage, SetupStage::Key);
            EXPECT_FALSE(v.busy);
            EXPECT_EQ(v.mainButton, "Next");
            continue;
        }
        EXPECT_EQ(s.changes, changes + 1);
        EXPECT_EQ(v.stage, SetupStage::Class);
        EXPECT_FALSE(v.busy);
        EXPECT_EQ(v.grades, (std::vector<std::string>{"2", "10"}));
        // What the screen showed is let go on the worker when it is shown again.
        s.flow.restart();
        EXPECT_EQ(worker.held.size(), 1u);
        worker.runAll();
    }
}

}  // namespace
}  // namespace quorvel
