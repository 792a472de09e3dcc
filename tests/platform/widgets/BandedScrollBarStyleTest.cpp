#include "platform/widgets/BandedScrollBarStyle.h"

#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

QImage Picture(QScrollBar& bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Drawn band by band, a scroll bar of any height has the pixels the
// application's style gives it at once, wherever its slider stands.
TEST(BandedScrollBarStyle, DrawsTheSamePixelsAsTheApplicationsStyle)
{
    constexpr int kBand = BandedScrollBarStyle::kBandRows;
    for (const int height : {kBand - 1, kBand, 3 * kBand + 7, 752}) {
        for (const int value : {0, 37, 100}) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", value " << value);
            QScrollBar plain(Qt::Vertical);
            QScrollBar banded(Qt::Vertical);
            BandedScrollBarStyle::Apply(&banded);
            ASSERT_NE(dynamic_cast<BandedScrollBarStyle*>(banded.style()), nullptr);
            for (QScrollBar* bar : {&plain, &banded}) {
                bar->setRange(0, 100);
                bar->setPageStep(height);
                bar->setValue(value);
                bar->resize(14, height);
            }
            EXPECT_TRUE(Picture(banded) == Picture(plain));
        }
    }
}

}  // namespace
