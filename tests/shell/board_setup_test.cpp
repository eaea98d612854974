// The board setup offscreen: when it fills the window, its stages as widgets, its layout, and what it hands the document.
#include "QtWait.h"
#include "ServiceFakes.h"
#include "ShellParts.h"
#include "TestSupport.h"
#include "app/board/BoardView.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "render/ImageCache.h"
#include "app/shell/BoardSetup.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace quorvel {
namespace {

// Works the real main screen as a teacher would, by filling the key field, clicking buttons and
// choosing from combo boxes, while a scripted service answers when the test says so. A click
// travels from the setup's widgets to a recorded request; its answer changes the visible stage
// and, once linked or skipped, the document that the controller holds. Widgets are looked up by
// accessible name or shown text and must be visible, so a lookup also proves what is on screen. A
// request has to be sent before it can be answered.
constexpr const char* twoGrades = R"({"schoolName":"Hill School","classes":[
    {"id":"g10","grade":"Grade 10","section":"Division A","studentCount":20},
    {"id":"g2a","grade":"grade 2","section":"Div. B","studentCount":20},
    {"id":"g2b","grade":"Std. 2","section":"division A","studentCount":25}]})";

/// The main screen on a document as a first start finds it, with a scripted service.
struct Screen : test::ShellParts {
    // Qt gives focus within the active window, so the window is shown and activated here; without
    // that, focusWidget() would be null and the focus check would fail. The document comes last,
    // as a loaded one would on start.
    explicit Screen(QSize size = {1920, 1080}, DocumentPtr doc = defaultDocument()) {
        screen.resize(size);
        screen.show();
        QApplication::setActiveWindow(&screen);
        documents.setLoadedDocument(std::move(doc));
    }

