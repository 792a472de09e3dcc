/*
 * Tests how lengths and areas are formatted and how the measuring tool keeps its shapes as objects
 * in their own layer of a TMapLayersList. FormatDistanceArea takes kilometres or square kilometres
 * and picks a unit by strict thresholds. The Measuring helper builds the tool over its own layers
 * and reads object names from the measuring layer. The tests cover how StartDistanceObject numbers
 * new objects and reuses ones with at most one point, how totals, colours and mode spread over all
 * measuring objects, and what StopMeasuring and outside deletion leave behind.
 */
#include "monitoring/map/MapMeasuring.h"
#include "monitoring/map/uMapLayers.h"

#include <gtest/gtest.h>

namespace {

// Inputs are in km or km²: 0.5 km gives "500.00 m"; an area of 40 km² gives "4.00 ha" with meHe
// and "0.04 km²" with meKM. A value exactly at a threshold stays in the smaller unit, and every
// result has two decimals.
TEST(FormatDistanceArea, PicksTheUnitByStrictThresholds)
{
    using M = TAreaUnit;
    struct Case {
        const char* name;
        bool isArea;
        double value;
        M measure;
        const char* text;
    };
    const Case cases[] = {
        {"half a km in metres", false, 0.5, M::meKM, "500.00 m"},
        {"exactly 1000 m stays in metres", false, 1, M::meKM, "1000.00 m"},
        {"above 1000 m in km", false, 1.5, M::meKM, "1.50 km"},
        {"a length ignores the area unit", false, 1.5, M::meDk, "1.50 km"},
        {"40000 m² in hectares", true, 40, M::meHe, "4.00 ha"},
        {"40000 m² in km²", true, 40, M::meKM, "0.04 km²"},
        {"400 m² in ares", true, 0.4, M::meHe, "4.00 a"},
        {"400 m² in m²", true, 0.4, M::meKM, "400.00 m²"},
        {"5000 m² in decares", true, 5, M::meHe, "5.00 da"},
        {"exactly 1000 m² stays in m²", true, 1, M::meKM, "1000.00 m²"},
        {"exactly 10000 m² stays in decares", true, 10, M::meHe, "10.00 da"},
        {"exactly 100 m² in centiares", true, 0.1, M::meHe, "100.00 ca"},
        {"no area", true, 0, M::meKM, "0.00 m²"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatDistanceArea(c.isArea, c.value, c.measure), QString::fromUtf8(c.text));
    }
}

TEST(FormatDistanceArea, WithoutAnAreaUnitTheCallersTextStays)
{
    // With meDk an area is not formatted, and the text passed in as the fourth argument comes back
    // unchanged.
    EXPECT_EQ(FormatDistanceArea(true, 40, TAreaUnit::meDk, QStringLiteral("before")),
              QStringLiteral("before"));
}

struct Measuring {
    TMapLayersList layers;
    // Declared after layers because the tool is built with a reference to them, and members are
    // built in declaration order.
    TMapMeasuring measuring{layers, nullptr};

    // Null until the first measuring object has created the layer.
    TMapObjectsLayer* layer() const { return layers.Find(kMeasuringLayer.toString()); }
    QStringList names() const
    {
        QStringList out;
        if (const TMapObjectsLayer* l = layer())
            for (int i = 0; i < l->count(); ++i)
                out << l->name(i);
        return out;
    }
    void Points(std::initializer_list<TMapPoint> points)
    {
        for (const TMapPoint& p : points)
            measuring.AddDistancePoint(p);
    }
};

TEST(MapMeasuring, TheTenthDegreeSquareMeasuresItsAreaInEitherUnit)
{
    struct Case {
        TAreaUnit measure;
        const char* area;
    };
    for (const Case& c : {Case{TAreaUnit::meKM, "123.63 km²"}, Case{TAreaUnit::meHe, "12363.12 ha"}}) {
        SCOPED_TRACE(c.area);
        Measuring m;
        m.measuring.measure = c.measure;
        m.measuring.StartDistanceObject();
        // Four corners of a 0.1-degree square at the equator: about 123.63 km², which is 12363.12
        // ha. The area shows both in areaText and as the current object's caption.
        m.Points({MapPoint(0, 0), MapPoint(0, 0.1), MapPoint(0.1, 0.1), MapPoint(0.1, 0)});
        EXPECT_EQ(m.measuring.areaText, QString::fromUtf8(c.area));
        EXPECT_EQ(m.measuring.Current()->Caption(), QString::fromUtf8(c.area));
    }
}

TEST(MapMeasuring, ALineShowsItsLengthOnItsLastPointAndInTheTotalsAndNoArea)
{
    Measuring m;
    int totals = 0;
    m.measuring.OnTotals = [&] { ++totals; };
    m.measuring.StartDistanceObject();
    // One degree of latitude gives 111.19 km, and only the last point's painter carries that
    // caption.
    m.Points({MapPoint(0, 0), MapPoint(1, 0)});
    TDistanceMapObject* obj = m.measuring.Current();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(m.measuring.distanceText, QStringLiteral("111.19 km"));
    EXPECT_EQ(obj->pointPainter(1)->caption(), QStringLiteral("111.19 km"));
    EXPECT_EQ(obj->pointPainter(0)->caption(), QString());
    // A plain line still reports an area, of zero, in the km² setting's smallest unit.
    EXPECT_EQ(m.measuring.areaText, QString::fromUtf8("0.00 m²"));
    // OnTotals fires three times for one start and two added points.
    EXPECT_EQ(totals, 3);
}

TEST(MapMeasuring, ASinglePointHasNoLengthCaption)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    m.Points({MapPoint(42, 23)});
    EXPECT_EQ(m.measuring.Current()->pointPainter(0)->caption(), QString());
    // With one point the total is zero and is shown in metres.
    EXPECT_EQ(m.measuring.distanceText, QStringLiteral("0.00 m"));
}

