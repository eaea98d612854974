// The reading rides in the shared string's deleter: the bridge's answer stays the plain text.
#include "core/model/StoredReading.h"

namespace quorvel {
namespace {

struct Carrier {
    StoredReading reading;
    void operator()(const std::string* text) const { delete text; }
};

}  // namespace

std::shared_ptr<const std::string> textWithReading(std::string text, StoredReading reading) {
    return std::shared_ptr<const std::string>(new std::string(std::move(text)), Carrier{std::move(reading)});
}

const StoredReading* readingOf(const std::shared_ptr<const std::string>& text) {
    const Carrier* carrier = std::get_deleter<Carrier>(text);
    return carrier ? &carrier->reading : nullptr;
}

}  // namespace quorvel
