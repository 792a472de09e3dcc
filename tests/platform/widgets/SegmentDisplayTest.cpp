/*
 * Tests the seven-segment display. SegmentCells splits an area into equal cells, right-aligned in
 * the given number of columns, and narrows them when the text has more characters than columns.
 * SegmentPolygons gives a cell's seven segment shapes. The widget tests render text and sample the
 * middle of each segment, comparing it with the on or off colour according to Lit. The last test
 * checks that transparent colours leave the background visible.
 */
#include "platform/widgets/SegmentDisplay.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The lit segments of each character, as letters a (top) to g (middle).
QString Lit(QChar c)
{
    // Segment letters map to polygon indices from 'a' at 0. Any other character, including the
    // space padding, lights nothing.
    switch (c.unicode()) {
    case '0': return QStringLiteral("abcdef");
    case '1': return QStringLiteral("bc");
    case '2': return QStringLiteral("abdeg");
    case '3': return QStringLiteral("abcdg");
    case '4': return QStringLiteral("bcfg");
    case '5': return QStringLiteral("acdfg");
    case '6': return QStringLiteral("acdefg");
    case '7': return QStringLiteral("abc");
    case '8': return QStringLiteral("abcdefg");
    case '9': return QStringLiteral("abcdfg");
    case '-': return QStringLiteral("g");
    default: return {};
    }
}

QPointF Centre(const QPolygonF& polygon)
{
    // The sample point is the middle of the polygon's bounding box.
    return polygon.boundingRect().center();
}

TEST(SegmentDisplayCells, TextAlignsRightAndLongerTextShrinksTheCells)
{
    const QRectF area(0, 0, 120, 20);
    struct Case {
        const char* name;
        int columns, length;
        std::vector<QRectF> cells;
    };
    // The area is 120 wide, so six columns give cells 20 wide. Two characters take the last two
    // columns at x 80 and 100. Eight characters get 120 / 8 = 15 each, starting at x 0.
    const Case cases[] = {
        {"six characters fill six columns", 6, 6,
         {{0, 0, 20, 20}, {20, 0, 20, 20}, {40, 0, 20, 20}, {60, 0, 20, 20}, {80, 0, 20, 20}, {100, 0, 20, 20}}},
        {"two characters take the last two columns", 6, 2, {{80, 0, 20, 20}, {100, 0, 20, 20}}},
        {"eight characters in six columns are all shown", 6, 8,
         {{0, 0, 15, 20}, {15, 0, 15, 20}, {30, 0, 15, 20}, {45, 0, 15, 20}, {60, 0, 15, 20}, {75, 0, 15, 20},
          {90, 0, 15, 20}, {105, 0, 15, 20}}},
        {"no text, no cells", 6, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentCells(area, c.columns, c.length), c.cells);
    }
}

TEST(SegmentDisplayWidget, EachDigitLightsItsSegments)
{
    const QColor on(Qt::white);
    const QColor off(40, 40, 40);
    const struct {
        const char* name;
        QString text;
        int columns;
    } cases[] = {
        {"an odometer padded to six", QStringLiteral("001234"), 6},
        {"the other digits", QStringLiteral("56789-"), 6},
        {"seven digits shown whole in six columns", QStringLiteral("1234567"), 6},
        {"a short text leaves the left columns unlit", QStringLiteral("42"), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentDisplay display;
        display.resize(180, 40);
        display.setColumns(c.columns);
        display.setColors(on, off, Qt::black);
        display.setText(c.text);
        QImage image(display.size(), QImage::Format_ARGB32);
        display.render(&image);
        // This rebuilds what the widget shows: the text left-padded with spaces to the column
        // count, and left as it is when longer. So "42" becomes four spaces and "42", and
        // "1234567" gives seven cells.
        const QString shown = QString(std::max<int>(c.columns - c.text.size(), 0), QLatin1Char(' ')) + c.text;
        // The cells come from the widget's whole rectangle, so the samples land on segments only
        // if the widget lays out over the same area.
        const std::vector<QRectF> cells = SegmentCells(QRectF(display.rect()), c.columns, shown.size());
        ASSERT_EQ(cells.size(), static_cast<size_t>(shown.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto segments = SegmentPolygons(cells[static_cast<size_t>(i)]);
            for (int s = 0; s < kSegmentCount; ++s) {
                const QChar letter = QLatin1Char(static_cast<char>('a' + s));
                SCOPED_TRACE(QStringLiteral("%1 segment %2").arg(shown[i]).arg(letter).toStdString());
                const QRgb px = image.pixel(Centre(segments[static_cast<size_t>(s)]).toPoint());
                // Exact equality means the middle of each segment must be solid on or off colour,
                // with no blending.
                EXPECT_EQ(px, Lit(shown[i]).contains(letter) ? on.rgba() : off.rgba());
            }
        }
    }
}

TEST(SegmentDisplayWidget, TransparentColoursLetTheParentShow)
{
    SegmentDisplay display;
    display.resize(120, 40);
    display.setColors(Qt::white, Qt::transparent, Qt::transparent);
    display.setText(QStringLiteral("1"));
    QImage image(display.size(), QImage::Format_ARGB32);
    image.fill(Qt::blue);
    display.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // No column count is set, so this relies on six columns by default. The "1" sits in the last
    // cell, where index 1 is segment b and index 0 is segment a.
    const auto last = SegmentPolygons(SegmentCells(QRectF(display.rect()), 6, 6).back());
    EXPECT_EQ(image.pixel(Centre(last[1]).toPoint()), QColor(Qt::white).rgba());  // b is lit
    EXPECT_EQ(image.pixel(Centre(last[0]).toPoint()), QColor(Qt::blue).rgba());   // a is not
    // A corner pixel outside any segment keeps the blue background.
    EXPECT_EQ(image.pixel(2, 2), QColor(Qt::blue).rgba());
}

}  // namespace
