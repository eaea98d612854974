// Rewriting an SVG so that it refers to nothing outside itself.
#include "picture/SelfContainedSvg.h"

#include "picture/OutsidePicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <utility>
#include <vector>

namespace quorvel {
namespace {

std::optional<QByteArray> inflated(const QByteArray& gzip) {
    if (gzip.size() > svgMostBytes) return std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    z.avail_in = static_cast<uInt>(gzip.size());
    QByteArray out;
    char chunk[1 << 16];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        // A cut stream ends in Z_BUF_ERROR: no more input, no more output.
        if ((result != Z_OK && result != Z_STREAM_END) || out.size() + qsizetype(sizeof chunk - z.avail_out) > svgMostBytes) {
            inflateEnd(&z);
            return std::nullopt;
        }
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

/// Whether the bytes begin as a PNG, JPEG, GIF, WebP or BMP picture does.
bool beginsAsRaster(const QByteArray& bytes) {
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith("GIF87a") ||
           bytes.startsWith("GIF89a") || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") || bytes.startsWith("BM");
}

/// The picture a nested `data:` address holds, written afresh as a PNG address, or nothing.
std::optional<QString> nestedPicture(QStringView href, long long& pixelsLeft) {
    href = href.trimmed();
    if (!href.startsWith(u"data:", Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype comma = href.indexOf(u',');
    if (comma < 0) return std::nullopt;
    const QByteArray payload = href.sliced(comma + 1).toLatin1();
    QByteArray bytes = href.first(comma).endsWith(u";base64", Qt::CaseInsensitive) ? QByteArray::fromBase64(payload)
                                                                                   : QByteArray::fromPercentEncoding(payload);
    if (!beginsAsRaster(bytes)) return std::nullopt;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    OutsidePicture picture(in);
    if (picture.isSvg()) return std::nullopt;
    QImageReader& reader = picture.reader();
    const QSize size = reader.size();
    if (!size.isValid()) return std::nullopt;
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels > pixelsLeft) return std::nullopt;
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    pixelsLeft -= pixels;
    const auto png = encodedPicture(image, "png", 70);  // zlib level 2: nearly as small, much faster
    if (!png) return std::nullopt;
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png->toBase64());
}

/// `#id`, with nothing in the id that could close it early or start another reference.
bool namesAnElement(QStringView target) {
    if (!target.startsWith(u'#')) return false;
    for (QChar c : target.sliced(1))
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'\\') return false;
    return true;
}

using Attributes = std::vector<std::pair<QString, QString>>;

/// The attributes of the element `xml` is at, made self-contained; nothing when the element
/// must go (a picture that is not a nested raster, a `<use>` of something outside).
std::optional<Attributes> selfContainedAttributes(const QXmlStreamReader& xml, long long& pixelsLeft) {
    const QStringView element = xml.name();
    const bool picture = element == u"image";
    const bool drawsWhatItNames = element == u"use" || element == u"feImage";
    bool pictureKept = false;
    Attributes out;
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        QString name = attribute.qualifiedName().toString();
        // Qt's reader takes `xlink:href` by its spelling, whatever the prefix is bound to: every
        // `href` is treated alike.
        if (attribute.name() == u"href") {
            if (picture) {
                auto address = nestedPicture(attribute.value(), pixelsLeft);
                if (!address) return std::nullopt;
                out.emplace_back(std::move(name), std::move(*address));
                pictureKept = true;
            } else if (attribute.value().trimmed().startsWith(u'#')) {
                out.emplace_back(std::move(name), attribute.value().toString());
            } else if (drawsWhatItNames) {
                return std::nullopt;
            }
            continue;
        }
        if (attribute.name() == u"style") {
            if (auto css = selfContainedCss(attribute.value())) out.emplace_back(std::move(name), std::move(*css));
            continue;
        }
        out.emplace_back(std::move(name), withoutOutsideUrls(attribute.value()));
    }
    if (picture && !pictureKept) return std::nullopt;
    return out;
}

}  // namespace

QString withoutOutsideUrls(QStringView text) {
    static constexpr QStringView kNone = u"none";
    QString out;
    qsizetype at = 0;
    for (qsizetype start; (start = text.indexOf(u"url(", at, Qt::CaseInsensitive)) >= 0;) {
        out += text.sliced(at, start - at);
        qsizetype i = start + 4;
        while (i < text.size() && text[i].isSpace()) ++i;
        qsizetype end = -1;
        QStringView target;
        if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
            const qsizetype close = text.indexOf(text[i], i + 1);
            if (close >= 0) {
                target = text.sliced(i + 1, close - i - 1);
                end = text.indexOf(u')', close + 1);
            }
        } else {
            end = text.indexOf(u')', i);
            if (end >= 0) target = text.sliced(i, end - i).trimmed();
        }
        // An unclosed url( runs to the end of the text.
        if (end < 0) {
            out += kNone;
            return out;
        }
        out += namesAnElement(target) ? text.sliced(start, end + 1 - start) : kNone;
        at = end + 1;
    }
    out += text.sliced(at);
    return out;
}

std::optional<QString> selfContainedCss(QStringView css) {
    if (css.contains(u'\\')) return std::nullopt;
    QString kept;
    qsizetype at = 0;
    for (qsizetype start; (start = css.indexOf(u"@import", at, Qt::CaseInsensitive)) >= 0;) {
        kept += css.sliced(at, start - at);
        const qsizetype end = css.indexOf(u';', start);
        at = end < 0 ? css.size() : end + 1;
    }
    kept += css.sliced(at);
    // What was around a rule taken out may spell another.
    if (kept.contains(u"@import", Qt::CaseInsensitive)) return std::nullopt;
    return withoutOutsideUrls(kept);
}

std::optional<QByteArray> selfContainedSvg(const QByteArray& svg) {
    std::optional<QByteArray> plain;
    if (svg.startsWith("\x1f\x8b")) {
        plain = inflated(svg);
        if (!plain) return std::nullopt;
    }
    QXmlStreamReader xml(plain ? *plain : svg);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    long long pixelsLeft = svgPicturesMostPixels;
    int depth = 0;
    int leftOut = 0;              // depth inside an element that is not copied
    std::optional<QString> style;  // the text of the <style> being read
    bool rooted = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (leftOut > 0 || style) {  // a style sheet holds nothing but text
                ++leftOut;
                break;
            }
            if (depth == 0) {
                if (rooted || xml.name() != u"svg") return std::nullopt;
                rooted = true;
            }
            auto attributes = selfContainedAttributes(xml, pixelsLeft);
            if (!attributes) {
                leftOut = 1;
                break;
            }
            writer.writeStartElement(xml.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations())
                writer.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                      ns.namespaceUri().toString());
            for (const auto& [name, value] : *attributes) writer.writeAttribute(name, value);
            ++depth;
            if (xml.name() == u"style") style.emplace();
            break;
        }
        case QXmlStreamReader::EndElement:
            if (leftOut > 0) {
                --leftOut;
                break;
            }
            if (style) {
                if (auto css = selfContainedCss(*style)) writer.writeCharacters(*css);
                style.reset();
            }
            writer.writeEndElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (leftOut > 0 || depth == 0) break;
            if (style) style->append(xml.text());
            else writer.writeCharacters(xml.text().toString());
            break;
        default:
            // The DTD, comments, processing instructions (`xml-stylesheet` names a file) and
            // entities that were not expanded are not copied.
            break;
        }
    }
    if (xml.hasError() || !rooted) return std::nullopt;
    writer.writeEndDocument();
    return out;
}

}  // namespace quorvel
