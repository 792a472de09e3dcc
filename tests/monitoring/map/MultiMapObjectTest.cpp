/*
 * Checks how a TMultiMapObject track or area paints through a MapPaintPass, and how it is written
 * out as KML and as text. Points are added with a TPaintableObject from Painter, whose colour,
 * visibility and size decide the runs, the gaps and the highlight sizes. A paint places each
 * point's pixel, and the tests then read pixels from the image that Done returns. The animation
 * and the selected point's frame keep their state in the object, so the tests that repaint use a
 * new pass each time and check the object between paints. Later tests compare a long track painted
 * from its kept picture with lines drawn by hand, and push painter sizes up to INT_MAX.
 */
#include "tests/support/lib/MapPaintPass.h"

#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "monitoring/map/uUserMapObjects.h"
#include "tests/support/lib/MapColours.h"

#include <QXmlStreamReader>

#include <climits>

#include <gtest/gtest.h>

namespace {

// A painter for a track point: its colour, visibility and dot size.
std::unique_ptr<TPaintableObject> Painter(TColor color, bool visible = true, int size = 0)
{
    // Foreground and background get the same colour; the highlight test passes a size of 4 so that
    // the growth and shrinking can be followed.
    auto p = std::make_unique<TPaintableObject>();
    p->fgColor = color;
    p->bgColor = color;
    p->visible = visible;
    p->size = size;
    return p;
}

// The fill expected inside a thick run is the run colour lightened by 128, the same fill that the
// long-track test passes to DrawThickPolyline.
QColor RunFill(TColor color)
{
    return TColorToQColor(LightenColor(color, 128));
}

TEST(MultiMapObject, AThickRunIsFilledLighterAndEdgedInItsColour)
{
    MapPaintPass pass;
    TMultiMapObject track(nullptr, true);
    // Both points sit on row 100, 100 pixels apart, so probing column 100 crosses the run midway,
    // away from either end.
    track.AddPoint(Painter(kRed), MapPaintPass::At(50, 100));
    track.AddPoint(Painter(kRed), MapPaintPass::At(150, 100));
    pass.Paint(track);
    const QImage& image = pass.Done();
    // Width 3 grows to 3.9 pixels: the centre rows are fill, the rows two
    // away the edge.
    for (const int y : {99, 100, 101})
        EXPECT_TRUE(NearColor(image.pixelColor(100, y), RunFill(kRed))) << y << " " << image.pixelColor(100, y).name().toStdString();
    // The edge rows allow 20 per channel, for the smoothing where edge and fill meet.
    for (const int y : {98, 102})
        EXPECT_TRUE(NearColor(image.pixelColor(100, y), TColorToQColor(kRed), 20)) << y << " " << image.pixelColor(100, y).name().toStdString();
    for (const int y : {96, 104})
        EXPECT_EQ(image.pixelColor(100, y), QColor(Qt::white)) << y;
}

TEST(MultiMapObject, WidthOneDrawsAPlainLineInTheRunColour)
{
    MapPaintPass pass;
    TMultiMapObject track(nullptr, true);
    // A size of 1 gives no corridor: only the centre row is coloured, and rows two away stay
    // white, unlike the width-3 run above.
    track.size = 1;
    track.AddPoint(Painter(kGreen), MapPaintPass::At(50, 100));
    track.AddPoint(Painter(kGreen), MapPaintPass::At(150, 100));
    pass.Paint(track);
    const QImage& image = pass.Done();
    EXPECT_TRUE(NearColor(image.pixelColor(100, 100), TColorToQColor(kGreen)));
    EXPECT_EQ(image.pixelColor(100, 98), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 102), QColor(Qt::white));
}

