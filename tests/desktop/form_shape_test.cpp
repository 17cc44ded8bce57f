// The window shape: rounded corners from the region, and the colour key cutting out exactly-black pixels.
#include "desktop/form.h"

#include <QPainter>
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
    TForm form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    form.SetClientSize(64, 64);
    form.SetColor(background);
    form.SetTransparentColor(Qt::black);
    (new Centre(&form))->setGeometry(16, 16, 32, 32);
    form.SetWindowRgn(CreateRoundRectRgn(0, 0, form.Width(), form.Height(), 10, 10));
    return form.mask();
}

} // namespace

TEST(FormShape, RoundedCornersCutAndButtonFaceKept)
{
    const QRegion shape = shapeOver(QColor(239, 239, 239));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(63, 63)));
    EXPECT_TRUE(shape.contains(QPoint(5, 5)));
    EXPECT_TRUE(shape.contains(QPoint(1, 32)));
    EXPECT_TRUE(shape.contains(QPoint(32, 32)));
}

TEST(FormShape, BlackBackgroundBecomesSeeThrough)
{
    const QRegion shape = shapeOver(Qt::black);
    EXPECT_FALSE(shape.contains(QPoint(5, 32)));
    EXPECT_FALSE(shape.contains(QPoint(15, 15)));
    EXPECT_TRUE(shape.contains(QPoint(16, 16)));
    EXPECT_TRUE(shape.contains(QPoint(47, 47)));
}
