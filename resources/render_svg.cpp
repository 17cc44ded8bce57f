// Renders an SVG picture into a square PNG with a transparent background, or into a Windows icon
// holding one PNG picture for each size given (the margin counts at the largest and shrinks with it).
// Usage: render_svg <input.svg> <output.png> <size> [margin]
//        render_svg <input.svg> <output.ico> <size>,<size>... [margin]
// Runs during the build, so it needs no display: only raster painting, no GUI application.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage render(QSvgRenderer &renderer, int size, double margin)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    painter.end();
    return image;
}

// An icon file: a header, one directory entry for each picture, then the pictures as PNG data,
// which Windows reads since Vista.
QByteArray iconFile(const std::vector<QImage> &images)
{
    QByteArray header(6 + 16 * int(images.size()), '\0');
    QByteArray data;
    const auto put16 = [&](int at, int value) { qToLittleEndian<quint16>(quint16(value), header.data() + at); };
    const auto put32 = [&](int at, quint32 value) { qToLittleEndian<quint32>(value, header.data() + at); };
    put16(2, 1);  // an icon, not a cursor
    put16(4, int(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        images[i].save(&buffer, "PNG");
        const int entry = 6 + 16 * int(i);
        const int size = images[i].width();
        header[entry] = char(size >= 256 ? 0 : size);  // 0 stands for 256
        header[entry + 1] = char(size >= 256 ? 0 : size);
        put16(entry + 4, 1);   // colour planes
        put16(entry + 6, 32);  // bits per pixel
        put32(entry + 8, quint32(png.size()));
        put32(entry + 12, quint32(header.size() + data.size()));
        data += png;
    }
    return header + data;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool icon = args.value(2).endsWith(QLatin1String(".ico"));
    bool sizeOk = !args.value(3).isEmpty();
    std::vector<int> sizes;
    for (const QString &text : args.value(3).split(QLatin1Char(','))) {
        bool ok = false;
        sizes.push_back(text.toInt(&ok));
        sizeOk = sizeOk && ok && sizes.back() > 0 && sizes.back() <= (icon ? 256 : 65536);
    }
    bool marginOk = true;
    const int size = sizeOk ? *std::max_element(sizes.begin(), sizes.end()) : 0;
    const int margin = args.size() > 4 ? args.value(4).toInt(&marginOk) : 0;
    if (args.size() < 4 || args.size() > 5 || !sizeOk || (!icon && sizes.size() > 1) || !marginOk || margin < 0
        || 2 * margin >= size) {
        std::fprintf(stderr, "usage: render_svg <input.svg> <output.png> <size> [margin]\n"
                             "       render_svg <input.svg> <output.ico> <size>,<size>... [margin]\n");
        return 2;
    }

    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_svg: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }

    bool written = false;
    if (icon) {
        std::vector<QImage> images;
        for (const int each : sizes)
            images.push_back(render(renderer, each, double(margin) * each / size));
        QFile file(args[2]);
        written = file.open(QIODevice::WriteOnly) && file.write(iconFile(images)) >= 0 && file.flush();
    } else {
        written = render(renderer, size, margin).save(args[2], "PNG");
    }
    if (!written) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
