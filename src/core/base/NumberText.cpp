// The browser build's doubles as text. Dragonbox gives the shortest digits directly; trying
// printf precisions until one reads back would cost several exact conversions per number.
#include "core/base/NumberText.h"

#if !QUORVEL_STD_DOUBLE_CHARS

#define FMT_HEADER_ONLY
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace quorvel {
namespace {

struct Digits {
    std::array<char, 20> text{};
    int count = 0;
    int exponent = 0;  // of the first digit: value = 0.d1d2… × 10^(exponent + 1)
};

// Precondition: value is finite and not zero.
Digits shortestDigits(double value) {
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(value));
    Digits d;
    const auto end = std::to_chars(d.text.data(), d.text.data() + d.text.size(), decimal.significand).ptr;
    d.count = static_cast<int>(end - d.text.data());
    d.exponent = decimal.exponent + d.count - 1;
    return d;
}

std::to_chars_result put(char* first, char* last, std::string_view text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

std::to_chars_result special(char* first, char* last, double value, bool scientific) {
    if (std::isnan(value)) return put(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return put(first, last, value < 0 ? "-inf" : "inf");
    if (scientific) return put(first, last, std::signbit(value) ? "-0e+00" : "0e+00");
    return put(first, last, std::signbit(value) ? "-0" : "0");
}

void appendScientific(std::string_view digits, int exponent, std::array<char, 40>& out, size_t& n) {
    out[n++] = digits[0];
    if (digits.size() > 1) {
        out[n++] = '.';
        for (const char c : digits.substr(1)) out[n++] = c;
    }
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out[n++] = '0';
    n = static_cast<size_t>(std::to_chars(out.data() + n, out.data() + out.size(), magnitude).ptr - out.data());
}

std::to_chars_result write(char* first, char* last, double value, bool scientificOnly) {
    if (!std::isfinite(value) || value == 0) return special(first, last, value, scientificOnly);
    const Digits d = shortestDigits(value);
    const std::string_view digits(d.text.data(), static_cast<size_t>(d.count));
    std::array<char, 40> sci{};
    size_t sciLength = 0;
    if (std::signbit(value)) sci[sciLength++] = '-';
    appendScientific(digits, d.exponent, sci, sciLength);
    if (scientificOnly) return put(first, last, {sci.data(), sciLength});
    // Fixed: digits before the point, then after it; a tie goes to fixed, as std::to_chars does.
    const int k = d.count;
    const int point = d.exponent + 1;
    const size_t sign = std::signbit(value) ? 1 : 0;
    const size_t fixedLength = sign + static_cast<size_t>(point >= k ? point : point > 0 ? k + 1 : 2 - point + k);
    if (fixedLength > sciLength) return put(first, last, {sci.data(), sciLength});
    if (static_cast<size_t>(last - first) < fixedLength) return {last, std::errc::value_too_large};
    char* p = first;
    if (sign) *p++ = '-';
    if (point >= k && std::fabs(value) >= 0x1p53) {
        // Whole numbers past 2^53 are written with their exact digits, as std::to_chars does.
        std::array<char, 32> exact{};
        const int n = std::snprintf(exact.data(), exact.size(), "%.0f", std::fabs(value));
        p = std::copy_n(exact.data(), n, p);
    } else if (point >= k) {
        p = std::copy(digits.begin(), digits.end(), p);
        p = std::fill_n(p, point - k, '0');
    } else if (point > 0) {
        p = std::copy_n(digits.begin(), point, p);
        *p++ = '.';
        p = std::copy(digits.begin() + point, digits.end(), p);
    } else {
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, -point, '0');
        p = std::copy(digits.begin(), digits.end(), p);
    }
    return {p, std::errc{}};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where std::from_chars's text for a double ends, or `first` when there is none: strtod alone
// would also take leading blanks, a plus sign and hexadecimal digits.
const char* doubleTextEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    const auto word = [&](std::string_view w) {
        if (static_cast<size_t>(last - p) < w.size()) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    if (word("infinity")) return p + 8;
    if (word("inf")) return p + 3;
    if (word("nan")) {
        p += 3;
        const char* q = p;
        if (q == last || *q != '(') return p;
        for (++q; q != last && (isDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'); ++q) {}
        return q != last && *q == ')' ? q + 1 : p;
    }
    const char* start = p;
    while (p != last && isDigit(*p)) ++p;
    bool digits = p != start;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && isDigit(*p)) ++p;
        digits = digits || p != fraction;
    }
    if (!digits) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    return p;
}

}  // namespace

std::from_chars_result readDouble(const char* first, const char* last, double& value) {
    const char* end = doubleTextEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // This C library (musl) reads a point as the decimal separator in every locale.
    const std::string text(first, end);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    // A subnormal result is a value; only a result that left the range is not.
    if (errno == ERANGE && (read == 0 || std::isinf(read))) return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc{}};
}

std::to_chars_result writeShortest(char* first, char* last, double value) { return write(first, last, value, false); }

std::to_chars_result writeShortestScientific(char* first, char* last, double value) { return write(first, last, value, true); }

std::to_chars_result writeFixed(char* first, char* last, double value, int decimals) {
    // This C library (musl) expands the binary value exactly, so printf gives the correctly rounded text.
    const auto room = static_cast<size_t>(last - first);
    const int written = std::snprintf(first, room, "%.*f", decimals, value);
    if (written < 0 || static_cast<size_t>(written) >= room) return {last, std::errc::value_too_large};
    return {first + written, std::errc{}};
}

}  // namespace quorvel

#endif
