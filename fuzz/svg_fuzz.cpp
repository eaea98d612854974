// Fuzz target: an SVG from outside becomes a well-formed SVG that names nothing outside itself, and decoding it as a picture ends.
#include "FuzzCheck.h"
#include "picture/OutsidePicture.h"
#include "picture/SelfContainedSvg.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::string text(const QByteArray& bytes) { return bytes.left(2000).toStdString(); }

/// Whether `value` holds a url() that does not name an element of the document.
bool reachesOut(QStringView value) {
    for (qsizetype at = 0; (at = value.indexOf(u"url(", at, Qt::CaseInsensitive)) >= 0; ++at) {
        QStringView rest = value.sliced(at + 4).trimmed();
        if (rest.startsWith(u'"') || rest.startsWith(u'\'')) rest = rest.sliced(1);
        if (!rest.startsWith(u'#')) return true;
    }
    return false;
}

/// The copy's promises: plain markup, every reference inside the document, pictures only as PNG.
void checkCopy(const QByteArray& copy) {
    QXmlStreamReader xml(copy);
    bool inStyle = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Comment:
            quorvel::fuzz::fail("the copy holds markup that was to be left out", text(copy));
        case QXmlStreamReader::StartElement:
            inStyle = xml.name() == u"style";
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"href") {
                    const bool kept = xml.name() == u"image" ? a.value().startsWith(u"data:image/png;base64,")
                                                             : a.value().trimmed().startsWith(u'#');
                    if (!kept) quorvel::fuzz::fail("the copy names something outside itself", text(copy), a.value().toString().toStdString());
                }
                else if (reachesOut(a.value())) quorvel::fuzz::fail("an attribute of the copy has an outside url()", text(copy));
            }
            break;
        case QXmlStreamReader::Characters:
            if (inStyle && (reachesOut(xml.text()) || xml.text().contains(u"@import", Qt::CaseInsensitive)))
                quorvel::fuzz::fail("a style sheet of the copy reaches out", text(copy));
            break;
        case QXmlStreamReader::EndElement:
            inStyle = false;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) quorvel::fuzz::fail("the copy is not well-formed", text(copy), xml.errorString().toStdString());
    if (!quorvel::selfContainedSvg(copy)) quorvel::fuzz::fail("the copy is refused when cleaned again", text(copy));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text in an SVG needs fonts, which need an application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (auto copy = quorvel::selfContainedSvg(bytes)) checkCopy(*copy);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    quorvel::OutsidePicture picture(buffer);
    // Small, so that the fuzzer spends its time on parsing rather than on pixels.
    picture.reader().setScaledSize(QSize(24, 24));
    (void)picture.reader().read();
    return 0;
}