TEST(MapMeasuring, ANewObjectReusesTheNumberOfOneWithAtMostOnePoint)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    // The first object of a fresh tool is named with number 2.
    EXPECT_EQ(m.names(), QStringList{"$$$_distanceOBJ2"});
    m.Points({MapPoint(0, 0)});
    m.measuring.StartDistanceObject();
    // Starting again while the current object has at most one point reuses it under the same name
    // and clears its points.
    EXPECT_EQ(m.names(), QStringList{"$$$_distanceOBJ2"});
    EXPECT_EQ(m.measuring.Current()->objectsCount(), 0);
    m.Points({MapPoint(0, 0), MapPoint(0, 1)});
    m.measuring.StartDistanceObject();
    // Only an object with two points is kept, and the next start makes a new object numbered 3.
    EXPECT_EQ(m.names(), (QStringList{"$$$_distanceOBJ2", "$$$_distanceOBJ3"}));
    EXPECT_EQ(m.measuring.distanceObjCounter, 3);
}

TEST(MapMeasuring, TotalsRunOverEveryObjectAndOnlyTheCurrentOneHasTheCurrentColours)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    m.Points({MapPoint(0, 0), MapPoint(1, 0)});
    TDistanceMapObject* first = m.measuring.Current();
    m.measuring.StartDistanceObject();
    m.Points({MapPoint(0, 0), MapPoint(1, 0)});
    // The distance total sums every measuring object: two one-degree lines give twice one line's
    // length.
    EXPECT_EQ(m.measuring.distanceText,
              FormatDistanceArea(false, 2 * PointsDistanceKm(MapPoint(0, 0), MapPoint(1, 0)), TAreaUnit::meKM));
    // Objects other than the current one get the "other" colours, and measuring objects cannot be
    // removed from their menu.
    EXPECT_EQ(first->bgColor(), kDistanceOtherFill);
    EXPECT_EQ(first->fgColor(), kDistanceOtherEdge);
    EXPECT_EQ(m.measuring.Current()->bgColor(), kDistanceCurrentFill);
    EXPECT_EQ(m.measuring.Current()->fgColor(), kDistanceCurrentEdge);
    EXPECT_FALSE(first->can_be_removed);
}

TEST(MapMeasuring, SwitchingOffRemovesEveryMeasuringObjectAndResetsTheCounter)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    m.Points({MapPoint(0, 0), MapPoint(1, 0)});
    m.measuring.StartDistanceObject();
    // Stopping removes every measuring object and resets the counter, so numbering starts again at
    // 1.
    m.measuring.StopMeasuring();
    EXPECT_EQ(m.names(), QStringList());
    EXPECT_EQ(m.measuring.distanceObjCounter, 0);
    EXPECT_EQ(m.measuring.Current(), nullptr);
    m.measuring.StartDistanceObject();
    EXPECT_EQ(m.names(), QStringList{"$$$_distanceOBJ1"});
}

TEST(MapMeasuring, AnObjectDeletedByOthersIsNoLongerCurrent)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    m.layers.DeleteObjects(kMeasuringLayer.toString());
    // DestroyRemoved frees the object the tool was pointing at, and the tool must notice that it
    // is gone.
    m.layers.DestroyRemoved();
    EXPECT_EQ(m.measuring.Current(), nullptr);
    // With no current object, adding a point and updating totals must do nothing harmful.
    m.measuring.AddDistancePoint(MapPoint(1, 1));
    m.measuring.UpdateDistanceTotals();
    m.measuring.StartDistanceObject();
    // The counter is not reset by outside deletion, so the next name is number 3.
    EXPECT_EQ(m.names(), QStringList{"$$$_distanceOBJ3"});
}

TEST(MapMeasuring, TheModeReachesEveryMeasuringObject)
{
    Measuring m;
    m.measuring.StartDistanceObject();
    m.Points({MapPoint(0, 0), MapPoint(1, 0)});
    TDistanceMapObject* first = m.measuring.Current();
    m.measuring.StartDistanceObject();
    // The mode is applied to every existing measuring object, and objects started later take it
    // too.
    m.measuring.SetDistanceMode(TDistanceMode::dmPolygon);
    EXPECT_EQ(first->mode, TDistanceMode::dmPolygon);
    EXPECT_EQ(m.measuring.Current()->mode, TDistanceMode::dmPolygon);
    m.measuring.StartDistanceObject();
    EXPECT_EQ(m.measuring.Current()->mode, TDistanceMode::dmPolygon);
}

}  // namespace
