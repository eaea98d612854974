// The pictures of a note's image items as the UI thread's cache had them when a job was handed
// out: a worker reads these, never the cache, which belongs to the UI thread.
#pragma once

#include "core/model/Document.h"
#include "core/model/ItemKind.h"
#include "render/ImageCache.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quorvel {

class ImageSnapshot final : public ImageSource {
public:
    ImageSnapshot(const ItemList& items, ImageSource& images) {
        for (const auto& item : items)
            if (kindTraits(item->kind).drawn == Drawn::box && item->src && !pictures_.contains(*item->src))
                pictures_.emplace(*item->src, images.imageFor(*item->src));
    }
    const CachedImage& imageFor(const std::string& source) override {
        const auto found = pictures_.find(source);
        return found == pictures_.end() ? missing_ : found->second;
    }
    /// The sources whose decoding had not ended when the snapshot was taken.
    [[nodiscard]] std::vector<std::string> unfinished() const {
        std::vector<std::string> out;
        for (const auto& [source, picture] : pictures_)
            if (!picture.finished) out.push_back(source);
        return out;
    }

private:
    std::unordered_map<std::string, CachedImage> pictures_;
    CachedImage missing_;
};

}  // namespace quorvel
