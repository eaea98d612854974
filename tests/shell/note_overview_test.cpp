// The overview of all notes, offscreen: its grid and thumbnails, a tap, a move by drag, Duplicate, Delete and closing.
#include "MainScreenShell.h"
#include "QtWait.h"
#include "app/shell/NoteOverview.h"
#include "app/shell/Panel.h"
#include "render/NoteThumbnails.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

namespace quorvel {
namespace {

using test::documentOf;
using test::Shell;

void mouse(QWidget* to, QEvent::Type type, QPoint global) {
    const QPointF local = to->mapFromGlobal(QPointF(global));
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, QPointF(global), Qt::LeftButton, held, {});
    QApplication::sendEvent(to, &event);
}

QPoint middleOf(const NoteTile* tile) { return tile->mapToGlobal(tile->thumbnailRect().center()); }

struct OverviewFixture : ::testing::Test {
    Shell s{documentOf({1, 2, 0, 3}, 1)};

    NoteOverview& open() {
        s.press(QString("Note %1 of %2").arg(s.doc().current + 1).arg(s.doc().pages.size()));
        EXPECT_TRUE(s.screen.overviewOpen());
        return *s.screen.overview();
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& p : s.doc().pages) out.push_back(p->id);
        return out;
    }
};

TEST_F(OverviewFixture, ThePagerOpensAGridOfEveryNoteInOrderWithTheCurrentOneHighlighted) {
    NoteOverview& overview = open();
    EXPECT_EQ(overview.accessibleName(), "All notes");
    EXPECT_EQ(overview.geometry(), s.screen.rect()) << "it fills the window";
    const auto& tiles = overview.tiles();
    ASSERT_EQ(tiles.size(), 4u);
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->accessibleName(), QString("Note %1").arg(i + 1));
        EXPECT_EQ(tiles[i]->note(), s.doc().pages[i]);
        EXPECT_EQ(tiles[i]->isCurrent(), i == 1);
        EXPECT_TRUE(tiles[i]->isVisibleTo(&s.screen));
    }
    // In reading order: left to right, then the next row.
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_LT(tiles[0]->x(), tiles[1]->x());
    for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = i + 1; j < tiles.size(); ++j) EXPECT_FALSE(tiles[i]->geometry().intersects(tiles[j]->geometry()));

    // Every thumbnail arrives from the workers, and one of ink differs from a blank note's.
    ASSERT_TRUE(test::waitUntil([&] { return overview.thumbnails().painting() == 0; }));
    NoteThumbnails& thumbnails = overview.thumbnails();
    const QSize pixels = overview.grid().thumbnailPixels();
    const QImage* inked = thumbnails.thumbnail(s.doc().pages[3], s.doc().theme, pixels);
    const QImage* blank = thumbnails.thumbnail(s.doc().pages[2], s.doc().theme, pixels);
    ASSERT_TRUE(inked && blank);
    EXPECT_EQ(inked->size(), pixels);
    EXPECT_NE(*inked, *blank);
    ASSERT_TRUE(test::waitUntil([&] {
        return std::all_of(tiles.begin(), tiles.end(), [](const NoteTile* t) { return t->showsThumbnail(); });
    }));

    // Kept by the note's value: the same value answers the same picture; an edited note is painted afresh.
    const qint64 before = inked->cacheKey();
    EXPECT_EQ(thumbnails.thumbnail(s.doc().pages[3], s.doc().theme, pixels)->cacheKey(), before);
    s.documents.goToNote(3);
    s.documents.clearNote();
    EXPECT_EQ(thumbnails.thumbnail(s.doc().pages[3], s.doc().theme, pixels), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return overview.thumbnails().painting() == 0; }));
    EXPECT_EQ(*thumbnails.thumbnail(s.doc().pages[3], s.doc().theme, pixels), *blank);
    EXPECT_TRUE(tiles[3]->isCurrent());
}

TEST_F(OverviewFixture, ATapGoesToTheNoteAndCloses) {
    NoteOverview& overview = open();
    NoteTile* third = overview.tiles()[2];
    mouse(third, QEvent::MouseButtonPress, middleOf(third));
    mouse(third, QEvent::MouseButtonRelease, middleOf(third));
    EXPECT_EQ(s.doc().current, 2);
    EXPECT_FALSE(s.screen.overviewOpen());
    EXPECT_EQ(s.control("Note 3 of 4")->accessibleName(), "Note 3 of 4");
}