    // Searches the whole screen, board included, and returns the last visible match, or null if
    // there is none. Tests use the null to show that a widget is hidden.
    template <typename T>
    T* named(const QString& name) {
        T* found = nullptr;
        for (T* w : screen.findChildren<T*>())
            if (w->accessibleName() == name && w->isVisibleTo(&screen)) found = w;
        return found;
    }
    // Searches inside the setup alone, by the text shown at this moment: after a click on "Next"
    // the main button is found as "Checking…" and no longer as "Next". Null if nothing visible
    // matches.
    QAbstractButton* button(const QString& text) {
        for (auto* b : setup().findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisibleTo(&screen)) return b;
        return nullptr;
    }
    QLineEdit* key() { return named<QLineEdit>("Board key"); }
    QComboBox* choice(const QString& name) { return named<QComboBox>(name); }
    /// The shown labels of the setup, top to bottom.
    QStringList labels() {
        std::vector<QLabel*> shown;
        for (auto* l : setup().findChildren<QLabel*>())
            if (l->isVisibleTo(&screen)) shown.push_back(l);
        // Sorted by screen position because findChildren follows the object tree, which need not
        // match the layout. Labels at the same height come in no fixed order.
        std::sort(shown.begin(), shown.end(), [](QLabel* a, QLabel* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
        QStringList out;
        for (auto* l : shown) out << l->text();
        return out;
    }
    void typeKey(const QString& text) {
        QLineEdit* field = key();
        // A failed ASSERT leaves this helper but not the test that called it, so the caller runs
        // on after the failure is recorded.
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // insert() replaces the selection; without selecting all, a second call would add to the
        // earlier key.
        field->selectAll();
        field->insert(text);
    }
    void choose(const QString& name, const QString& item) {
        QComboBox* box = choice(name);
        ASSERT_NE(box, nullptr);
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated for a user's choice and not for setCurrentIndex(), so it is sent by
        // hand to make this count as a choice by the teacher.
        emit box->activated(index);
    }
    /// Goes from the key stage to the class stage with `body` as the board information.
    void reachClassStage(const char* body = twoGrades) {
        // The setup must be at its key stage. The key comes before the click, since clicking a
        // disabled button does nothing and no request would wait for the answer.
        typeKey("K-1");
        button("Next")->click();
        transport.answer(HttpAnswer{200, body});
    }
    BoardSetup& setup() { return *screen.setup(); }
    const BoardDocument& doc() { return *documents.document(); }

    // Declared last and built after the base class, so the services it is given already exist, and
    // it is destroyed before them.
    MainScreen screen{services()};
};

// When the setup fills the window: a list of events against the screen that must show after each.
TEST(BoardSetupScreen, FillsTheWindowWhileTheBoardHasNeitherLinkNorSkip) {
    struct Step {
        const char* name;
        std::function<void(Screen&)> act;
        bool settingUp;
    };
    // The steps share one screen and build on each other, so their order is part of the test:
    // "skipped again" finds its button because the step before it reopened the setup.
    const Step steps[] = {
        {"a first start", [](Screen&) {}, true},
        {"Skip for now", [](Screen& s) { s.button("Skip for now")->click(); }, false},
        {"Set up board in the dock", [](Screen& s) { s.named<QAbstractButton>("Set up board")->click(); }, true},
        {"skipped again", [](Screen& s) { s.button("Skip for now")->click(); }, false},
        {"linked",
         [](Screen& s) {
             // Links through the controller rather than the form, so the screen has to follow the
             // document and not just its own setup.
             BoardLink link;
             link.key = "K";
             link.classId = Json(1);
             s.documents.linkBoard(link);
         },
         false},
        {"the service rejected the key", [](Screen& s) { s.documents.unlinkBoard(); }, true},
    };
    Screen s;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(s);
        EXPECT_EQ(s.screen.isSettingUp(), step.settingUp);
        EXPECT_EQ(s.setup().isVisible(), step.settingUp);
        EXPECT_EQ(s.screen.board()->isVisible(), !step.settingUp);
        // The pen button represents the board's tools, which must go away with the board instead
        // of staying reachable behind the setup.
        EXPECT_EQ(s.named<QAbstractButton>("Pen (P)") != nullptr, !step.settingUp);
        if (step.settingUp) {
            EXPECT_EQ(s.setup().geometry(), s.screen.rect());
            // value(0) gives an empty string when no label is shown, so the check fails cleanly
            // instead of reading past the list.
            EXPECT_EQ(s.labels().value(0), "Set up this board");
            // Each showing starts at the key stage, empty, the key field focused.
            ASSERT_NE(s.key(), nullptr);
            EXPECT_EQ(s.key()->text(), "");
            EXPECT_EQ(QApplication::focusWidget(), s.key());
        }
    }
    // Two steps skipped the setup, yet the flag is false by the end; the old skip does not keep
    // the setup away once the link is gone.
    EXPECT_EQ(s.doc().setupSkipped, false);
    EXPECT_FALSE(s.doc().board);
}

TEST(BoardSetupScreen, AKeyWithSpacesTheClassChosenAndTheBoardIsLinked) {
    Screen s;
    ASSERT_NE(s.button("Next"), nullptr);
    EXPECT_FALSE(s.button("Next")->isEnabled());
    s.typeKey("     ");
    EXPECT_FALSE(s.button("Next")->isEnabled());
    s.typeKey("  K-77  ");
    ASSERT_TRUE(s.button("Next")->isEnabled());
    s.button("Next")->click();
    ASSERT_NE(s.button("Checking…"), nullptr);
    EXPECT_FALSE(s.button("Checking…")->isEnabled());
    ASSERT_EQ(s.transport.requests.size(), 1u);
    EXPECT_EQ(s.transport.requests[0].key, "K-77");
    s.transport.answer(HttpAnswer{200, twoGrades});

    EXPECT_EQ(s.labels(), (QStringList{"Set up this board", "Hill School. Which class is in this room?", "Standard", "Division"}));
    EXPECT_EQ(s.key(), nullptr);
    QComboBox* grade = s.choice("Standard");
    QComboBox* section = s.choice("Division");
    ASSERT_TRUE(grade && section);
    QStringList grades;
    for (int i = 0; i < grade->count(); ++i) grades << grade->itemText(i);
    EXPECT_EQ(grades, (QStringList{"Choose", "2", "10"}));
    // A screen reader hears each field by its label's name, and the entry as its value.
    for (auto [box, name] : {std::pair{grade, "Standard"}, std::pair{section, "Division"}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), name);
        EXPECT_EQ(a->text(QAccessible::Value), "Choose");
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
    }
    EXPECT_FALSE(section->isEnabled());
    EXPECT_FALSE(s.button("Finish")->isEnabled());

    s.choose("Standard", "2");
    EXPECT_TRUE(section->isEnabled());
    s.choose("Division", "A");
    EXPECT_TRUE(s.button("Finish")->isEnabled());
    s.choose("Standard", "10");  // another grade: the division is asked again
    EXPECT_EQ(section->currentText(), "Choose");
    EXPECT_FALSE(s.button("Finish")->isEnabled());
    s.choose("Standard", "2");
    s.choose("Division", "A");
    s.button("Finish")->click();
    EXPECT_FALSE(s.button("Saving…")->isEnabled());
    ASSERT_EQ(s.transport.requests.size(), 2u);
    EXPECT_EQ(s.transport.requests[1].body, R"({"classId":"g2b"})");
    s.transport.answer(HttpAnswer{200, ""});

