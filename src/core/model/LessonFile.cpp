// Lesson files.
#include "core/model/LessonFile.h"

#include <algorithm>
#include <cctype>

namespace quorvel {
namespace {

bool hasKey(const JsonObject& extra, std::string_view key) {
    return std::any_of(extra.begin(), extra.end(), [&](const auto& entry) { return entry.first == key; });
}

void eraseKey(JsonObject& extra, std::string_view key) {
    std::erase_if(extra, [&](const auto& entry) { return entry.first == key; });
}

/// A note without its log: a log kept aside in a shape this version could not read goes too.
PagePtr withoutLog(const PagePtr& page) {
    if (!page->log && !hasKey(page->extra, "log")) return page;
    auto copy = std::make_shared<Page>(*page);
    copy->log.reset();
    eraseKey(copy->extra, "log");
    return copy;
}

std::optional<PageList> lessonNotes(const DocumentPtr& document) {
    if (!document) return std::nullopt;
    PageList notes;
    notes.reserve(document->pages.size());
    for (const PagePtr& page : document->pages) {
        if (page->raw || hasKey(page->extra, "items")) return std::nullopt;
        notes.push_back(withoutLog(page));
    }
    return notes;
}

}  // namespace

bool isLessonFileName(std::string_view name) {
    if (name.size() <= lessonExtension.size()) return false;
    const std::string_view end = name.substr(name.size() - lessonExtension.size());
    return std::equal(end.begin(), end.end(), lessonExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string writeLesson(const BoardDocument& document) {
    BoardDocument lesson;
    lesson.theme = document.theme;
    lesson.pages.reserve(document.pages.size());
    for (const PagePtr& page : document.pages) {
        if (page->raw) continue;
        PagePtr note = withoutLog(page);
        if (hasKey(note->extra, "items")) {
            // Items in no shape this version reads: the note goes as the board shows it, empty.
            auto copy = std::make_shared<Page>(*note);
            eraseKey(copy->extra, "items");
            note = std::move(copy);
        }
        lesson.pages.push_back(std::move(note));
    }
    if (lesson.pages.empty()) lesson.pages.push_back(newPage(Background::plain));
    return writeDocument(lesson);
}

std::optional<PageList> readLesson(std::string_view text) { return lessonNotes(acceptStoredDocument(text)); }

std::optional<PageList> readPaddedLesson(const std::string& text) { return lessonNotes(acceptStoredPaddedDocument(text)); }

PageList freshNotes(const PageList& notes, const std::function<std::string()>& makeId) {
    PageList out;
    out.reserve(notes.size());
    for (const PagePtr& page : notes) {
        auto note = std::make_shared<Page>(*page);
        note->id = makeId();
        eraseKey(note->extra, "id");
        note->log.reset();
        eraseKey(note->extra, "log");
        auto items = std::make_shared<ItemList>();
        items->reserve(page->items->size());
        for (const ItemPtr& item : *page->items) {
            if (item->raw) {
                items->push_back(item);
                continue;
            }
            auto copy = std::make_shared<Item>(*item);
            copy->id = makeId();
            eraseKey(copy->extra, "id");
            items->push_back(std::move(copy));
        }
        note->items = std::move(items);
        out.push_back(std::move(note));
    }
    return out;
}

}  // namespace quorvel
