// Rounding of shown numbers, worked on the exact decimal expansion so that ties are true ties.
#include "core/geom/Rounding.h"

#include "core/base/NumberText.h"

#include <array>
#include <cmath>

namespace quorvel {

double roundHalfUp(double v) {
    if (!std::isfinite(v)) return v;
    // v − floor(v) is exact, so a half is recognised only when it really is one.
    const double down = std::floor(v);
    return v - down >= 0.5 ? down + 1 : down;
}

std::string formatFixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0) decimals = 0;
    const bool negative = std::signbit(v);
    // Every double has a finite decimal expansion of at most 1074 fractional digits.
    std::array<char, 1500> buf{};
    const auto res = writeFixed(buf.data(), buf.data() + buf.size(), std::fabs(v), 1074);
    std::string digits(buf.data(), res.ptr);
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    const std::string fraction = digits.substr(point + 1);
    std::string kept = whole + fraction.substr(0, static_cast<size_t>(decimals));
    const std::string rest = fraction.substr(static_cast<size_t>(decimals));
    // Round half away from zero on the magnitude: the first dropped digit decides, ties included.
    if (!rest.empty() && rest[0] >= '5') {
        size_t i = kept.size();
        for (;;) {
            if (i == 0) {
                kept.insert(kept.begin(), '1');
                break;
            }
            --i;
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
        }
    }
    const size_t wholeLen = kept.size() - static_cast<size_t>(decimals);
    std::string out = kept.substr(0, wholeLen);
    if (decimals > 0) out += '.' + kept.substr(wholeLen);
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (negative && !zero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace quorvel
