/*
 * Checks the built-in monitoring pictures: each list must hold its stated count of square pictures
 * of its side, none blank and no two alike byte for byte. It also checks that ImageListBitmap
 * hands out a separate copy, or a null image for an index outside the list, and that the lit and
 * dark lamp pictures keep their transparent colours in the corners.
 */
#include "monitoring/host/MonitoringPictures.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A picture counts as drawn once any pixel has a non-zero alpha; a wholly transparent one gives
// false.
bool HasVisiblePixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(MonitoringPictures, EveryListHoldsDistinctDrawnPicturesOfItsSize)
{
    struct Case {
        const char* name;
        const TImageList& list;
        int count;
        int side;
    };
    const Case cases[] = {
        {"status icons", TabloWhiteImages(), kStatusImageCount, kStatusImageSide},
        {"service icons", ServiceModuleImages(), 8, kServiceImageSide},
        {"object icons", CarImages32x32x256(), 12, kCarImageSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list.Count(), c.count);
        EXPECT_EQ(c.list.Width(), c.side);
        QSet<QByteArray> seen;
        for (int i = 0; i < c.list.Count(); ++i) {
            SCOPED_TRACE(i);
            const QImage& image = c.list.images[i];
            EXPECT_EQ(image.size(), QSize(c.side, c.side));
            EXPECT_TRUE(HasVisiblePixels(image));
            // The raw pixel bytes serve as the key, so two separate images with identical contents
            // collide in the set.
            const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                                   image.sizeInBytes());
            EXPECT_FALSE(seen.contains(bytes)) << "the same picture twice";
            seen.insert(bytes);
        }
    }
}

TEST(MonitoringPictures, ImageListBitmapGivesACopyOrNone)
{
    const TImageList& list = TabloWhiteImages();
    const QImage copy = ImageListBitmap(list, kInputRedImage);
    EXPECT_EQ(copy, list.images[kInputRedImage]);
    // Equal contents at a different pixel address show the copy has its own buffer rather than
    // sharing the list's.
    EXPECT_NE(copy.constBits(), list.images[kInputRedImage].constBits());
    // One below the range, the count itself and a far index all give a null image.
    for (const int index : {-1, kStatusImageCount, 1000})
        EXPECT_TRUE(ImageListBitmap(list, index).isNull()) << index;
}

TEST(MonitoringPictures, LampCornersHoldTheirTransparentColours)
{
    const QImage on = LedOnPicture(QColor(0, 200, 0));
    const QImage off = LedOffPicture();
    // The pixels at 0 and 15 on each axis hold each lamp's transparent colour, while the lit
    // middle differs from both that colour and the dark lamp's middle.
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)}) {
        EXPECT_EQ(on.pixel(corner), kLedOnTransparent);
        EXPECT_EQ(off.pixel(corner), kLedOffTransparent);
    }
    EXPECT_NE(on.pixel(8, 8), kLedOnTransparent);
    EXPECT_NE(on.pixel(8, 8), off.pixel(8, 8));
}

}  // namespace
