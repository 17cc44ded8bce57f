// The window shape: rounded corners from the region, and the colour key cutting out exactly-black pixels.
#include "desktop/window_shape.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A white square in the middle of the window, like a logo over the background.
class Centre : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

QRegion shapeOver(const QColor &background)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(64, 64);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    (new Centre(&window))->setGeometry(16, 16, 32, 32);
    return withoutKeyColour(roundedRectRegion(QRect(0, 0, 64, 64), 5, 5), &window, Qt::black);
}

}  // namespace

TEST(WindowShape, RoundedCornersCutAndButtonFaceKept)
{
    const QRegion shape = shapeOver(QColor(239, 239, 239));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(63, 63)));
    EXPECT_TRUE(shape.contains(QPoint(5, 5)));
    EXPECT_TRUE(shape.contains(QPoint(1, 32)));
    EXPECT_TRUE(shape.contains(QPoint(32, 32)));
}

TEST(WindowShape, BlackBackgroundBecomesSeeThrough)
{
    const QRegion shape = shapeOver(Qt::black);
    EXPECT_FALSE(shape.contains(QPoint(5, 32)));
    EXPECT_FALSE(shape.contains(QPoint(15, 15)));
    EXPECT_TRUE(shape.contains(QPoint(16, 16)));
    EXPECT_TRUE(shape.contains(QPoint(47, 47)));
}
