// A note's change log.
#include "ui/service/InkLog.h"

#include <unordered_set>

namespace quorvel {

// Adds one entry to a note's change log for what differs between two item lists, and drops entries
// that have reached the retention age. Items are compared by address, so an item replaced by a
// changed copy counts as both deleted and added; images are ignored.
InkLog logUpdate(const std::optional<InkLog>& log, const ItemList& before, const ItemList& after, double nowMs) {
    std::unordered_set<const Item*> was;
    was.reserve(before.size());
    for (const auto& item : before) was.insert(item.get());
    std::unordered_set<const Item*> is;
    is.reserve(after.size());
    for (const auto& item : after) is.insert(item.get());

    auto event = std::make_shared<InkLogEvent>();
    event->t = nowMs;
    for (const auto& item : after)
        if (item->kind != "image" && !was.contains(item.get())) event->add.push_back(item);
    for (const auto& item : before)
        if (item->kind != "image" && !is.contains(item.get())) event->del.push_back(item->id);

    InkLog kept;
    if (log) {
        kept.reserve(log->size() + 1);
        for (const auto& e : *log)
            if (e->raw || nowMs - e->t < logRetentionMs) kept.push_back(e);  // an entry we cannot read is kept as found
    }
    // Without differences no entry is added, though expired ones are still gone.
    if (!event->add.empty() || !event->del.empty()) kept.push_back(std::move(event));
    return kept;
}

}  // namespace quorvel
