// An SVG from outside rewritten so that drawing it reads nothing but its own bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvel {

/// A gzip'ed SVG larger than this once inflated is refused.
inline constexpr qsizetype svgMostBytes = qsizetype{64} << 20;
/// Pictures inside one SVG together hold at most this many pixels; later ones are left out.
inline constexpr long long svgPicturesMostPixels = 4096LL * 4096;

///   auto clean = selfContainedSvg(bytes);
///   if (clean) reader.setDevice(/* a buffer of *clean */), reader.setFormat("svg");
///
/// `svg` (SVG text, or gzip'ed SVG text) as a plain SVG text that refers to nothing outside
/// itself, or nothing when it is not a well-formed SVG. Qt's SVG reader loads the file an
/// `<image>` names (relative to the SVG's folder), decodes a nested `data:` picture with every
/// image reader including its own, and reads the style sheet an `xml-stylesheet` instruction
/// names; none of that can happen to the copy:
/// - no DTD, processing instruction, comment or unresolved entity is copied (entities declared
///   inside the document are expanded, within the XML reader's limit);
/// - an `<image>` stays only when it holds a `data:` picture whose bytes are PNG, JPEG, GIF, WebP
///   or BMP; that picture is decoded as an `OutsidePicture` that is not an SVG and written back as
///   PNG, so no SVG is nested and what the SVG reader decodes is what was checked;
/// - any other `href` (of any namespace) must name an element of the document (`#id`): if it does
///   not, a `<use>` or `<feImage>` is left out with its content, and elsewhere the attribute;
/// - `url(…)` that is not `url(#id)` becomes `none`, in attributes and style sheets; `@import`
///   rules are taken out; a style with a backslash escape (which could spell either), or one
///   where taking them out leaves another, is dropped.
/// A reference taken out is drawn as nothing; everything else is copied as it was.
[[nodiscard]] std::optional<QByteArray> selfContainedSvg(const QByteArray& svg);

/// `css` with `@import` rules taken out and every `url(…)` not naming `#id` made `none`; nothing
/// when it holds a backslash escape.
[[nodiscard]] std::optional<QString> selfContainedCss(QStringView css);

/// `text` with every `url(…)` not naming `#id` made `none`.
[[nodiscard]] QString withoutOutsideUrls(QStringView text);

}  // namespace quorvel
