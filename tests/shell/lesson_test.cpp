// "Save lesson" and a lesson file inserted, on the main screen with a scripted host; the drives its dialog offers.
#include "MainScreenShell.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "app/shell/FileDialogs.h"
#include "core/model/LessonFile.h"
#include "platform/files/LessonFiles.h"
#include "platform/media/LessonImport.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include <set>

namespace quorvel::test {
namespace {

DocumentPtr linkedLesson() {
    auto doc = std::make_shared<BoardDocument>(*documentOf({2, 0, 3}, 1));
    doc->board = BoardLink{.key = "SECRET-KEY-1", .classId = Json(70), .label = "Standard 5 B", .schoolName = "Hill School", .extra = {}};
    return doc;
}

TEST(SaveLesson, TheDialogOpensOnDocumentsAndTheHostGetsTheNotesWithoutTheLink) {
    TempDir dir;
    Shell s(linkedLesson());
    s.bridge.respond = [](std::string_view, const Json& args) -> CommandResult { return *args.find("path"); };
    s.press("Save lesson");
    QFileDialog* dialog = s.screen.lessonDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(documents).exists() ? documents : QDir::homePath());
    if (QDir(documents).exists()) {
        EXPECT_TRUE(dialog->sidebarUrls().contains(QUrl::fromLocalFile(documents)));
    }
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(".quorvel")) << dialog->selectedFiles().value(0).toStdString();

    const std::string chosen = (dir.path() / "fractions").string();
    dialog->selectFile(QString::fromStdString(chosen));
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
    ASSERT_FALSE(s.bridge.calls.empty());
    const auto& call = s.bridge.calls.back();
    ASSERT_EQ(call.name, "save_lesson");
    EXPECT_EQ(call.args.find("path")->asString(), chosen + ".quorvel");
    const std::string& text = call.args.find("data")->asString();
    EXPECT_EQ(text.find("SECRET-KEY-1"), std::string::npos);
    const std::optional<PageList> notes = readLesson(text);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 3u);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ((*notes)[n]->items->size(), s.doc().pages[n]->items->size());
    s.bridge.deliver();
    EXPECT_EQ(s.screen.toastText(), "Saved to " + chosen + ".quorvel");
}

TEST(SaveLesson, AFailedWriteIsToldNotTakenForSuccess) {
    Shell s(documentOf({1}));
    s.bridge.respond = [](std::string_view name, const Json&) -> CommandResult {
        if (name == "save_lesson") return unexpected(std::string("could not write /media/stick/a.quorvel.tmp: No space left on device"));
        return Json();
    };
    s.press("Save lesson");
    ASSERT_NE(s.screen.lessonDialog(), nullptr);
    s.screen.lessonDialog()->selectFile("/media/stick/a.quorvel");
    static_cast<QDialog*>(s.screen.lessonDialog())->accept();
    s.bridge.deliver();
    EXPECT_EQ(s.screen.toastText(), "Couldn't save the lesson: could not write /media/stick/a.quorvel.tmp: No space left on device");
}

TEST(InsertLesson, ItsNotesComeAfterTheCurrentOneWithNewIdsAsOneChange) {
    TempDir dir;
    const DocumentPtr lesson = linkedLesson();
    const std::string path = (dir.path() / "Fractions.quorvel").string();
    ASSERT_TRUE(saveLessonFile(path, writeLesson(*lesson)));

    Shell s(documentOf({1, 1}, 0));
    const std::string before0 = s.doc().pages[0]->id, before1 = s.doc().pages[1]->id;
    int changes = 0;
    const size_t listener = s.documents.addListener([&](const DocumentPtr&) { ++changes; });
    s.screen.importFiles({QString::fromStdString(path)});
    s.documents.removeListener(listener);
    EXPECT_EQ(changes, 1);
    const BoardDocument& doc = s.doc();
    ASSERT_EQ(doc.pages.size(), 5u);
    EXPECT_EQ(doc.pages[0]->id, before0);
    EXPECT_EQ(doc.pages[4]->id, before1);
    EXPECT_EQ(doc.current, 1);
    EXPECT_FALSE(doc.board);
    std::set<std::string> ids;
    for (size_t n = 0; n < 3; ++n) {
        const Page& added = *doc.pages[1 + n];
        const Page& from = *lesson->pages[n];
        EXPECT_NE(added.id, from.id);
        EXPECT_TRUE(ids.insert(added.id).second);
        ASSERT_EQ(added.items->size(), from.items->size());
        for (size_t i = 0; i < from.items->size(); ++i) {
            EXPECT_NE((*added.items)[i]->id, (*from.items)[i]->id);
            EXPECT_EQ((*added.items)[i]->points, (*from.items)[i]->points);
        }
    }
    EXPECT_EQ(s.screen.toastText(), "Added 3 notes from Fractions.quorvel");

    // The same file again: new ids once more.
    s.screen.importFiles({QString::fromStdString(path)});
    ASSERT_EQ(s.doc().pages.size(), 8u);
    for (size_t n = 0; n < 3; ++n) EXPECT_FALSE(ids.contains(s.doc().pages[2 + n]->id));
}

