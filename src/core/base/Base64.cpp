// Strict Base64: every text has exactly one encoding, so a damaged export is refused rather than half-written.
#include "core/base/Base64.h"

#include <array>

namespace quorvel {
namespace {

// Turns bytes into padded Base64 text and back through one 64-symbol alphabet: the encoder indexes
// it directly, and the decoder uses a reverse table built from it at compile time. Both work on
// groups of three bytes and four symbols, packed into one 24-bit number. The decoder checks
// symbols, padding and leftover bits as it goes, and at the first fault returns an error text
// instead of the bytes decoded so far.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeTable() {
    std::array<int, 256> t{};
    // -1 marks a byte outside the alphabet. '=' is one of these, so the decoder has to test for
    // padding before it looks here.
    for (int& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}
constexpr auto kTable = makeTable();

std::string invalidSymbol(size_t offset, char c) {
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

Expected<std::string, std::string> decodeBase64Strict(std::string_view text) {
    if (text.size() % 4 != 0) return unexpected(std::string("Invalid input length."));
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + static_cast<size_t>(j)];
            if (c == '=' && last && j >= 2) {
                v[j] = 0;
                ++padding;
                continue;
            }
            if (padding > 0 || (v[j] = kTable[static_cast<unsigned char>(c)]) < 0)
                return unexpected(invalidSymbol(i + static_cast<size_t>(j), c));
        }
        const unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        if (padding == 2 && (n & 0xFFFF) != 0) return unexpected(std::string("Invalid last symbol " + std::string(1, text[i + 1]) + ", offset " + std::to_string(i + 1) + "."));
        if (padding == 1 && (n & 0xFF) != 0) return unexpected(std::string("Invalid last symbol " + std::string(1, text[i + 2]) + ", offset " + std::to_string(i + 2) + "."));
        out += static_cast<char>((n >> 16) & 0xFF);
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    // One leftover byte becomes two symbols and "==", two become three symbols and "=". The
    // unfilled low bits stay zero, as the decoder demands.
    if (rest > 0) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace quorvel
