// Renders an SVG picture into a square PNG with a transparent background.
// Usage: render_svg <input.svg> <output.png> <size> [margin]
// Runs during the build, so it needs no display: only raster painting, no GUI application.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool sizeOk = false;
    bool marginOk = true;
    const int size = args.value(3).toInt(&sizeOk);
    const int margin = args.size() > 4 ? args.value(4).toInt(&marginOk) : 0;
    if (args.size() < 4 || args.size() > 5 || !sizeOk || !marginOk || size <= 0 || margin < 0
        || 2 * margin >= size) {
        std::fprintf(stderr, "usage: render_svg <input.svg> <output.png> <size> [margin]\n");
        return 2;
    }

    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    painter.end();

    if (!image.save(args[2], "PNG")) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