TEST(MultiMapObject, ColourRunsJoinAtTheChangeAndHiddenPointsLeaveGaps)
{
    MapPaintPass pass;
    TMultiMapObject track(nullptr, true);
    // Row 50: red, red, green, green. Row 150: red, hidden, red, red.
    track.AddPoint(Painter(kRed), MapPaintPass::At(50, 50));
    track.AddPoint(Painter(kRed), MapPaintPass::At(100, 50));
    track.AddPoint(Painter(kGreen), MapPaintPass::At(150, 50));
    track.AddPoint(Painter(kGreen), MapPaintPass::At(200, 50));
    track.AddPoint(Painter(kRed), MapPaintPass::At(200, 150));
    // The hidden point draws neither the segment into it nor the one out of it.
    track.AddPoint(Painter(kRed, false), MapPaintPass::At(150, 150));
    track.AddPoint(Painter(kRed), MapPaintPass::At(100, 150));
    track.AddPoint(Painter(kRed), MapPaintPass::At(50, 150));
    pass.Paint(track);
    const QImage& image = pass.Done();
    struct Probe {
        const char* name;
        int x, y;
        QColor want;
    };
    // Each probe sits midway between two points 50 pixels apart, so it hits the segment and not a
    // dot; (200, 100) lies on the vertical segment from the last green point down to the first
    // point of row 150.
    const Probe probes[] = {
        {"first red segment", 75, 50, RunFill(kRed)},
        {"the green run begins at the last red point", 125, 50, RunFill(kGreen)},
        {"green segment", 175, 50, RunFill(kGreen)},
        {"no segment to the hidden point", 175, 150, QColor(Qt::white)},
        {"none from it", 125, 150, QColor(Qt::white)},
        {"the line goes on after it", 75, 150, RunFill(kRed)},
        {"the change back to red is drawn in red from the last green point", 200, 100, RunFill(kRed)},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearColor(image.pixelColor(p.x, p.y), p.want)) << p.name << ": "
                                                                     << image.pixelColor(p.x, p.y).name().toStdString();
}

TEST(MultiMapObject, TheHighlightTravelsOnePointPerPaintAndShrinks)
{
    TMultiMapObject track(nullptr, true);
    track.animated = true;
    for (int i = 0; i < 6; ++i)
        track.AddPoint(Painter(kRed, true, 4), MapPaintPass::At(40 + 40 * i, 100));

    struct Step {
        int animationPos;             // after the paint
        std::vector<int> highlights;  // after the paint
    };
    // The first used point past the highlight takes it over (size 4 + 10);
    // every other used point's size shrinks by 2 while above 0; then the
    // position moves on by one.
    const Step steps[] = {
        {2, {2, 14, 2, 2, 2, 2}},
        {4, {0, 12, 0, 14, 0, 0}},
        {6, {0, 10, 0, 12, 0, 14}},
        {2, {0, 14, 0, 10, 0, 12}},  // past the last point it starts again
    };
    // Traced: the highlight goes to point 1 and the position becomes 2, then to point 3 (position
    // 4), then point 5 (position 6); with no point past 6 it goes back to point 1. A point that
    // held 14 drops by 2 on each paint after that.
    QColor square;
    for (const Step& s : steps) {
        MapPaintPass pass;
        pass.Paint(track);
        EXPECT_EQ(track.animationPos, s.animationPos);
        EXPECT_EQ(track.highlightSizes(), s.highlights);
        // (86, 94) is 6 pixels right of and above point 1 at (80, 100): inside its square but
        // clear of the track line along row 100.
        square = pass.Done().pixelColor(80 + 6, 100 - 6);
    }
    // Point 1 carries size 14 after the last paint: a square of half side 7
    // in blue at alpha 60.
    EXPECT_TRUE(NearColor(square, OverWhite(0x00FF0000, 60), 4)) << square.name().toStdString();
}

