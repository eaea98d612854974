// A note's change log.
#include "core/model/InkLog.h"

#include <span>
#include <unordered_set>

namespace quorvel {

InkLog logUpdate(const std::optional<InkLog>& log, const ItemList& before, const ItemList& after, double nowMs) {
    // A commit usually touches a few items near one place: the unchanged head and tail of the
    // lists are the same values in the same places and need no lookup. (An item value is in a
    // list at most once: every value is made by one commit.)
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const auto beforeMiddle = std::span(before).subspan(head, before.size() - head - tail);
    const auto afterMiddle = std::span(after).subspan(head, after.size() - head - tail);

    std::unordered_set<const Item*> was;
    was.reserve(beforeMiddle.size());
    for (const auto& item : beforeMiddle) was.insert(item.get());
    std::unordered_set<const Item*> is;
    is.reserve(afterMiddle.size());
    for (const auto& item : afterMiddle) is.insert(item.get());

    auto event = std::make_shared<InkLogEvent>();
    event->t = nowMs;
    for (const auto& item : afterMiddle)
        if (kindTraits(item->kind).logged && !was.contains(item.get())) event->add.push_back(item);
    for (const auto& item : beforeMiddle)
        if (kindTraits(item->kind).logged && !is.contains(item.get())) event->del.push_back(item->id);

    InkLog kept;
    if (log) {
        kept.reserve(log->size() + 1);
        for (const auto& e : *log)
            if (nowMs - e->t < logRetentionMs) kept.push_back(e);  // one without a time is as old as can be
    }
    if (!event->add.empty() || !event->del.empty()) kept.push_back(std::move(event));
    return kept;
}

}  // namespace quorvel
