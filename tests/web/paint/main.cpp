#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

// A known picture: an orange frame on dark blue with a green square in the middle, so a
// screenshot shows at a glance that Qt painted the canvas.
class Swatch final : public QWidget {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x1b, 0x26, 0x4f));
        painter.setPen(QPen(QColor(0xff, 0x8c, 0x00), 8));
        painter.drawRect(rect().adjusted(20, 20, -20, -20));
        const int side = qMin(width(), height()) / 3;
        painter.fillRect(QRect((width() - side) / 2, (height() - side) / 2, side, side),
                         QColor(0x2e, 0xcc, 0x40));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Swatch swatch;
    swatch.setWindowTitle(QStringLiteral("wasm paint"));
    swatch.showFullScreen();
    return QApplication::exec();
}
