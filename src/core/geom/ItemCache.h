// Values computed once per committed item, keyed by the item object itself (never by its id).
#pragma once

#include "core/model/Document.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

/// A per-item memo. An entry answers only for the very item object it was built for: a moved
/// copy with the same id, or a new item that happens to reuse a freed address, gets its own.
/// Entries of items that no longer exist are dropped in amortised sweeps. Single-threaded,
/// like the board that owns it. Live items must not be passed here: they change.
///
///   ItemCache<Bounds> bounds;
///   auto b = bounds.get(item, [&] { return itemBounds(*item); });
template <class Value>
class ItemCache {
public:
    using ValuePtr = std::shared_ptr<const Value>;

    /// The kept value of `item`, or `build()` kept for it. Precondition: item is not null.
    template <class Build>
    [[nodiscard]] ValuePtr get(const ItemPtr& item, Build&& build) {
        auto found = entries_.find(item.get());
        if (found != entries_.end()) {
            const Entry& e = found->second;
            // Same address alone is not enough: the old item may be gone and its memory reused.
            if (!e.owner.expired() && !e.owner.owner_before(item) && !item.owner_before(e.owner)) return e.value;
            entries_.erase(found);
        }
        sweepIfDue();
        ValuePtr value = std::make_shared<const Value>(std::forward<Build>(build)());
        entries_.emplace(item.get(), Entry{item, value});
        if (recording_) built_.push_back(item.get());
        return value;
    }

    [[nodiscard]] size_t size() const { return entries_.size(); }

    /// From now on `absorb` takes from this cache only what it built since it was last taken
    /// from: a worker's cache, which the owner's takes from after every pass, would otherwise be
    /// walked whole each time, every note it ever painted (ms of the owner's thread).
    void recordBuilt() { recording_ = true; }

    /// Takes the values `other` keeps for items that still exist and this cache lacks (or keeps
    /// for a gone item at the same address); the values are shared, not copied. Where both built
    /// one for the same item, `other` keeps this cache's from then on, so that one copy is held.
    /// Neither cache may be in use on another thread meanwhile. Of what a recording cache built,
    /// at most `most` are taken, the rest at the next call; true when nothing is left.
    bool absorb(ItemCache& other, size_t most = std::numeric_limits<size_t>::max()) {
        auto take = [&](const Item* key, Entry& entry) {
            if (entry.owner.expired()) return;
            const auto [at, added] = entries_.try_emplace(key, entry);
            if (added) return;
            if (at->second.owner.expired()) {
                at->second = entry;
            } else {
                entry.value = at->second.value;
            }
        };
        if (!other.recording_) {
            for (auto& [key, entry] : other.entries_) take(key, entry);
            return true;
        }
        for (; most > 0 && !other.built_.empty(); --most) {
            const Item* key = other.built_.back();
            other.built_.pop_back();
            if (const auto found = other.entries_.find(key); found != other.entries_.end()) take(key, found->second);
        }
        return other.built_.empty();
    }

    /// Drops the entries whose items no longer exist.
    void sweep() {
        std::erase_if(entries_, [](const auto& kv) { return kv.second.owner.expired(); });
    }

private:
    struct Entry {
        std::weak_ptr<const Item> owner;
        ValuePtr value;
    };

    void sweepIfDue() {
        if (entries_.size() < sweepAt_) return;
        sweep();
        sweepAt_ = std::max<size_t>(kFirstSweep, entries_.size() * 2);
    }

    static constexpr size_t kFirstSweep = 256;
    std::unordered_map<const Item*, Entry> entries_;
    size_t sweepAt_ = kFirstSweep;
    bool recording_ = false;
    std::vector<const Item*> built_;  // since the last absorb from this, while recording
};

}  // namespace quorvel
