// Doubles as text, exact both ways: std::to_chars and std::from_chars where the standard library
// has them for doubles, and Dragonbox (header-only {fmt}) with the same layout and the C library's
// strtod for the same grammar where it does not (the browser build).
//
//   std::array<char, shortestRoom> buf{};
//   const auto end = writeShortest(buf.data(), buf.data() + buf.size(), 0.1).ptr;  // "0.1"
#pragma once

#include <charconv>
#include <cstddef>
#include <version>

// Set to 0 to build the browser's writers natively, to hold them against std::to_chars.
#ifndef QUORVEL_STD_DOUBLE_CHARS
#if defined(__cpp_lib_to_chars)
#define QUORVEL_STD_DOUBLE_CHARS 1
#else
#define QUORVEL_STD_DOUBLE_CHARS 0
#endif
#endif

namespace quorvel {

/// Room enough for any double from writeShortest or writeShortestScientific.
inline constexpr size_t shortestRoom = 32;

#if QUORVEL_STD_DOUBLE_CHARS
/// The fewest digits that read back as `value`, nearest to it among those, in fixed or scientific
/// layout, whichever is shorter (fixed on a tie): std::to_chars(first, last, value).
inline std::to_chars_result writeShortest(char* first, char* last, double value) { return std::to_chars(first, last, value); }
/// The same digits as d.ddde±dd: std::to_chars(first, last, value, std::chars_format::scientific).
inline std::to_chars_result writeShortestScientific(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}
/// The exact value rounded to `decimals` digits after the point (0 ≤ decimals ≤ 1074):
/// std::to_chars(first, last, value, std::chars_format::fixed, decimals).
inline std::to_chars_result writeFixed(char* first, char* last, double value, int decimals) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}
/// std::from_chars(first, last, value): -?digits[.digits][e±digits], inf, infinity, nan, nan(chars).
inline std::from_chars_result readDouble(const char* first, const char* last, double& value) { return std::from_chars(first, last, value); }
#else
std::from_chars_result readDouble(const char* first, const char* last, double& value);
std::to_chars_result writeShortest(char* first, char* last, double value);
std::to_chars_result writeShortestScientific(char* first, char* last, double value);
std::to_chars_result writeFixed(char* first, char* last, double value, int decimals);
#endif

}  // namespace quorvel
