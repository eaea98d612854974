// A PNG written row by row, so a large picture never has to exist whole.
#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

namespace quorvel {

///   PngRows png(out, width, height);
///   for (each band) png.add(band, rows);
///   if (!png.finish()) fail();
///
/// 8-bit RGB without alpha and without row filters (a board picture is flat colour and thin
/// lines: unfiltered rows deflate smaller there, and faster), at 96 dots per inch as Qt writes it.
class PngRows {
public:
    /// `level`: zlib's, 0-9.
    PngRows(QByteArray& out, int width, int height, int level = 2);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    /// Appends the first `rows` rows of `band` (Format_RGB32, `width` wide). False once the
    /// encoder has failed or more rows come than the picture has.
    bool add(const QImage& band, int rows);
    /// Ends the file. False when it could not be made or not every row came.
    [[nodiscard]] bool finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace quorvel