    ASSERT_TRUE(s.doc().board);
    EXPECT_EQ(s.doc().board->key, "K-77");
    EXPECT_EQ(s.doc().board->classId, Json("g2b"));
    EXPECT_EQ(s.doc().board->label, "Standard 2 A");
    EXPECT_EQ(s.doc().board->schoolName, "Hill School");
    EXPECT_FALSE(s.screen.isSettingUp());
    EXPECT_TRUE(s.screen.board()->isVisible());
    // The teacher's link is the one moment the keyring may ask for its password.
    EXPECT_EQ(std::ranges::count(s.bridge.calls, std::string("keyring_ask"), &test::ScriptedBridge::Call::name), 1);
}

TEST(BoardSetupScreen, FailuresShowUnderTheFormInTheDangerColour) {
    struct Row {
        const char* name;
        HttpResult answer;
        bool atLink;  ///< the link request fails, not the board request
        QString message;
    };
    // The 503 row carries its own error text, "maintenance", but the teacher sees the general
    // message about the connection.
    const Row rows[] = {
        {"key rejected", HttpAnswer{401, ""}, false, "That key isn't valid. Check it and try again."},
        {"no connection", std::unexpected(std::string("Host not found")), false, "Couldn't reach Velko. Check this board's internet and try again."},
        {"link fails", HttpAnswer{503, R"({"error":"maintenance"})"}, true, "Couldn't reach Velko. Check this board's internet and try again."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s;
        // Both branches end with exactly one request waiting for the row's answer: in the first,
        // the board request has already been answered and the link request is out.
        if (row.atLink) {
            s.reachClassStage();
            s.choose("Standard", "10");
            s.choose("Division", "A");
            s.button("Finish")->click();
        } else {
            s.typeKey("K-1");
            s.button("Next")->click();
        }
        s.transport.answer(row.answer);
        const QStringList labels = s.labels();
        ASSERT_FALSE(labels.isEmpty());
        // "Skip for now" is a button and so not in this list, which makes the message the lowest
        // label even though the button lies below it.
        EXPECT_EQ(labels.back(), row.message);
        QLabel* error = nullptr;
        for (auto* l : s.setup().findChildren<QLabel*>())
            if (l->text() == row.message) error = l;
        ASSERT_NE(error, nullptr);
        // Read from the palette role that a QLabel uses for its text.
        EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor("#e5484d"));
        EXPECT_EQ(error->font().weight(), QFont::DemiBold);
        // Under the form: below the main button, above "Skip for now".
        QAbstractButton* main = s.button(row.atLink ? "Finish" : "Next");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isEnabled());
        // Mapped to the setup first, because positions relative to different parents cannot be
        // compared; y grows downwards.
        EXPECT_GT(error->mapTo(&s.setup(), QPoint()).y(), main->mapTo(&s.setup(), QPoint()).y());
        EXPECT_LT(error->mapTo(&s.setup(), QPoint()).y(), s.button("Skip for now")->mapTo(&s.setup(), QPoint()).y());
        if (row.atLink) {
            EXPECT_EQ(s.choice("Standard")->currentText(), "10");
            EXPECT_EQ(s.choice("Division")->currentText(), "A");
        }
        main->click();  // the next attempt clears it
        // The new request has no answer yet, so the click alone has removed the message.
        EXPECT_FALSE(s.labels().contains(row.message));
    }
}

TEST(BoardSetupScreen, ASchoolWithoutClassesOffersOnlySkip) {
    Screen s;
    s.reachClassStage(R"({"schoolName":"Hill School","classes":[]})");
    EXPECT_EQ(s.labels(), (QStringList{"Set up this board", "Hill School has no classes yet. Add one first, then come back."}));
    QStringList buttons;
    for (auto* b : s.setup().findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&s.screen)) buttons << b->text();
    // All visible buttons are collected, so a main button left on screen with an empty text would
    // show up here as an extra "".
    EXPECT_EQ(buttons, QStringList{"Skip for now"});
    EXPECT_EQ(s.choice("Standard"), nullptr);
    EXPECT_EQ(s.key(), nullptr);
    s.button("Skip for now")->click();
    EXPECT_EQ(s.doc().setupSkipped, true);
    EXPECT_FALSE(s.doc().board);
}

TEST(BoardSetupScreen, TheKeyFieldNeverShowsOrPredictsTheKey) {
    Screen s;
    QLineEdit* field = s.key();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "XXXX-XXXX-XXXX-XXXX");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    const Qt::InputMethodHints hints = field->inputMethodHints();
    for (Qt::InputMethodHint hint : {Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase, Qt::ImhSensitiveData}) EXPECT_TRUE(hints & hint);
    // Letters typed there change no tool; the board's keys sleep while the setup shows.
    const Tool tool = s.screen.uiState().tool;
    for (int key : {Qt::Key_E, Qt::Key_H}) {
        // Qt's codes for letter keys equal their capital ASCII letters, so Key_E becomes "E" and
        // then "e". The text matters because a line edit inserts an event's text, not its key
        // code.
        QKeyEvent press(QEvent::KeyPress, key, {}, QString(QChar(key)).toLower());
        QApplication::sendEvent(field, &press);
    }
    EXPECT_EQ(field->text(), "eh");
    // A button has no use for a letter, so Qt passes the event on to its parents, where it could
    // reach the board's tool keys.
    s.button("Skip for now")->setFocus();
    QKeyEvent e(QEvent::KeyPress, Qt::Key_E, {}, "e");
    QApplication::sendEvent(s.button("Skip for now"), &e);
    EXPECT_EQ(s.screen.uiState().tool, tool);
    // Enter in the key field is Next.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, {});
    QApplication::sendEvent(field, &enter);
    ASSERT_EQ(s.transport.requests.size(), 1u);
    // Shows that letters arriving as key events reach the request, not just the text put in by
    // typeKey().
    EXPECT_EQ(s.transport.requests[0].key, "eh");
}

