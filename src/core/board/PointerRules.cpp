// Which pointers may draw.
#include "core/board/PointerRules.h"

#include <algorithm>

namespace quorvel {

PointerRoute PointerRules::down(int id, const PointerArrival& arrival, bool penOnly) {
    if (arrival.type == PointerType::Pen) {
        pens_.push_back(id);
        return PointerRoute::tool;
    }
    if (arrival.type != PointerType::Touch) return PointerRoute::tool;
    if (arrival.contactMm > palmContactMm) return PointerRoute::ignore;
    if (penDown() || (penLifted_ && arrival.time - *penLifted_ <= penHandSeconds)) return PointerRoute::ignore;
    return penOnly ? PointerRoute::pan : PointerRoute::tool;
}

void PointerRules::up(int id, double time) {
    if (std::erase(pens_, id) > 0 && pens_.empty()) penLifted_ = time;
}

}  // namespace quorvel
