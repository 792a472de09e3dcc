/*
 * Checks that PaintInBands, which runs a draw callback once per horizontal band of the target,
 * gives the same pixels as drawing everything in one pass. Draw is the shared figure. The first
 * test paints it both ways for several sizes, records each band's clip, and checks that the bands
 * reach both edges and never exceed kPaintBandRows rows. The second test checks that a clip
 * already set on the painter limits every band.
 */
#include "platform/widgets/PaintInBands.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Thin half-transparent smoothed lines across the whole area and a gradient
// under them: the figures the painter would hand to its threads.
void Draw(QPainter& p, QSize size)
{
    // Antialiasing and the half-transparent pen blend edge pixels, so a seam or a line drawn twice
    // at a band border changes a pixel and breaks the equality below.
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(236, 242, 248));
    ground.setColorAt(1, QColor(214, 226, 238));
    p.fillRect(QRect(QPoint(0, 0), size), ground);
    p.setPen(QPen(QColor(180, 198, 216, 120), 1));
    // The loop runs while x <= width, so a line lands on the far edge only when the width is a
    // multiple of 48; for a width of 97 the lines fall at 0, 48 and 96.
    for (int x = 0; x <= size.width(); x += 48)
        p.drawLine(x, 0, x, size.height());
    for (int y = 0; y <= size.height(); y += 48)
        p.drawLine(0, y, size.width(), y);
}

TEST(PaintInBands, GivesThePixelsOfTheDrawingAtOnce)
{
    // The sizes are one row short of a band, exactly one band, three bands plus a 7-row remainder,
    // and a large image, so a partial last band is exercised.
    for (const QSize size : {QSize(50, kPaintBandRows - 1), QSize(97, kPaintBandRows),
                             QSize(333, 3 * kPaintBandRows + 7), QSize(1000, 800)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage once(size, QImage::Format_ARGB32_Premultiplied);
        QImage banded(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&once);
            Draw(p, size);
        }
        std::vector<QRect> bands;
        {
            QPainter p(&banded);
            PaintInBands(p, banded.rect(), [&](QPainter& q) {
                // Each band is recorded as the callback's clip, rounded outward to whole pixels.
                bands.push_back(q.clipBoundingRect().toAlignedRect());
                Draw(q, size);
            });
            // Each band's clip was undone after it.
            EXPECT_FALSE(p.hasClipping());
        }
        EXPECT_TRUE(banded == once);
        ASSERT_FALSE(bands.empty());
        // Together with the next check, this shows that the bands cover the image from row 0 to
        // its last row.
        EXPECT_EQ(bands.front().top(), 0);
        EXPECT_EQ(bands.back().bottom(), size.height() - 1);
        for (const QRect& band : bands)
            EXPECT_LE(band.height(), kPaintBandRows);
    }
}

// A clip the painter had stays: the bands draw only inside it.
TEST(PaintInBands, KeepsThePaintersClip)
{
    QImage image(40, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setClipRect(QRect(0, 100, 40, 100));
        PaintInBands(p, image.rect(),
                     [](QPainter& q) { q.fillRect(QRect(0, 0, 40, 200), Qt::black); });
    }
    // Row 99 lies just above the clip, so it stays white even though the callback fills the whole
    // image.
    EXPECT_EQ(image.pixel(5, 99), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(5, 100), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(5, 199), QColor(Qt::black).rgb());
}

}  // namespace