TEST_F(OverviewFixture, ADragMovesTheNoteInOneChangeAndItKeepsItsHistory) {
    s.documents.goToNote(0);
    s.documents.clearNote();  // an undo step on the first note
    const std::vector<std::string> before = ids();
    NoteOverview& overview = open();
    int changes = 0;
    (void)s.documents.addListener([&](const DocumentPtr&) { ++changes; });
    NoteTile* first = overview.tiles()[0];
    const QPoint from = middleOf(first);
    const QPoint to = middleOf(overview.tiles()[2]);
    const QPoint firstSlot = first->pos();
    mouse(first, QEvent::MouseButtonPress, from);
    for (int step = 1; step <= 8; ++step) mouse(first, QEvent::MouseMove, from + (to - from) * step / 8);
    EXPECT_EQ(changes, 0) << "nothing changes while the note is held";
    EXPECT_EQ(overview.tiles()[1]->pos(), firstSlot) << "the others make room where the held note would go";
    EXPECT_EQ(overview.grid().slotAt(to), 2);
    mouse(first, QEvent::MouseButtonRelease, to);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{before[1], before[2], before[0], before[3]}));
    EXPECT_EQ(s.doc().current, 2) << "the note on show goes where it was put";
    EXPECT_TRUE(s.screen.overviewOpen()) << "a move is not a tap";
    ASSERT_NE(s.documents.history(before[0]), nullptr);
    EXPECT_EQ(s.documents.history(before[0])->undo.size(), 1u);
    EXPECT_EQ(overview.tiles()[2]->accessibleName(), "Note 3");
    EXPECT_EQ(overview.tiles()[2]->note()->id, before[0]);
}

TEST_F(OverviewFixture, ALongPressPicksTheNoteUpWithoutMoving) {
    NoteOverview& overview = open();
    const std::vector<std::string> before = ids();
    NoteTile* last = overview.tiles()[3];
    mouse(last, QEvent::MouseButtonPress, middleOf(last));
    ASSERT_TRUE(test::waitUntil([&] { return overview.grid().held() == last; }, 3000)) << "held still, it is picked up";
    mouse(last, QEvent::MouseButtonRelease, middleOf(overview.tiles()[0]));
    EXPECT_EQ(ids(), (std::vector<std::string>{before[3], before[0], before[1], before[2]}));
    EXPECT_EQ(s.doc().current, 2) << "the note on show stays on show";
    EXPECT_TRUE(s.screen.overviewOpen());
    EXPECT_EQ(overview.grid().held(), nullptr);
}

TEST_F(OverviewFixture, DuplicatePutsACopyRightAfterTheNote) {
    open();
    const std::vector<std::string> before = ids();
    s.press("Duplicate note 2");
    ASSERT_EQ(s.doc().pages.size(), 5u);
    const Page& original = *s.doc().pages[1];
    const Page& copy = *s.doc().pages[2];
    EXPECT_EQ(original.id, before[1]);
    EXPECT_EQ(copy.items->size(), original.items->size());
    EXPECT_NE(copy.id, original.id);
    EXPECT_NE((*copy.items)[0]->id, (*original.items)[0]->id);
    EXPECT_EQ(s.doc().current, 1);
    EXPECT_EQ(s.screen.overview()->tiles().size(), 5u);
    EXPECT_TRUE(s.shown("Note 5"));
}

TEST_F(OverviewFixture, DeleteAsksFirstAndThenDeletesThatNote) {
    NoteOverview& overview = open();
    const std::vector<std::string> before = ids();
    s.press("Delete note 3");
    ASSERT_NE(overview.confirmation(), nullptr);
    const auto labels = overview.confirmation()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Delete note 3?"; }));
    EXPECT_EQ(s.doc().pages.size(), 4u) << "nothing is deleted before the teacher confirms";
    s.press("Cancel");
    EXPECT_EQ(overview.confirmation(), nullptr);
    s.press("Delete note 3");
    s.press("Delete");
    EXPECT_EQ(ids(), (std::vector<std::string>{before[0], before[1], before[3]}));
    EXPECT_EQ(s.doc().current, 1);
    EXPECT_EQ(s.screen.toastText(), "Note 3 deleted");
    EXPECT_EQ(overview.tiles().size(), 3u);
    EXPECT_TRUE(s.screen.overviewOpen());
}

TEST_F(OverviewFixture, EscapeOrCloseClosesItAndTheBoardsKeysWaitMeanwhile) {
    NoteOverview& overview = open();
    s.key(Qt::Key_E, {}, &overview, "e");
    EXPECT_EQ(s.ui().tool.kind, ToolKind::pen) << "a tool key does nothing over the overview";
    s.key(Qt::Key_Escape, {}, &overview);
    EXPECT_FALSE(s.screen.overviewOpen());
    open();
    s.press("Close");
    EXPECT_FALSE(s.screen.overviewOpen());
    EXPECT_EQ(s.doc().current, 1);
}

}  // namespace
}  // namespace quorvel
