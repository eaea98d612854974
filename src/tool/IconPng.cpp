// Renders the program's SVG icon as PNG files for the icon theme: quorvel-icon-png SVG SIZE OUT [SIZE OUT …]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Draws one SVG at several square sizes, writing a PNG for each SIZE OUT pair in the order given.
// It stops at the first bad size or failed write, and pictures written before that stay on disk.
// Status 2 means wrong arguments, 1 a file that could not be read or written.
int main(int argc, char** argv) {
    // Program name, SVG and whole pairs make an even count: 4 for one picture, 6 for two.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: quorvel-icon-png SVG SIZE OUT [SIZE OUT ...]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "quorvel-icon-png: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that is no number, so this refuses that too.
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "quorvel-icon-png: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without this they would show wherever the icon is
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "png")) {
            std::fprintf(stderr, "quorvel-icon-png: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