TEST(InsertLesson, ADamagedFileIsRefusedByNameAndChangesNothing) {
    TempDir dir;
    const std::string good = writeLesson(*linkedLesson());
    const std::string unreadable = "data:image/png;base64," + pngBytes(Qt::red).left(20).toBase64().toStdString();
    auto withPicture = [&](const std::string& src) {
        auto doc = std::make_shared<BoardDocument>(*documentOf({1}));
        auto page = std::make_shared<Page>(*doc->pages[0]);
        page->items = std::make_shared<const ItemList>(ItemList{imageItem(0, 0, 40, 40, src)});
        doc->pages[0] = page;
        return writeLesson(*doc);
    };
    const std::pair<const char*, std::string> rows[] = {
        {"cut off", good.substr(0, good.size() * 2 / 3)},
        {"no notes", R"({"version":1,"pages":[]})"},
        {"a picture file", pngBytes(Qt::red).toStdString()},
        {"a picture cut off inside it", withPicture(unreadable)},
        {"a picture named by a file path", withPicture("file:///etc/passwd")},
        {"a picture that is text", withPicture("data:text/plain;base64,aGVsbG8=")},
    };
    Shell s(documentOf({1, 1}, 0));
    for (const auto& [what, text] : rows) {
        SCOPED_TRACE(what);
        const std::string path = (dir.path() / "lesson 5.quorvel").string();
        writeText(path, text);
        const DocumentPtr before = s.documents.document();
        s.screen.importFiles({QString::fromStdString(path)});
        EXPECT_EQ(s.documents.document(), before);
        EXPECT_EQ(s.screen.toastText(), "lesson 5.quorvel is not a Quorvel lesson");
    }
}

TEST(InsertLesson, PicturesInsideAreCheckedAsInsertedPicturesAre) {
    const std::string png = pngAddress(QColor("#2563eb"), {30, 20});
    const std::string svg = "data:image/svg+xml;base64," +
                            QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='8'><rect width='16' height='8' fill='red'/></svg>")
                                .toBase64()
                                .toStdString();
    auto doc = std::make_shared<BoardDocument>(*documentOf({0}));
    auto page = std::make_shared<Page>(*doc->pages[0]);
    page->items = std::make_shared<const ItemList>(ItemList{imageItem(0, 0, 30, 20, png), imageItem(50, 0, 16, 8, svg)});
    doc->pages[0] = page;
    const auto notes = lessonFromText(writeLesson(*doc), "pictures.quorvel");
#ifdef QUORVEL_NO_SVG
    GTEST_SKIP() << "no SVG reader";
#endif
    ASSERT_TRUE(notes) << notes.error();
    const ItemList& items = *(*notes)[0]->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*items[0]->src, png);  // a PNG the import would keep keeps its bytes
    EXPECT_TRUE(items[1]->src->starts_with("data:image/png;base64,")) << items[1]->src->substr(0, 40);  // an SVG is drawn once, as a PNG
    EXPECT_EQ(items[1]->w, 16);
}

TEST(SaveLesson, TheDialogOffersRemovableDrivesOnly) {
    const std::vector<MountedVolume> volumes = {
        {"/", true, false},
        {"/home", true, false},
        {"/media", true, false},
        {"/media/teacher/STICK", true, false},
        {"/media/teacher/CDROM", true, true},
        {"/run/media/teacher/CARD", true, false},
        {"/run/media/", true, false},
        {"/media/teacher/GONE", false, false},
        {"/mnt/backup", true, false},
        {"/media/teacher/STICK", true, false},
    };
    EXPECT_EQ(removableDriveRoots(volumes, true), (std::vector<std::string>{"/media/teacher/STICK", "/run/media/teacher/CARD"}));
    EXPECT_EQ(removableDriveRoots(volumes, false),
              (std::vector<std::string>{"/media/teacher/CDROM", "/media/teacher/STICK", "/run/media/teacher/CARD"}));
}

TEST(SaveLesson, TheHostWritesOnlyALessonWhereItWasTold) {
    TempDir dir;
    const std::string target = (dir.path() / "week 3.quorvel").string();
    ASSERT_TRUE(saveLessonFile(target, "{\"a\":1}"));
    std::filesystem::permissions(target, std::filesystem::perms(0600));
    auto again = saveLessonFile(target, "{\"a\":2}");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->asString(), target);
    EXPECT_EQ(readText(target), "{\"a\":2}");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
    EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    std::filesystem::create_directory(dir.path() / "folder.quorvel");
    const std::string refused[] = {"week 3.quorvel", (dir.path() / "notes.json").string(), (dir.path() / "missing" / "a.quorvel").string(),
                                   (dir.path() / "folder.quorvel").string(), (dir.path() / ".quorvel").string()};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(saveLessonFile(path, "{}"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "notes.json"));
}

}  // namespace
}  // namespace quorvel::test
