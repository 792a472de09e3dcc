/*
 * Tests TMapStructure::LoadImage's three outcomes. A readable picture comes back as an image
 * converted to ARGB32 premultiplied. A missing file or a folder gives a value holding a null
 * image. Unreadable or damaged contents give no value at all. MapImageSizeAllowed's pixel limit is
 * checked directly, and also through a huge but tiny PNG that must be refused from its header.
 * MapSetFixture writes the files into a scratch folder.
 */
#include "monitoring/map/uMapStructure.h"

#include "tests/support/lib/MapSetFixture.h"

#include <gtest/gtest.h>

namespace {

// Within JPEG's loss of a plain colour.
bool NearColour(QRgb pixel, const QColor& colour)
{
    // Allows 8 levels per channel, enough for JPEG's loss on a flat colour.
    return std::abs(qRed(pixel) - colour.red()) <= 8 && std::abs(qGreen(pixel) - colour.green()) <= 8 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 8;
}

TEST(MapImages, PicturesLoadByNameAndDamagedOnesAreNone)
{
    MapSetFixture files;
    const QColor orange(255, 128, 0);
    // Each picture has its own size and colour, so a size and pixel check shows which bytes were
    // decoded.
    files.PutImage(QStringLiteral("a.jpg"), orange, {32, 16});
    files.PutImage(QStringLiteral("b.png"), Qt::blue, {8, 4});
    files.PutImage(QStringLiteral("UPPER.JPG"), Qt::green, {8, 8});
    files.PutImage(QStringLiteral("c.bmp"), Qt::red, {4, 4});
    const QByteArray jpeg = *ScratchFolder::Contents(files.PathOf(QStringLiteral("a.jpg")));
    const QByteArray png = *ScratchFolder::Contents(files.PathOf(QStringLiteral("b.png")));
    // The name has ".png" inside it but not at its end, and the file is still expected to load as
    // a picture.
    files.PutBytes(QStringLiteral("tile.png.cache"), png);  // a PNG whatever its name ends with
    files.PutBytes(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3));
    // The decoder alone takes this one for whole.
    files.PutBytes(QStringLiteral("no-end.jpg"), jpeg.left(jpeg.size() - 2));
    files.PutBytes(QStringLiteral("cut.png"), png.left(png.size() / 2));
    // Real PNG bytes under a ".jpg" name are expected to give no value.
    files.PutBytes(QStringLiteral("png-inside.jpg"), png);
    files.PutBytes(QStringLiteral("empty.jpg"), QByteArray());
    files.PutBytes(QStringLiteral("noise.png"), QByteArray(300, '\x7F'));
    // A folder, even with a picture's name, counts like a missing file: a null image, not a
    // refusal.
    files.Folder(QStringLiteral("folder.png"));

    // Picture: a value holding an image. Empty: a value holding a null image. None: no value.
    enum Outcome { Picture, Empty, None };
    struct Case {
        const char* name;
        const char* file;
        Outcome outcome;
        QSize size;
        QColor colour;
    };
    const Case cases[] = {
        {"JPEG", "a.jpg", Picture, {32, 16}, orange},
        {"PNG", "b.png", Picture, {8, 4}, Qt::blue},
        {"upper-case extension through the general loader", "UPPER.JPG", Picture, {8, 8}, Qt::green},
        {"other formats by extension", "c.bmp", Picture, {4, 4}, Qt::red},
        {"\".png\" anywhere in the name", "tile.png.cache", Picture, {8, 4}, Qt::blue},
        {"missing file", "missing.jpg", Empty, {}, {}},
        {"a folder", "folder.png", Empty, {}, {}},
        {"cut-short JPEG", "cut.jpg", None, {}, {}},
        {"JPEG without its end marker", "no-end.jpg", None, {}, {}},
        {"cut-short PNG", "cut.png", None, {}, {}},
        {"PNG bytes under a JPEG name", "png-inside.jpg", None, {}, {}},
        {"empty file", "empty.jpg", None, {}, {}},
        {"noise", "noise.png", None, {}, {}},
    };
    TMapStructure ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QImage> image = ms.LoadImage(files.PathOf(QString::fromLatin1(c.file)));
        switch (c.outcome) {
        case Picture:
            ASSERT_TRUE(image.has_value());
            ASSERT_FALSE(image->isNull());
            // Whatever the file format (JPEG, PNG, BMP), the loaded image is converted to this one
            // format.
            EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(image->size(), c.size);
            // Pixel (1, 1) is sampled inside the flat colour; its raw value is printed in hex if
            // the check fails.
            EXPECT_TRUE(NearColour(image->pixel(1, 1), c.colour)) << std::hex << image->pixel(1, 1);
            break;
        case Empty:
            ASSERT_TRUE(image.has_value());
            EXPECT_TRUE(image->isNull());
            break;
        case None:
            EXPECT_FALSE(image.has_value());
            break;
        }
    }
}

// 10000 × 10000 passing while 10000 × 10001 fails puts the limit between 100,000,000 and
// 100,010,000 pixels. 65536 × 65536 is 2^32, which wraps a 32-bit int to 0 and must still be
// refused. An empty size is refused too.
TEST(MapImages, AnImageLargerThanAnyMapPartIsRefusedFromItsHeader)
{
    const struct {
        const char* name;
        QSize size;
        bool allowed;
    } sizes[] = {
        {"at the limit", {10000, 10000}, true},
        {"one pixel past it", {1, int(kMaxMapImagePixels + 1)}, false},
        {"a row past it", {10000, 10001}, false},
        {"sides whose product overflows an int", {65536, 65536}, false},
        {"no size", {}, false},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapImageSizeAllowed(c.size), c.allowed);
    }

    // One bit a pixel and all alike, the file is a few kilobytes; decoded
    // it would take 400 MB.
    MapSetFixture files;
    // A one-bit image of 10000 × 10001 is past the limit by one row.
    QImage sheet(10000, 10001, QImage::Format_Mono);
    sheet.fill(0);
    ASSERT_TRUE(sheet.save(files.PathOf(QStringLiteral("sheet.png")), "PNG"));
    // Drops the roughly 12.5 MB in-memory sheet (1250 bytes a row) before loading, so only the
    // file on disk is read.
    sheet = QImage();
    TMapStructure ms;
    // Refused with no value, not as a null image.
    EXPECT_FALSE(ms.LoadImage(files.PathOf(QStringLiteral("sheet.png"))).has_value());
}

}  // namespace
