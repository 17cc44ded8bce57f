// The restore tab keys out every exactly black pixel and shows the button face where the
// logo is transparent, so the pictures must keep clear corners and never turn pure black.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// One tested picture in its two copies: the file on disk and the resource inside the program.
// Tests that look at pixels use the file; the last parameterised test ties the resource to it.
struct Picture {
    const char *name;
    const char *file;      // as rendered by the build
    const char *resource;  // as the program loads it
};

// GoogleTest finds this by argument type and prints the picture's name in reports instead of the
// struct's raw bytes.
void PrintTo(const Picture &picture, std::ostream *out)
{
    *out << picture.name;
}

const Picture pictures[] = {
    {"logo", KELVORA_LOGO_PNG, ":/logo.png"},
    {"icon", KELVORA_ICON_PNG, ":/kelvora.png"},
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that can't be opened gives an empty array, the same as an empty file, so callers
    // check the size before they rely on the contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first pixel that is drawn at all and has red, green and blue all 0.
std::optional<QPoint> firstBlackPixel(const QImage &image)
{
    // Gives each pixel the QRgb layout the loop reads, with colours not multiplied by alpha, so a
    // faint pixel keeps its own colour. An image without alpha comes out fully opaque, so all its
    // pixels count.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0 && (line[x] & RGB_MASK) == 0)
                return QPoint(x, y);
        }
    }
    // A null image has no rows and also ends here, which is why the tests assert that the image
    // loaded before they search it.
    return std::nullopt;
}

void expectCornersTransparent(const QImage &image)
{
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "corner " << corner.x() << "," << corner.y();
}

void expectNoBlackPixel(const QImage &image)
{
    if (const std::optional<QPoint> black = firstBlackPixel(image))
        ADD_FAILURE() << "black pixel at " << black->x() << "," << black->y();
}

class RenderedPicture : public testing::TestWithParam<Picture> {
protected:
    QImage load() const
    {
        QImage image(QString::fromUtf8(GetParam().file));
        // ASSERT can't be used in a function that returns a value. A failed load is reported here
        // and the null image is still returned, so callers that read pixels must stop on it
        // themselves.
        EXPECT_FALSE(image.isNull()) << GetParam().file;
        return image;
    }
};

TEST_P(RenderedPicture, IsA512PixelPngWithEightBitsPerChannelAndAlpha)
{
    const QByteArray png = readAll(QString::fromUtf8(GetParam().file));
    // Signature, then the IHDR chunk: width, height, bit depth, colour type (6 = RGBA).
    ASSERT_GE(png.size(), 26);
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    // Both numbers are big-endian, four bytes each: 00 00 02 00 is 2 * 256 = 512. The explicit
    // length 8 is needed because the literal starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(png.mid(16, 8), QByteArray("\0\0\x02\0\0\0\x02\0", 8));
    EXPECT_EQ(png.at(24), 8);
    EXPECT_EQ(png.at(25), 6);

    const QImage image = load();
    EXPECT_EQ(image.size(), QSize(512, 512));
    EXPECT_TRUE(image.hasAlphaChannel());
}

TEST_P(RenderedPicture, HasTransparentCornersAnOpaqueMiddleAndNoBlackPixel)
{
    const QImage image = load();
    ASSERT_FALSE(image.isNull());
    expectCornersTransparent(image);
    EXPECT_EQ(qAlpha(image.pixel(256, 256)), 255);
    expectNoBlackPixel(image);
}

TEST_P(RenderedPicture, StaysFreeOfBlackAtTabSizeOverTheButtonFace)
{
    const QImage image = load();
    ASSERT_FALSE(image.isNull());
    // Smooth scaling mixes neighbouring pixels, here about 8 by 8 into one, so it can produce
    // colours and alpha values that the full-size picture doesn't have. The checks are therefore
    // repeated on the result.
    const QImage scaled = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    expectCornersTransparent(scaled);
    expectNoBlackPixel(scaled);

    const QColor buttonFace = QPalette().color(QPalette::Button);
    QImage tab(64, 64, QImage::Format_RGB32);
    tab.fill(buttonFace);
    // The temporary painter ends at this semicolon, so the drawing is complete before the tab is
    // read.
    QPainter(&tab).drawImage(0, 0, scaled);
    // Holds only if the scaled corner is fully transparent; the slightest alpha could tint the
    // button face.
    EXPECT_EQ(tab.pixelColor(0, 0), buttonFace);
    expectNoBlackPixel(tab);
}

TEST_P(RenderedPicture, IsEmbeddedUnchangedForTheProgram)
{
    const QByteArray rendered = readAll(QString::fromUtf8(GetParam().file));
    ASSERT_FALSE(rendered.isEmpty());
    // Compares bytes, not pixels, so an outdated embedded copy fails even if it looks alike. A
    // missing resource reads as empty and fails too, since the rendered file was just found not to
    // be.
    EXPECT_EQ(readAll(QString::fromUtf8(GetParam().resource)), rendered) << GetParam().resource;
}

INSTANTIATE_TEST_SUITE_P(Pictures, RenderedPicture, testing::ValuesIn(pictures),
                         [](const testing::TestParamInfo<Picture> &info) { return info.param.name; });

// A black pixel hides easily: nearly transparent, or in the very last corner.
TEST(BlackPixelSearch, FindsPixelsThatAreBlackButBarelyVisible)
{
    struct Case {
        QRgb pixel;
        QPoint at;
        bool black;
    };
    // The first two differ in alpha and place, at the last and first pixel of the 64 by 64 image.
    // The others miss being black by one step: no alpha at all, or a blue of 1.
    const Case cases[] = {
        {qRgba(0, 0, 0, 1), {63, 63}, true},
        {qRgba(0, 0, 0, 255), {0, 0}, true},
        {qRgba(0, 0, 0, 0), {10, 10}, false},
        {qRgba(0, 0, 1, 1), {10, 10}, false},
    };
    for (const Case &c : cases) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(qRgba(30, 140, 170, 255));
        image.setPixel(c.at, c.pixel);
        EXPECT_EQ(firstBlackPixel(image), c.black ? std::optional(c.at) : std::nullopt)
            << std::hex << c.pixel;
    }
}

}  // namespace
