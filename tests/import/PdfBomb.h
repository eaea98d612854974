// A small PDF whose middle page inflates to a great deal of drawing: written at run time, never kept.
#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>

namespace quorvel::test {

/// Bits written low first, as deflate packs them.
class DeflateBits {
public:
    void bits(std::uint32_t value, int count) {
        pending_ |= static_cast<std::uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.append(static_cast<char>(pending_ & 0xffu));
            pending_ >>= 8;
            used_ -= 8;
        }
    }
    /// A Huffman code goes most significant bit first.
    void code(std::uint32_t value, int count) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) reversed |= ((value >> i) & 1u) << (count - 1 - i);
        bits(reversed, count);
    }
    QByteArray finish() {
        if (used_ > 0) bits(0, 8 - used_);
        return out_;
    }

private:
    QByteArray out_;
    std::uint64_t pending_ = 0;
    int used_ = 0;
};

/// A zlib stream of `unit` followed by it repeated `258 * repeats` times more: one block of the
/// fixed codes, the repeats as matches of 258 bytes reaching back one unit (at most 32 KB).
inline QByteArray repeatedFlate(const std::string& unit, std::uint32_t repeats) {
    DeflateBits out;
    out.bits(1, 1);  // the last block
    out.bits(1, 2);  // fixed codes
    for (char ch : unit) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c < 144) out.code(0x30u + c, 8);
        else out.code(0x190u + (c - 144u), 9);
    }
    const auto distance = static_cast<std::uint32_t>(unit.size());
    // The distance's code and extra bits, from deflate's table of bases.
    int distanceCode = 0;
    std::uint32_t base = 1;
    for (int code = 0; code < 30; ++code) {
        const int extra = code < 4 ? 0 : code / 2 - 1;
        const std::uint32_t first = code < 4 ? static_cast<std::uint32_t>(code) + 1 : ((2u + (code & 1u)) << extra) + 1;
        if (first <= distance) {
            distanceCode = code;
            base = first;
        }
    }
    const int distanceExtra = distanceCode < 4 ? 0 : distanceCode / 2 - 1;
    const std::uint64_t matches = static_cast<std::uint64_t>(repeats) * unit.size();
    for (std::uint64_t i = 0; i < matches; ++i) {
        out.code(0xc5, 8);
        out.code(static_cast<std::uint32_t>(distanceCode), 5);
        out.bits(distance - base, distanceExtra);
    }
    out.code(0, 7);  // end of block

    // Adler-32 of the unit n times over, from its sums: A = 1 + n·S, B = N + L·S·n(n+1)/2 − n·T
    // (N = n·L bytes, S the sum of the unit's bytes, T the sum of each byte times its offset).
    constexpr std::uint64_t mod = 65521;
    const std::uint64_t n = (1 + 258ull * repeats) % mod, length = unit.size() % mod;
    std::uint64_t sum = 0, weighted = 0;
    for (size_t j = 0; j < unit.size(); ++j) {
        sum += static_cast<std::uint8_t>(unit[j]);
        weighted += j * static_cast<std::uint8_t>(unit[j]);
    }
    sum %= mod;
    weighted %= mod;
    const std::uint64_t a = (1 + n * sum) % mod;
    const std::uint64_t triangle = n * ((n + 1) % mod) % mod * ((mod + 1) / 2) % mod;  // n(n+1)/2, halved by the inverse of 2
    const std::uint64_t b = (n * length % mod + length * sum % mod * triangle % mod + mod - n * weighted % mod) % mod;
    QByteArray stream("\x78\x01", 2);
    stream += out.finish();
    for (int shift : {24, 16, 8, 0}) stream.append(static_cast<char>((((b << 16) | a) >> shift) & 0xff));
    return stream;
}

/// 256 tiny filled squares over the page, about 16 bytes each.
inline std::string tinySquares() {
    std::string unit;
    for (int i = 0; i < 256; ++i)
        unit += std::to_string(20 + i * 37 % 550) + ' ' + std::to_string(20 + i * 53 % 800) + " 6 6 re f\n";
    return unit;
}

/// An A4 PDF of three pages: a red square, then a page of `megabytes` MB of `unit` over and over
/// (tiny filled squares unless told) kept as Flate of about 1/80 of that, then a blue square.
inline QByteArray bombPdf(int megabytes, std::string unit = tinySquares()) {
    while (unit.size() < 2000) unit += unit;
    const auto repeats = static_cast<std::uint32_t>(static_cast<std::uint64_t>(megabytes) * 1'000'000 / (258 * unit.size()));
    const QByteArray bomb = repeatedFlate(unit, repeats);
    const QByteArray red = "1 0 0 rg 150 300 300 300 re f\n";
    const QByteArray blue = "0 0 1 rg 150 300 300 300 re f\n";

    QByteArray pdf = "%PDF-1.4\n";
    std::array<qsizetype, 9> at{};
    auto object = [&](int n, const QByteArray& body) {
        at[static_cast<size_t>(n)] = pdf.size();
        pdf += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto page = [](int contents) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(contents) + " 0 R >>";
    };
    auto stream = [](const QByteArray& data, const QByteArray& filter) {
        return "<< /Length " + QByteArray::number(data.size()) + filter + " >>\nstream\n" + data + "\nendstream";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    object(3, page(6));
    object(4, page(7));
    object(5, page(8));
    object(6, stream(red, ""));
    object(7, stream(bomb, " /Filter /FlateDecode"));
    object(8, stream(blue, ""));
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 9\n0000000000 65535 f \n";
    for (size_t n = 1; n < at.size(); ++n) pdf += QByteArray::number(at[n]).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer << /Size 9 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace quorvel::test
