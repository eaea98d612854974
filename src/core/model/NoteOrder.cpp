// Note operations on the whole lesson.
#include "core/model/NoteOrder.h"

#include "core/model/InkLog.h"

#include <algorithm>

namespace quorvel {
namespace {

bool isNote(const BoardDocument& doc, int index) { return index >= 0 && static_cast<size_t>(index) < doc.pages.size(); }

int lastNote(const BoardDocument& doc) { return static_cast<int>(doc.pages.size()) - 1; }

}  // namespace

DocumentPtr withNoteMoved(const DocumentPtr& document, int from, int to) {
    if (!document || document->pages.empty()) return document;
    from = std::clamp(from, 0, lastNote(*document));
    to = std::clamp(to, 0, lastNote(*document));
    if (from == to) return document;
    auto doc = std::make_shared<BoardDocument>(*document);
    auto& pages = doc->pages;
    const auto first = pages.begin();
    if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
    else std::rotate(first + to, first + from, first + from + 1);
    const int shown = document->current;
    if (shown == from) doc->current = to;
    else if (from < shown && shown <= to) doc->current = shown - 1;
    else if (to <= shown && shown < from) doc->current = shown + 1;
    return doc;
}

PagePtr duplicatedNote(const Page& note, bool linked, double nowMs, const IdSource& ids) {
    auto copy = std::make_shared<Page>(note);
    copy->id = ids();
    copy->raw.reset();
    auto items = std::make_shared<ItemList>();
    items->reserve(note.items->size());
    for (const ItemPtr& item : *note.items) {
        if (item->raw) {
            items->push_back(item);
            continue;
        }
        auto renewed = std::make_shared<Item>(*item);
        renewed->id = ids();
        items->push_back(std::move(renewed));
    }
    copy->log.reset();
    if (linked) {
        InkLog log = logUpdate(std::nullopt, ItemList{}, *items, nowMs);
        if (!log.empty()) copy->log = std::move(log);
    }
    std::erase_if(copy->extra, [](const auto& entry) { return entry.first == "log" || entry.first == "id"; });
    copy->items = std::move(items);
    return copy;
}

DocumentPtr withNoteDuplicated(const DocumentPtr& document, int index, double nowMs, const IdSource& ids) {
    if (!document || !isNote(*document, index)) return document;
    auto doc = std::make_shared<BoardDocument>(*document);
    const PagePtr& original = document->pages[static_cast<size_t>(index)];
    doc->pages.insert(doc->pages.begin() + index + 1, duplicatedNote(*original, document->board.has_value(), nowMs, ids));
    if (doc->current > index) ++doc->current;
    return doc;
}

DocumentPtr withNoteDeleted(const DocumentPtr& document, int index, double nowMs, const IdSource& ids) {
    if (!document || !isNote(*document, index)) return document;
    const PagePtr& page = document->pages[static_cast<size_t>(index)];
    auto doc = std::make_shared<BoardDocument>(*document);
    if (document->board) {
        InkLog farewell = logUpdate(page->log, *page->items, ItemList{}, nowMs);
        if (!farewell.empty()) {
            auto record = std::make_shared<Page>(*page);
            record->items = std::make_shared<const ItemList>();
            record->log = std::move(farewell);
            PageList deleted = doc->deleted.value_or(PageList{});
            deleted.push_back(std::move(record));
            doc->deleted = std::move(deleted);
            std::erase_if(doc->extra, [](const auto& entry) { return entry.first == "deleted"; });
        }
    }
    doc->pages.erase(doc->pages.begin() + index);
    if (doc->pages.empty()) {
        auto blank = std::make_shared<Page>();
        blank->id = ids();
        blank->background = page->background;
        doc->pages.push_back(std::move(blank));
    }
    if (index < doc->current) --doc->current;
    doc->current = std::min(doc->current, lastNote(*doc));
    return doc;
}

}  // namespace quorvel