TEST(MultiMapObject, TheSelectedPointsFrameShrinksAndStartsAgain)
{
    TMultiMapObject track(nullptr, true);
    for (int i = 0; i < 3; ++i)
        track.AddPoint(Painter(kRed), MapPaintPass::At(100 + 40 * i, 100));
    // Point 1 is placed at (140, 100), the pixel the callback must report.
    track.selected_pnt = 1;
    std::vector<int> seen;
    QPoint reported;
    track.OnPaintSelected = [&](QPainter&, int i, QPoint xy) {
        seen.push_back(i);
        reported = xy;
    };
    std::vector<int> radii;
    QImage last;
    // Ten paints cover one whole cycle of eight radii, 12 down to 5, plus two more, so the last
    // paint leaves radius 11.
    for (int k = 0; k < 10; ++k) {
        MapPaintPass pass;
        pass.Paint(track);
        radii.push_back(track.selected_radius);
        last = pass.Done();
    }
    EXPECT_EQ(radii, (std::vector<int>{12, 11, 10, 9, 8, 7, 6, 5, 12, 11}));
    EXPECT_EQ(seen, std::vector<int>(10, 1));
    EXPECT_EQ(reported, QPoint(140, 100));
    // Half side 11: the frame's left column is x - 11, its right x + 10.
    const QColor frame = OverWhite(kRed, 90);
    // Row 92 lies above the track line, so only the sides of the frame are probed there.
    EXPECT_TRUE(NearColor(last.pixelColor(140 - 11, 100 - 8), frame, 3));
    EXPECT_TRUE(NearColor(last.pixelColor(140 + 10, 100 - 8), frame, 3));
    EXPECT_EQ(last.pixelColor(140 + 11, 100 - 8), QColor(Qt::white));
}

TEST(MultiMapObject, AnAreaIsFilledEvenOddWithItsCaptionAtTheLastPoint)
{
    MapPaintPass pass;
    TMultiMapObject area(nullptr, true);
    // In dmPolygon mode the points bound an area; the expected fill is kRed at alpha 50 over
    // white.
    area.mode = TDistanceMode::dmPolygon;
    area.SetColor(kRed, kRed);
    // A pentagram: under the even-odd rule its centre is outside.
    const QPoint star[] = {{200, 40}, {259, 221}, {105, 109}, {295, 109}, {141, 221}};
    for (const QPoint& p : star)
        area.AddPoint(Painter(kRed), MapPaintPass::At(p.x(), p.y()));
    area.SetCaption(QStringLiteral("Area"));
    pass.Paint(area);
    const QImage& image = pass.Done();
    // (200, 140) lies in the inner pentagon, which the even-odd rule leaves unfilled; (200, 70)
    // lies in the top spike and is filled.
    EXPECT_EQ(image.pixelColor(200, 140), QColor(Qt::white));
    EXPECT_TRUE(NearColor(image.pixelColor(200, 70), OverWhite(kRed, 50), 4));
    // Coord() gives the last point, (141, 221), where the caption goes.
    EXPECT_EQ(area.Coord(), MapPaintPass::At(141, 221));
}

TEST(MultiMapObject, PointsKeepTheirPixelsWhileTheViewStaysTheSame)
{
    TMultiMapObject track(nullptr, true);
    track.AddPoint(Painter(kRed), MapPaintPass::At(10, 10));
    MapPaintPass pass;
    // Before any paint a point holds kNotPlaced; the paint stores the pixel, so a getPointXY call
    // with the same origin and scale returns it.
    EXPECT_EQ(track.point(0).xy, kNotPlaced);
    pass.Paint(track);
    EXPECT_EQ(track.point(0).xy, QPoint(10, 10));
    EXPECT_EQ(track.getPointXY(0, 0, 1, pass.rect, 0), QPoint(10, 10));
    // Another origin or scale places the point afresh.
    EXPECT_EQ(track.getPointXY(5, 0, 1, pass.rect, 0), QPoint(5, 10));
    // A scale of 2 doubles both coordinates: (10, 10) becomes (20, 20).
    EXPECT_EQ(track.getPointXY(0, 0, 2, pass.rect, 0), QPoint(20, 20));
}

