#include "platform/widgets/FlatProgressBar.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The done part of the range is filled from the left, in proportion; the
// rest, and a bar without a range or a value, show the base colour.
TEST(FlatProgressBarWidget, FillsTheDonePartOfItsRangeFromTheLeft)
{
    const struct {
        const char* name;
        int minimum, maximum, value;  // value below the minimum: none set
        bool quarterDone, threeQuartersDone;
    } cases[] = {
        {"none set", 10, 110, 9, false, false},
        {"at the start", 10, 110, 10, false, false},
        {"half way", 10, 110, 60, true, false},
        {"at the end", 10, 110, 110, true, true},
        {"a range of ints from end to end", INT_MIN, INT_MAX, 0, true, false},
        {"busy: no range", 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlatProgressBar bar;
        bar.setFixedSize(102, 12);
        bar.setRange(c.minimum, c.maximum);
        if (c.value >= c.minimum)
            bar.setValue(c.value);
        QImage image(bar.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        bar.render(&image);
        const QRgb done = bar.palette().color(QPalette::Highlight).rgb();
        const QRgb open = bar.palette().color(QPalette::Base).rgb();
        EXPECT_EQ(image.pixel(26, 6), c.quarterDone ? done : open);
        EXPECT_EQ(image.pixel(76, 6), c.threeQuartersDone ? done : open);
        // The frame stays round the whole bar.
        EXPECT_EQ(image.pixel(0, 6), bar.palette().color(QPalette::Mid).rgb());
    }
}

}  // namespace