// The card: min(520, width − 32) wide, centred, 32 px inset, 14 px between rows, 60 px fields and
// button; scrolled when it does not fit.
TEST(BoardSetupScreen, TheCardIsLaidOutAndScrollsWhenItDoesNotFit) {
    struct Row {
        const char* name;
        QSize window;
        bool classStage;
        bool scrolls;
    };
    const Row rows[] = {
        {"a classroom display", {1920, 1080}, false, false},
        {"a narrow window", {420, 900}, false, false},
        {"the class stage, low", {1280, 420}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s(row.window);
        if (row.classStage) s.reachClassStage();
        QApplication::processEvents();  // the scroll bar comes with the next layout pass
        QScrollArea* scroll = s.setup().scrollArea();
        // Measured on the viewport, not the window, because a visible scroll bar takes some of the
        // width.
        const int room = scroll->viewport()->width();
        const QRect card = s.setup().cardGeometry();
        // A room of 1920 gives min(520, 1888) = 520; a room of 420 gives min(520, 388) = 388.
        EXPECT_EQ(card.width(), std::min(520, room - 32));
        // One pixel of tolerance, because QRect counts its last pixel as inside: a card from 700
        // to 1219 has its centre at 959, while half of 1920 is 960.
        EXPECT_NEAR(card.center().x(), room / 2, 1);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), row.scrolls);
        if (!row.scrolls) {
            EXPECT_NEAR(card.center().y(), row.window.height() / 2, 1);
        } else {
            EXPECT_EQ(card.top(), 16);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // The card is asked for again because scrolling moved it. bottom() is the last pixel
            // inside, so adding 1 gives the edge: 420 − 16 = 404, the same margin as at the top.
            EXPECT_EQ(s.setup().cardGeometry().bottom() + 1, row.window.height() - 16);
        }
        // The key's line edit sits inside a box that forms the 60 px field, so its parent is
        // measured; a combo box is the whole field itself.
        QWidget* field = row.classStage ? static_cast<QWidget*>(s.choice("Standard")) : s.key()->parentWidget();
        QAbstractButton* main = s.button(row.classStage ? "Finish" : "Next");
        ASSERT_TRUE(field && main);
        const QRect f(field->mapTo(&s.setup(), QPoint()), field->size());
        const QRect m(main->mapTo(&s.setup(), QPoint()), main->size());
        EXPECT_EQ(f.height(), 60);
        EXPECT_EQ(m.height(), 60);
        EXPECT_EQ(f.left() - s.setup().cardGeometry().left(), 32);
        // The 32 px inset counts on both sides: a card of 520 leaves 456, one of 388 leaves 324.
        EXPECT_EQ(f.width(), card.width() - 64);
        EXPECT_EQ(m.width(), card.width() - 64);
        if (!row.classStage) {
            // With a top of 100 and a height of 60, bottom() is 159, so a button at 174 leaves 174
            // − 159 − 1 = 14 free rows. At the class stage the division field lies between the
            // two, so the gap is not measured there.
            EXPECT_EQ(m.top() - f.bottom() - 1, 14);
        }
    }
}

TEST(BoardSetupScreen, IsAlwaysLightWhateverTheBoardsTheme) {
    // The default document is copied so that the theme is set on this test's own object before the
    // screen receives it.
    auto chalk = std::make_shared<BoardDocument>(*defaultDocument());
    chalk->theme = Theme::chalk;
    Screen s({1280, 800}, chalk);
    const QImage shot = s.screen.grab().toImage();
    // Close to the window's corner and well outside the centred card, so this is the setup's
    // background. Image pixels match widget positions at a device pixel ratio of 1.
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor("#fbfbf9"));
    const QRect card = s.setup().cardGeometry();
    // 12 px in from the left lies within the 32 px inset, so no field or text is hit, and half the
    // height keeps clear of the corners.
    EXPECT_EQ(QColor(shot.pixel(card.left() + 12, card.center().y())), QColor("#ffffff"));
}

}  // namespace
}  // namespace quorvel