QString CrlfText(std::initializer_list<const char*> lines)
{
    QString out;
    for (const char* line : lines)
        out += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return out;
}

TEST(MultiMapObject, KmlOfATrackIsALineStringAfterTheLookAtAndStyle)
{
    TMultiMapObject track(nullptr, true);
    // The caption holds an ampersand, which must come out escaped as &amp;.
    track.SetCaption(QStringLiteral("Път & обход"));
    // The description holds the sequence that ends a CDATA section, so toKML must split it across
    // two sections, as the third expected line shows.
    track.Description = QStringLiteral("a]]>b");
    track.kml_style = QStringLiteral("red");
    // The LookAt takes the first point, and coordinates are written longitude first, then
    // latitude.
    track.AddPoint(Painter(kRed), MapPoint(42.6959, 23.3219));
    track.AddPoint(Painter(kRed), MapPoint(42.5, 23.25));
    const QString want = CrlfText({
        "      <name>Път &amp; обход</name>",
        "      <description>",
        "        <![CDATA[ a]]]]><![CDATA[>b ]]>",
        "      </description>",
        "      <visibility>1</visibility>",
        "      <LookAt>",
        "        <longitude>23.3219</longitude>",
        "        <latitude>42.6959</latitude>",
        "        <altitude>0</altitude>",
        "        <range>3000</range>",
        "        <tilt>60</tilt>",
        "        <heading>0</heading>",
        "      </LookAt>",
        "      <styleUrl>#red</styleUrl>",
        "      <LineString>",
        "        <coordinates>",
        "          23.3219,42.6959",
        "          23.25,42.5",
        "        </coordinates>",
        "      </LineString>",
    });
    EXPECT_EQ(track.toKML(QString()), want);
}

TEST(MultiMapObject, ATrackWithoutPointsWritesNeitherLookAtNorLine)
{
    TMultiMapObject track(nullptr, true);
    track.SetCaption(QStringLiteral("Empty"));
    const QString kml = track.toKML(QStringLiteral("d"));
    // With no points there is no LookAt and no line, yet the visibility element is still written.
    EXPECT_FALSE(kml.contains(QStringLiteral("LookAt")));
    EXPECT_FALSE(kml.contains(QStringLiteral("LineString")));
    EXPECT_TRUE(kml.contains(QStringLiteral("<visibility>1</visibility>")));
}

