#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <emscripten/val.h>

namespace {

// The text build-paint.sh writes into probe.txt beside the page.
constexpr QByteArrayView probeText = "quorvel wasm probe\n";

// A known picture: an orange frame on dark blue around a square whose colour says how the
// request for probe.txt went (grey: waiting, green: the expected text, red: anything else), so
// one screenshot shows that Qt painted the canvas and that Qt Network reached the page's server.
class Swatch final : public QWidget {
public:
    enum class Probe { waiting, answered, failed };

    void setProbe(Probe probe)
    {
        probe_ = probe;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x1b, 0x26, 0x4f));
        painter.setPen(QPen(QColor(0xff, 0x8c, 0x00), 8));
        painter.drawRect(rect().adjusted(20, 20, -20, -20));
        const int side = qMin(width(), height()) / 3;
        const QColor square = probe_ == Probe::answered ? QColor(0x2e, 0xcc, 0x40)
                              : probe_ == Probe::failed ? QColor(0xe0, 0x20, 0x20)
                                                        : QColor(0x80, 0x80, 0x80);
        painter.fillRect(QRect((width() - side) / 2, (height() - side) / 2, side, side), square);
    }

private:
    Probe probe_ = Probe::waiting;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Swatch swatch;
    swatch.setWindowTitle(QStringLiteral("wasm paint"));
    // Full screen: a maximized window's title bar would push its bottom edge off the canvas.
    swatch.showFullScreen();

    const auto page = QString::fromStdString(
        emscripten::val::global("location")["href"].as<std::string>());
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(page).resolved(QUrl(QStringLiteral("probe.txt")))));
    QObject::connect(reply, &QNetworkReply::finished, &swatch, [reply, &swatch] {
        const bool ok = reply->error() == QNetworkReply::NoError && reply->readAll() == probeText;
        swatch.setProbe(ok ? Swatch::Probe::answered : Swatch::Probe::failed);
        // Tells a watching browser that the picture is final.
        emscripten::val::global("document").set("title", ok ? "probe answered" : "probe failed");
        reply->deleteLater();
    });
    return QApplication::exec();
}