TEST(MultiMapObject, ItsTextCarriesTheCaptionButNoPoints)
{
    TMapTexts labels;
    // Both type names come through the factory as a TMultiMapObject, and the cast must succeed for
    // each.
    for (const char* name : {"TMultiMapObject", "TDistanceMapObject"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TMapObject> made = CreateMapObjectByType(QString::fromLatin1(name), nullptr);
        auto* track = dynamic_cast<TMultiMapObject*>(made.get());
        ASSERT_NE(track, nullptr);
        track->SetCaption(QStringLiteral("Measure"));
        track->AddPoint(Painter(kRed), MapPoint(42, 23));
        // The text keeps the caption but leaves the points out, so reading it back gives zero
        // points, and writing it again gives exactly the same text.
        const QString text = track->toString(true);
        EXPECT_TRUE(text.startsWith(QStringLiteral("|type=") + QLatin1String(name) + QLatin1Char('|')));
        EXPECT_FALSE(text.contains(QStringLiteral("objectsCount")));

        std::unique_ptr<TMapObject> back = CreateMapObjectByType(QString::fromLatin1(name), nullptr);
        back->InitFromString(labels, text);
        auto* read = dynamic_cast<TMultiMapObject*>(back.get());
        EXPECT_EQ(read->Caption(), QStringLiteral("Measure"));
        EXPECT_EQ(read->objectsCount(), 0);
        EXPECT_EQ(read->toString(true), text);
        // Its KML stays well formed.
        QXmlStreamReader xml(QStringLiteral("<Placemark>") + read->toKML(QString()) + QStringLiteral("</Placemark>"));
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
}

}  // namespace

namespace {

// The largest difference of any channel between two pictures.
int MaxChannelDifference(const QImage& a, const QImage& b)
{
    // Reads b at a's coordinates, so b must be at least as large as a; alpha is not compared.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

// A zigzag of 300 points 12 pixels apart: long enough to be kept as a picture.
std::unique_ptr<TMultiMapObject> LongTrack()
{
    // x runs from 12 to 360 in steps of 12, 30 points to a row; each row sits 25 pixels below the
    // last, and odd points drop 12 more. Points 12 apart are past the thinning distance, so all
    // 300 are used. Points 0 to 149 are red and the rest green, and dots are off, so only lines
    // are compared.
    auto track = std::make_unique<TMultiMapObject>(nullptr, true);
    track->dots_show = false;
    for (int i = 0; i < 300; ++i)
        track->AddPoint(Painter(i < 150 ? kRed : kGreen), MapPaintPass::At(12 + (i % 30) * 12, 20 + (i / 30) * 25 + (i % 2) * 12));
    return track;
}

TEST(MultiMapObject, ALongTrackLooksTheSameDrawnFromItsPictureAndFollowsChanges)
{
    std::unique_ptr<TMultiMapObject> track = LongTrack();
    // What the lines are: drawn straight on a picture.
    MapPaintPass direct;
    direct.Paint(*track);  // places the points
    MapPaintPass expected;
    {
        std::vector<QPoint> red, green;
        for (int i = 0; i < 300; ++i)
            (i < 150 ? red : green).push_back(track->point(i).xy);
        green.insert(green.begin(), track->point(149).xy);
        DrawThickPolyline(*expected.painter, red, 3, kRed, LightenColor(kRed, 128));
        DrawThickPolyline(*expected.painter, green, 3, kGreen, LightenColor(kGreen, 128));
    }
    // The second paint of an unchanged view comes from the picture.
    MapPaintPass again;
    again.Paint(*track);
    // Up to 2 per channel is allowed between the picture and lines drawn directly.
    EXPECT_LE(MaxChannelDifference(again.Done(), expected.Done()), 2);

    // A painter's colour changes: the lines follow.
    track->pointPainter(10)->fgColor = kGreen;
    MapPaintPass recoloured;
    recoloured.Paint(*track);
    EXPECT_GT(MaxChannelDifference(recoloured.Done(), expected.image), 100);

    // The view moves: so do the lines.
    MapPaintPass moved;
    // A second origin argument of 5 places every point 5 pixels higher, so point 0's new pixel
    // matches the pixel 5 rows below it in the earlier image.
    track->SetPaint(moved.painter.get(), 0, 5, 1.0, moved.rect, moved.rect, TPaintMethod{});
    track->Paint();
    const QImage& m = moved.Done();
    EXPECT_EQ(m.pixelColor(track->point(0).xy), recoloured.image.pixelColor(track->point(0).xy + QPoint(0, 5)));
}

}  // namespace

namespace {

TEST(MultiMapObject, HugePainterSizesAndScalesDrawWithoutOverflow)
{
    // Sizes and scales from a damaged text: the highlight's growth and the
    // squares' corners stay within the integers (UBSan checks this run).
    TMultiMapObject track(nullptr, true);
    track.animated = true;
    track.AddPoint(Painter(kRed, true, 5), MapPaintPass::At(10, 10));
    // Point 1's size is INT_MAX, so adding 10 for the highlight, or doubling for scale 2, would go
    // past the largest int.
    track.AddPoint(Painter(kRed, true, INT_MAX), MapPaintPass::At(40, 10));
    track.selected_pnt = 1;
    for (const double scale : {1.0, 2.0}) {
        MapPaintPass pass;
        pass.Paint(track, scale);
    }
    // The expected INT_MAX shows that the size did not wrap round to a negative value.
    EXPECT_EQ(track.highlightSizes()[1], INT_MAX);
}

}  // namespace
