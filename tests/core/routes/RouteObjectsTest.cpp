/*
 * Unit tests for route map objects read from pipe-delimited server text. They cover the key/value
 * reader in its plain-search form and its one-pass TPipeKeyValues form, number formatting, caption
 * unescaping, the vertex-count guard, the integer geometry helpers, the point, polygon, corridor,
 * rectangle and car objects, and the factory that picks among them. The helpers at the top write
 * texts in the server's "|key=value|" layout, so object tests can give coordinates in degrees and
 * parse them through InitFromString. Several tests check two paths against each other, so a change
 * to one reader shows up as a mismatch. Border points are asserted one by one, because the shapes
 * treat edges as half-open or strict.
 */
#include "core/routes/RouteObjects.h"

#include "core/records/DeviceRecordBuilder.h"
#include "platform/Numbers.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using TKeys = std::vector<std::pair<QString, QString>>;

// A map-object text as the server writes it: "|key=value|key=value|".
QString MapText(const TKeys& keys)
{
    // The leading pipe is needed because a key is found only right after a '|'; without it the
    // first key would read as absent, as the "key without a pipe before it" case shows.
    QString text = QStringLiteral("|");
    // Every pair ends with '|' because a last value without a closing pipe reads as null.
    for (const auto& [key, value] : keys)
        text += key + u'=' + value + u'|';
    return text;
}

// A polygon or corridor text over vertices given as (lat, lon) in degrees.
QString VerticesText(const std::vector<TMapPoint>& vertices, TKeys extra = {})
{
    // The count is written as the number of vertices, so the object keeps them all. Tests that
    // need another count replace the literal "objectsCount=3" afterwards, which relies on this
    // spelling.
    TKeys keys = {{QStringLiteral("objectsCount"), QString::number(vertices.size())}};
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Six fixed decimals keep every vertex used here exact to the 0.00001-degree unit the
        // shapes work in. For example, 23.00015 is written as "23.000150".
        keys.emplace_back(QStringLiteral("coord.%1.lat").arg(i), QString::number(vertices[i].latuide, 'f', 6));
        keys.emplace_back(QStringLiteral("coord.%1.lon").arg(i), QString::number(vertices[i].longtuide, 'f', 6));
    }
    // Extra keys such as lbl.capt, sizeLX or sizeLY follow the vertices.
    keys.insert(keys.end(), extra.begin(), extra.end());
    return MapText(keys);
}

template <class T>
T Read(const QString& data)
{
    // The object is default-constructed and then filled from text. Nothing InitFromString may
    // return is checked, so parsing is judged only by the fields and by Inside.
    T object;
    object.InitFromString(data);
    return object;
}

// One named probe: a latitude and longitude in degrees, and whether Inside should report them as
// inside.
struct TPositionCase {
    const char* name;
    double lat, lon;
    bool inside;
};

template <class T>
void ExpectInside(const T& object, std::initializer_list<TPositionCase> cases)
{
    for (const TPositionCase& c : cases) {
        // Names the failing probe in the output, since one loop runs many positions.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(object.Inside(c.lat, c.lon), c.inside);
    }
}

TEST(GetPipeKeyValue, FindsAKeyOnlyBetweenPipes)
{
    struct Case {
        const char* name;
        QString text, key, expected;
    };
    // "a longer key ending alike" passes because the search is for "|a=", which "|xa=" does not
    // contain. "empty value" and "absent key" both read as QString(). "a value holding '='" keeps
    // everything up to the next pipe.
    const Case cases[] = {
        {"first key", QStringLiteral("|a=1|b=2|"), QStringLiteral("a"), QStringLiteral("1")},
        {"last key", QStringLiteral("|a=1|b=2|"), QStringLiteral("b"), QStringLiteral("2")},
        {"last value without a closing pipe", QStringLiteral("|a=1|b=2"), QStringLiteral("b"), QString()},
        {"key without a pipe before it", QStringLiteral("a=1|b=2|"), QStringLiteral("a"), QString()},
        {"absent key", QStringLiteral("|a=1|"), QStringLiteral("c"), QString()},
        {"letter case counts", QStringLiteral("|A=1|"), QStringLiteral("a"), QString()},
        {"the first occurrence wins", QStringLiteral("|a=1|a=2|"), QStringLiteral("a"), QStringLiteral("1")},
        {"a longer key ending alike", QStringLiteral("|xa=1|a=2|"), QStringLiteral("a"), QStringLiteral("2")},
        {"a value holding '='", QStringLiteral("|a=b=c|"), QStringLiteral("a"), QStringLiteral("b=c")},
        {"empty value", QStringLiteral("|a=|b=2|"), QStringLiteral("a"), QString()},
        {"key after a piece without '='", QStringLiteral("|junk|a=1|"), QStringLiteral("a"), QStringLiteral("1")},
        {"key inside a value", QStringLiteral("|a=x|b=1|"), QStringLiteral("x|b"), QString()},
        {"empty text", QString(), QStringLiteral("a"), QString()},
        // Vertex keys as the writers spell them are held by number, any
        // other spelling by its text: both read as the plain search does.
        {"a vertex key twice", QStringLiteral("|coord.0.lat=1|coord.0.lat=2|"), QStringLiteral("coord.0.lat"),
         QStringLiteral("1")},
        {"a vertex key after its odd spelling", QStringLiteral("|coord.01.lat=1|coord.1.lat=2|"),
         QStringLiteral("coord.1.lat"), QStringLiteral("2")},
        {"a leading zero is its own key", QStringLiteral("|coord.1.lat=2|coord.01.lat=1|"),
         QStringLiteral("coord.01.lat"), QStringLiteral("1")},
        {"a sign is its own key", QStringLiteral("|coord.+1.lat=1|coord.1.lat=2|coord.+1.lat=3|"),
         QStringLiteral("coord.+1.lat"), QStringLiteral("1")},
        {"a signed key is not the vertex", QStringLiteral("|coord.+1.lon=1|"), QStringLiteral("coord.1.lon"), QString()},
        {"a huge vertex number in a short text", QStringLiteral("|coord.2147483647.lon=5|coord.2147483647.lon=6|"),
         QStringLiteral("coord.2147483647.lon"), QStringLiteral("5")},
        {"a vertex number beyond int", QStringLiteral("|coord.2147483648.lat=5|"), QStringLiteral("coord.2147483648.lat"),
         QStringLiteral("5")},
        {"a last vertex value without a closing pipe", QStringLiteral("|coord.0.lat=1|coord.0.lon=2"),
         QStringLiteral("coord.0.lon"), QString()},
        {"an empty vertex value", QStringLiteral("|coord.0.lat=|coord.0.lat=1|"), QStringLiteral("coord.0.lat"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first goes through the plain search, which is the reference the one-pass
        // reader is held to below.
        EXPECT_EQ(GetPipeKeyValue(c.text, c.key), c.expected);
        // The one-pass reader of the objects gives the same for keys without
        // "|" and "=", a null text where the search gives one, and finds the
        // key exactly where "|key=" occurs.
        if (!c.key.contains(u'|')) {
            const TPipeKeyValues keys(c.text);
            EXPECT_EQ(keys.Value(c.key), c.expected);
            // Nullness is compared separately because QString equality treats empty and null
            // alike, so EXPECT_EQ alone would miss a null/empty difference.
            EXPECT_EQ(keys.Value(c.key).isNull(), GetPipeKeyValue(c.text, c.key).isNull());
            // Contains follows the literal "|key=" search even when Value is null. For example,
            // "|a=1|b=2" contains b but gives it no value.
            EXPECT_EQ(keys.Contains(c.key), c.text.contains(u'|' + c.key + u'='));
        }
    }
}

TEST(TPipeKeyValues, VerticesByNumberReadAsTheirWritersKeys)
{
    // The texts mix duplicates, an empty value, a missing closing pipe, odd spellings ("01", "+1",
    // empty), huge vertex numbers, a text without vertices and a null text.
    const QString texts[] = {
        QStringLiteral("|coord.0.lat=1|coord.0.lon=2|coord.1.lat=3|coord.0.lat=9|coord.1.lon=|coord.2.lon=4"),
        QStringLiteral("|coord.01.lat=1|coord.+1.lon=2|coord.1.lat=3|coord..lon=4|coord.0.lon=5|"),
        QStringLiteral("|coord.2000000000.lat=1|coord.2000000000.lon=2|coord.2.lat=3|"),
        QStringLiteral("|x=1|"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const TPipeKeyValues keys(text);
        // IntToStr writes the writers' spelling, so -1 becomes "coord.-1.lat", which no text
        // holds. INT_MAX probes the top of the int range.
        for (int i : {-1, 0, 1, 2, 3, 2000000000, INT_MAX}) {
            for (const TVertexAxis axis : {TVertexAxis::Lat, TVertexAxis::Lon}) {
                const QString key = QStringLiteral("coord.") + IntToStr(i)
                                    + (axis == TVertexAxis::Lat ? QStringLiteral(".lat") : QStringLiteral(".lon"));
                SCOPED_TRACE(key.toStdString());
                // Vertex looks a key up by number and axis instead of by building its text.
                const std::optional<QStringView> value = keys.Vertex(i, axis);
                // ASSERT stops the iteration before value is dereferenced when the presence check
                // fails.
                ASSERT_EQ(value.has_value(), text.contains(u'|' + key + u'='));
                if (value) {
                    EXPECT_EQ(value->toString(), GetPipeKeyValue(text, key));
                    // This catches the "coord.1.lon=" case, where the key is present but its value
                    // is empty.
                    EXPECT_EQ(value->isNull(), GetPipeKeyValue(text, key).isNull());
                }
                // Absent and unreadable vertices must fall back to the same default, -7, through
                // both the numbered and the text lookup.
                EXPECT_EQ(keys.VertexReal(i, axis, -7), keys.Real(key, -7));
            }
        }
    }
}

TEST(ObjectTextReal, FifteenDigitsFixedInTheMiddleRangeScientificOutside)
{
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // The cases mark the range edges. 999999999999999.9 rounds to 15 significant digits as
    // 1000000000000000, which lands in the scientific range and prints "1E15". 0.1 + 0.2, stored
    // as 0.30000000000000004, prints "0.3" once trimmed to 15 digits.
    const Case cases[] = {
        {"a latitude", 42.6959, "42.6959"},
        {"a single value widened", static_cast<double>(45.3f), "45.2999992370605"},
        {"below the fixed range", 1e-5, "1E-5"},
        {"the lowest fixed value", 1e-4, "0.0001"},
        {"the first scientific value", 1e15, "1E15"},
        {"above the fixed range", 1e16, "1E16"},
        {"a mantissa with digits", -1.5e20, "-1.5E20"},
        {"negative zero", -0.0, "0"},
        {"zero", 0.0, "0"},
        {"a whole number", 100, "100"},
        {"a negative fraction", -0.25, "-0.25"},
        {"the largest fixed value", 999999999999999.0, "999999999999999"},
        {"rounding up into the scientific range", 999999999999999.9, "1E15"},
        {"fifteen digits at most", 0.1 + 0.2, "0.3"},
        {"a small fixed value", 0.000123456789012345678, "0.000123456789012346"},
        {"not a number", std::nan(""), "NAN"},
        {"infinity", -HUGE_VAL, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectTextReal(c.value), QString::fromLatin1(c.text));
    }
    // Inside the fixed range the platform's FloatToStr gives the same text;
    // outside it the platform stays fixed ("0.00001"), stored texts do not.
    for (double v : {42.6959, static_cast<double>(45.3f), 1e-4, 100.0, 123456789012345.0, -0.1 - 0.2, 7.5e-4}) {
        EXPECT_EQ(ObjectTextReal(v), FloatToStr(v)) << v;
    }
    // 1e-5 pins the split: the platform formatter stays fixed here, while ObjectTextReal gave
    // "1E-5" above.
    EXPECT_EQ(FloatToStr(1e-5), QStringLiteral("0.00001"));
    // What is written reads back through the field reader to 15 digits.
    for (double v : {42.6959, 1e-5, 1.5e20, -7.25e-9}) {
        // The value is wrapped in "|v=…|" because the reader needs the closing pipe.
        const TPipeKeyValues keys(QStringLiteral("|v=") + ObjectTextReal(v) + u'|');
        // A relative tolerance of 1e-14 is about the 15 significant digits written.
        EXPECT_NEAR(keys.Real(QStringLiteral("v"), 0), v, std::abs(v) * 1e-14) << v;
    }
}

TEST(UnescapeObjectCaption, TurnsTheWritersEscapesBackIntoMarkup)
{
    struct Case {
        const char* name;
        QString stored, caption;
    };
    // Escaped <CR><LF> and a raw CR LF each become a single <br>, and <SEP> becomes '|'. A raw LF,
    // other angle-bracket markup and cut-off escapes pass through unchanged.
    const Case cases[] = {
        {"escaped CR LF is one break", QStringLiteral("a<CR><LF>b<SEP>c"), QStringLiteral("a<br>b|c")},
        {"lone escaped CR", QStringLiteral("a<CR>b"), QStringLiteral("a<br>b")},
        {"lone escaped LF", QStringLiteral("a<LF>b"), QStringLiteral("a<br>b")},
        {"raw CR LF and CR", QStringLiteral("a\r\nb\rc"), QStringLiteral("a<br>b<br>c")},
        {"a raw LF stays", QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {"other markup stays", QStringLiteral("<b>x</b><#FF0000>y"), QStringLiteral("<b>x</b><#FF0000>y")},
        {"cut escapes stay", QStringLiteral("<SE <CR <"), QStringLiteral("<SE <CR <")},
        {"no second pass", QStringLiteral("<<SEP>SEP>"), QStringLiteral("<|SEP>")},
        {"Cyrillic", QStringLiteral("Път<SEP>1"), QStringLiteral("Път|1")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnescapeObjectCaption(c.stored), c.caption);
    }
}

TEST(PolygonObject, TitleReadsLikeAMapObjectsCaption)
{
    // The polygon and the line object both unescape lbl.capt into their title, the same way
    // UnescapeObjectCaption does.
    const auto polygon = Read<TTrUserPolygonObject>(VerticesText(
        {MapPoint(42, 23), MapPoint(42, 24), MapPoint(43, 23)},
        {{QStringLiteral("lbl.capt"), QStringLiteral("Yard<CR><LF>North<SEP>2")}}));
    EXPECT_EQ(polygon.title, QStringLiteral("Yard<br>North|2"));
    const auto line = Read<TTrUserLineObject>(VerticesText(
        {MapPoint(42, 23), MapPoint(42, 24)}, {{QStringLiteral("lbl.capt"), QStringLiteral("A<SEP>B")}}));
    EXPECT_EQ(line.title, QStringLiteral("A|B"));
}

TEST(ReadObjectsCount, NeverExceedsTheVerticesTheTextHolds)
{
    const TKeys threeVertices = {
        {QStringLiteral("coord.0.lat"), QStringLiteral("42")}, {QStringLiteral("coord.0.lon"), QStringLiteral("23")},
        {QStringLiteral("coord.1.lat"), QStringLiteral("42")}, {QStringLiteral("coord.1.lon"), QStringLiteral("24")},
        {QStringLiteral("coord.2.lat"), QStringLiteral("43")}, {QStringLiteral("coord.2.lon"), QStringLiteral("23")},
    };
    // Prepends three complete vertices, so each case varies only the count or the extra keys.
    auto with = [&threeVertices](TKeys keys) {
        keys.insert(keys.begin(), threeVertices.begin(), threeVertices.end());
        return MapText(keys);
    };
    struct Case {
        const char* name;
        QString text;
        int expected;
    };
    // Every expected value equals the smaller of the written count and the number of vertex
    // numbers that hold both a lat key and a lon key in writers' spelling. For example, with
    // vertex 1 missing its longitude, vertices 0 and 2 still give 2. A missing, unreadable or
    // negative count gives 0.
    const Case cases[] = {
        {"count as written", with({{QStringLiteral("objectsCount"), QStringLiteral("3")}}), 3},
        {"fewer than written", with({{QStringLiteral("objectsCount"), QStringLiteral("1")}}), 1},
        {"no count", with({}), 0},
        {"unreadable count", with({{QStringLiteral("objectsCount"), QStringLiteral("x")}}), 0},
        {"negative count", with({{QStringLiteral("objectsCount"), QStringLiteral("-5")}}), 0},
        {"huge count", with({{QStringLiteral("objectsCount"), QStringLiteral("2147483647")}}), 3},
        {"a vertex with its latitude only",
         MapText({{QStringLiteral("objectsCount"), QStringLiteral("3")},
                  {QStringLiteral("coord.0.lat"), QStringLiteral("1")}, {QStringLiteral("coord.0.lon"), QStringLiteral("1")},
                  {QStringLiteral("coord.1.lat"), QStringLiteral("1")},
                  {QStringLiteral("coord.2.lat"), QStringLiteral("1")}, {QStringLiteral("coord.2.lon"), QStringLiteral("1")}}),
         2},
        {"a vertex with its longitude only",
         MapText({{QStringLiteral("objectsCount"), QStringLiteral("3")},
                  {QStringLiteral("coord.0.lon"), QStringLiteral("1")},
                  {QStringLiteral("coord.1.lat"), QStringLiteral("1")}, {QStringLiteral("coord.1.lon"), QStringLiteral("1")}}),
         1},
        {"a field given twice counts once",
         MapText({{QStringLiteral("objectsCount"), QStringLiteral("3")},
                  {QStringLiteral("coord.0.lat"), QStringLiteral("1")}, {QStringLiteral("coord.0.lon"), QStringLiteral("1")},
                  {QStringLiteral("coord.0.lat"), QStringLiteral("2")}, {QStringLiteral("coord.1.lat"), QStringLiteral("1")},
                  {QStringLiteral("coord.1.lat"), QStringLiteral("2")}}),
         1},
        {"huge numbers in a short text count",
         with({{QStringLiteral("objectsCount"), QStringLiteral("9")},
               {QStringLiteral("coord.2000000000.lat"), QStringLiteral("1")},
               {QStringLiteral("coord.2000000000.lon"), QStringLiteral("1")},
               {QStringLiteral("coord.2147483647.lon"), QStringLiteral("1")}}),
         4},
        {"numbers beyond int do not count",
         with({{QStringLiteral("objectsCount"), QStringLiteral("9")},
               {QStringLiteral("coord.2147483648.lat"), QStringLiteral("1")},
               {QStringLiteral("coord.2147483648.lon"), QStringLiteral("1")}}),
         3},
        {"a writers' key beside an odd spelling of its pair",
         with({{QStringLiteral("objectsCount"), QStringLiteral("9")},
               {QStringLiteral("coord.3.lat"), QStringLiteral("1")}, {QStringLiteral("coord.03.lon"), QStringLiteral("1")},
               {QStringLiteral("coord.+4.lat"), QStringLiteral("1")}, {QStringLiteral("coord.4.lon"), QStringLiteral("1")}}),
         3},
        {"numbers not as the writers spell them",
         MapText({{QStringLiteral("objectsCount"), QStringLiteral("3")},
                  {QStringLiteral("coord.01.lat"), QStringLiteral("1")}, {QStringLiteral("coord.01.lon"), QStringLiteral("1")},
                  {QStringLiteral("coord.+2.lat"), QStringLiteral("1")}, {QStringLiteral("coord.+2.lon"), QStringLiteral("1")},
                  {QStringLiteral("coord..lat"), QStringLiteral("1")}, {QStringLiteral("coord..lon"), QStringLiteral("1")}}),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is a temporary built from each case's text.
        EXPECT_EQ(ReadObjectsCount(TPipeKeyValues(c.text)), c.expected);
    }
}

TEST(PointInPolygonEvenOdd, EdgesAndShapesOfAnySize)
{
    // An L whose inner corner is at (10, 10), and the same L upside down.
    const TMyPointArray upperEdge = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    const TMyPointArray lowerEdge = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}};
    const TMyPointArray square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The slanted edge runs from (INT_MAX, INT_MIN) to (INT_MIN, INT_MAX), on the line x + y = -1.
    // So (0, -10) is inside, while (0, 10) lies just past it. Crossing math over this span
    // overflows 32 bits.
    const TMyPointArray huge = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    struct Case {
        const char* name;
        const TMyPointArray& polygon;
        TUnitPoint p;
        bool inside;
    };
    const Case cases[] = {
        {"centre", square, {5, 5}, true},
        {"outside", square, {15, 5}, false},
        {"left edge", square, {0, 5}, true},
        {"right edge", square, {10, 5}, false},
        {"lower edge", lowerEdge, {15, 10}, true},
        {"upper edge", upperEdge, {15, 10}, false},
        {"beyond both ends of the axis", huge, {0, -10}, true},
        {"just past the slanted edge", huge, {0, 10}, false},
        {"no vertices", TMyPointArray{}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointInPolygonEvenOdd(c.p, c.polygon), c.inside);
    }
}

TEST(PointStrictlyInRect, TheBorderIsOutside)
{
    // X runs from 0 to 10 and Y from 0 to 20. The probes sit on each of the four borders.
    const TUnitRect r{0, 0, 10, 20};
    EXPECT_TRUE(PointStrictlyInRect({5, 5}, r));
    for (TUnitPoint p : {TUnitPoint{0, 5}, TUnitPoint{10, 5}, TUnitPoint{5, 0}, TUnitPoint{5, 20}}) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        EXPECT_FALSE(PointStrictlyInRect(p, r));
    }
}

TEST(PointObject, TheBoxTakesRLatAlongTheLongitude)
{
    // The fields are in this order: cLat, cLon, rLat, a fourth half-width, the title and the three
    // speed values.
    const auto point = Read<TTrUserPointMapObject>(
        QStringLiteral("42.5|23.5|0.01|0.001|Depot|10|90|1"));
    EXPECT_EQ(point.title, QStringLiteral("Depot"));
    EXPECT_EQ(point.rSpeedMin, 10);
    EXPECT_EQ(point.rSpeedMax, 90);
    EXPECT_EQ(point.rSpeedAlert, 1);
    // With X = lon × 1e5, 23.5 ± 0.01 gives 2349000 to 2351000. With Y = lat × 1e5, 42.5 ± 0.001
    // from the fourth field gives 4249900 to 4250100.
    EXPECT_EQ(point.bRECT, (TUnitRect{2349000, 4249900, 2351000, 4250100}));
    // 0.005 north is outside because the box reaches only 0.001 north. 23.51 lies on the strict
    // east border.
    ExpectInside(point, {
        {"centre", 42.5, 23.5, true},
        {"0.005 east", 42.5, 23.505, true},
        {"0.005 west", 42.5, 23.495, true},
        {"0.0005 north", 42.5005, 23.5, true},
        {"0.005 north", 42.505, 23.5, false},
        {"on the box's east border", 42.5, 23.51, false},
    });
    // Squared degrees against the unsquared mean half-width: with half-widths
    // of 2 degrees the corners of the box are outside.
    const auto wide = Read<TTrUserPointMapObject>(QStringLiteral("42|23|2|2|Wide|0|0|0"));
    ExpectInside(wide, {
        {"1 degree north-east", 43, 24, true},
        {"1.9 degrees north-east", 43.9, 24.9, false},
    });
    // getLatLon on the point object returns its centre.
    EXPECT_EQ(point.getLatLon(0), MapPoint(42.5, 23.5));
}

TEST(PointObject, UnreadableFieldsReadAsZero)
{
    // "x" reads as 0, and the fields that are not given read as 0 or empty.
    const auto point = Read<TTrUserPointMapObject>(QStringLiteral("x|23.5"));
    EXPECT_EQ(point.cLat, 0);
    EXPECT_EQ(point.cLon, 23.5);
    EXPECT_EQ(point.rLat, 0);
    EXPECT_TRUE(point.title.isEmpty());
    // With a zero half-width along latitude, the strict box excludes even the centre.
    EXPECT_FALSE(point.Inside(0, 23.5));
}

TEST(PolygonObject, EdgesSizesAndHostileCounts)
{
    // A triangle of 1 x 1 degree with its slanted edge on lat + lon = 66:
    // its crossing products no longer fit in 32 bits.
    const auto triangle = Read<TTrUserPolygonObject>(VerticesText(
        {MapPoint(42, 23), MapPoint(42, 24), MapPoint(43, 23)}, {{QStringLiteral("lbl.capt"), QStringLiteral("Yard")}}));
    EXPECT_EQ(triangle.title, QStringLiteral("Yard"));
    EXPECT_EQ(triangle.getLatLon(0), MapPoint(42, 23));
    ExpectInside(triangle, {
        {"inside the slanted edge", 42.3, 23.6, true},
        {"beyond the slanted edge", 42.3, 23.8, false},
        {"on the box's west border", 42.3, 23, false},
        {"outside the box", 41.9, 23.5, false},
    });

    // The L shapes of the even-odd test, 1 unit = 0.00001 degree.
    auto lShape = [](std::vector<std::pair<int, int>> xy) {
        std::vector<TMapPoint> v;
        for (auto [x, y] : xy)
            v.push_back(MapPoint(42 + y / 1e5, 23 + x / 1e5));
        return Read<TTrUserPolygonObject>(VerticesText(v));
    };
    ExpectInside(lShape({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {0, 20}}),
                 {{"on a lower edge", 42.0001, 23.00015, true}});
    ExpectInside(lShape({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}),
                 {{"on an upper edge", 42.0001, 23.00015, false}});

    struct Case {
        const char* name;
        QString text;
    };
    const QString triangleKeys = VerticesText({MapPoint(42, 23), MapPoint(42, 24), MapPoint(43, 23)});
    // Each text yields fewer than three usable vertices, so no probe may be inside.
    const Case empty[] = {
        {"no vertices", MapText({{QStringLiteral("objectsCount"), QStringLiteral("0")}})},
        {"negative count", QString(triangleKeys).replace(QStringLiteral("objectsCount=3"), QStringLiteral("objectsCount=-3"))},
        {"two vertices", VerticesText({MapPoint(42, 23), MapPoint(43, 24)})},
        {"empty text", QString()},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        const auto polygon = Read<TTrUserPolygonObject>(c.text);
        for (TMapPoint p : {MapPoint(0, 0), MapPoint(42.5, 23.5), MapPoint(42.3, 23.6)})
            EXPECT_FALSE(polygon.Inside(p.latuide, p.longtuide));
    }
    const auto huge = Read<TTrUserPolygonObject>(
        QString(triangleKeys).replace(QStringLiteral("objectsCount=3"), QStringLiteral("objectsCount=2147483647")));
    // The huge written count is capped at the three vertices actually present.
    EXPECT_EQ(huge.getPoints().size(), 3u);
    EXPECT_TRUE(huge.Inside(42.3, 23.6));
}

TEST(CorridorObject, WidthAndLengthenedEnds)
{
    // These are the corridor sizes: sizeLX lengthens the ends and sizeLY sets the width.
    const TKeys widths = {{QStringLiteral("sizeLX"), QStringLiteral("0.01")},
                          {QStringLiteral("sizeLY"), QStringLiteral("0.002")},
                          {QStringLiteral("lbl.capt"), QStringLiteral("Road")}};
    // Along the latitude 42.5 from 23.0 east to 23.1: its half-width is
    // sizeLY, and its ends reach sizeLX further.
    const auto eastward = Read<TTrUserLineObject>(VerticesText({MapPoint(42.5, 23.0), MapPoint(42.5, 23.1)}, widths));
    EXPECT_EQ(eastward.title, QStringLiteral("Road"));
    // 23.105 lies 0.005 past the east end, within the 0.01 lengthening; 23.115 lies 0.015 past it,
    // outside.
    ExpectInside(eastward, {
        {"on the line", 42.5, 23.05, true},
        {"half a width north", 42.501, 23.05, true},
        {"half a width south", 42.499, 23.05, true},
        {"one and a half widths north", 42.503, 23.05, false},
        {"beyond the east end, within the lengthening", 42.5, 23.105, true},
        {"beyond the west end, within the lengthening", 42.5, 22.995, true},
        {"beyond the lengthening", 42.5, 23.115, false},
    });
    // Northward from 42.5 to 42.6 along 23.0, then east: each segment its own quad.
    const auto bend = Read<TTrUserLineObject>(
        VerticesText({MapPoint(42.5, 23.0), MapPoint(42.6, 23.0), MapPoint(42.6, 23.2)}, widths));
    // Eight points are two segments with four corners each.
    EXPECT_EQ(bend.getPoints().size(), 8u);
    // The last probe lies inside the overall bounding box but in neither quad, so Inside must test
    // the quads and not just the box.
    ExpectInside(bend, {
        {"half a width east of the first segment", 42.55, 23.005, true},
        {"one and a half widths east of the first segment", 42.55, 23.015, false},
        {"beside the second segment", 42.601, 23.1, true},
        {"in the bend's box, near neither", 42.55, 23.1, false},
    });

    const auto single = Read<TTrUserLineObject>(VerticesText({MapPoint(42.5, 23.0)}, widths));
    // A single vertex forms no segment, so no quad is built.
    EXPECT_TRUE(single.getPoints().empty());
    EXPECT_FALSE(single.Inside(42.5, 23.0));
    // Without sizes the half-widths are 100 degrees.
    const auto wide = Read<TTrUserLineObject>(VerticesText({MapPoint(42.5, 23.0), MapPoint(42.5, 23.1)}));
    // 43.5 is one degree north, far inside the default 100-degree half-width.
    EXPECT_TRUE(wide.Inside(43.5, 23.05));
}

TEST(RectangleObject, XIsTheLatitudeAndTheBorderIsOutside)
{
    // Both corner orders must give the same rectangle.
    for (const QString& text : {QStringLiteral("42.0|23.0|42.1|23.2|Gate"), QStringLiteral("42.1|23.2|42.0|23.0|Gate")}) {
        SCOPED_TRACE(text.toStdString());
        const auto rect = Read<TTrUserRectObject>(text);
        EXPECT_EQ(rect.title, QStringLiteral("Gate"));
        // X holds the latitude: 42.0 × 1e5 = 4200000.
        EXPECT_EQ(rect.myRect, (TUnitRect{4200000, 2300000, 4210000, 2320000}));
        ExpectInside(rect, {
            {"inside", 42.05, 23.1, true},
            {"southern border", 42.0, 23.1, false},
            {"eastern border", 42.05, 23.2, false},
            {"lat and lon swapped", 23.1, 42.05, false},
        });
    }
}

TEST(CarObject, IndexOfNarrowsToASample)
{
    const TDateTimeArray three = {10, 20, 30};
    struct Case {
        const char* name;
        TDateTimeArray dates;
        TDateTime dt;
        int expected;
    };
    // For two samples, 15 gives the later index. For three, 15 gives 0 and 25 gives 2, so the
    // result is neither always the earlier nor always the nearest sample. NaN gives -1.
    const Case cases[] = {
        {"no samples", {}, 10, -1},
        {"before the first", three, 5, 0},
        {"after the last", three, 35, 2},
        {"equal to the middle", three, 20, 1},
        {"equal to the first", three, 10, 0},
        {"between two samples", {10, 20}, 15, 1},
        {"between the first and second of three", three, 15, 0},
        {"between the second and third of three", three, 25, 2},
        {"no number", three, std::nan(""), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTrCarObject::IndexOf(c.dates, c.dt), c.expected);
    }
}

TEST(CarObject, FollowsTheSampleForTheTime)
{
    // 42°30' N 23°20' E at 12:00, 42°31' N 23°21' E at 12:10, radius 100 m.
    const auto car = Read<TTrCarObject>(MapText({
        {QStringLiteral("name"), QStringLiteral("Truck 7")},
        {QStringLiteral("radius"), QStringLiteral("100")},
        {QStringLiteral("user_id"), QStringLiteral("77")},
        // Positions as the device records write them.
        {QStringLiteral("points"), QStringLiteral("240101,120000,%1,%2;240101,121000,%3,%4;")
                                       .arg(NmeaLatitudeText(42.5), NmeaLongitudeText(23 + 20 / 60.0),
                                            NmeaLatitudeText(42 + 31 / 60.0), NmeaLongitudeText(23 + 21 / 60.0))},
    }));
    EXPECT_EQ(car.title, QStringLiteral("Truck 7"));
    EXPECT_EQ(car.Fuser_id, 77);
    ASSERT_EQ(car.dates.size(), 2u);
    // getRadius(true) returns the radius key unchanged, in metres.
    EXPECT_NEAR(car.getRadius(true), 100, 1e-9);
    const TDateTime noon = EncodeDateTime(2024, 1, 1, 12, 0, 0);
    const TDateTime tenPast = EncodeDateTime(2024, 1, 1, 12, 10, 0);
    EXPECT_EQ(car.dates[0], noon);
    EXPECT_NEAR(car.points[1].latuide, 42 + 31 / 60.0, 1e-5);
    EXPECT_NEAR(car.points[1].longtuide, 23 + 21 / 60.0, 1e-5);

    // The probes use the parsed positions, since the NMEA text rounds the written degrees
    // slightly.
    const double lat0 = car.points[0].latuide, lon0 = car.points[0].longtuide;
    const double lat1 = car.points[1].latuide, lon1 = car.points[1].longtuide;
    struct Case {
        const char* name;
        TDateTime dt;
        double lat, lon;
        bool inside;
    };
    // At five past, IndexOf picks the later sample, so only the second position matches. A degree
    // of latitude is about 111 km, so 0.0008 is about 89 m and 0.001 about 111 m. At 42.5° a
    // degree of longitude is about 82 km, so 0.0012 is about 98 m and 0.0013 about 107 m.
    const Case cases[] = {
        {"at the first sample", noon, lat0, lon0, true},
        {"before the first sample, at it", noon - 1, lat0, lon0, true},
        {"between the samples: the later one", IncSecond(noon, 300), lat1, lon1, true},
        {"between the samples: not the earlier one", IncSecond(noon, 300), lat0, lon0, false},
        {"after the last sample, at the first", tenPast + 1, lat0, lon0, false},
        {"within 100 m north", tenPast, lat1 + 0.0008, lon1, true},
        {"beyond 100 m north", tenPast, lat1 + 0.001, lon1, false},
        {"within 100 m east", tenPast, lat1, lon1 + 0.0012, true},
        {"beyond 100 m east", tenPast, lat1, lon1 + 0.0013, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(car.InsideDT(c.dt, c.lat, c.lon), c.inside);
    }
    // A time before the first sample resolves to the first position.
    EXPECT_EQ(car.getLatLon(noon - 1), car.points[0]);

    // Without samples, even a 100 km radius matches nothing, and the position is a default
    // TMapPoint.
    const auto noSamples = Read<TTrCarObject>(MapText({{QStringLiteral("radius"), QStringLiteral("100000")}}));
    EXPECT_FALSE(noSamples.InsideDT(noon, 0, 0));
    EXPECT_EQ(noSamples.getLatLon(noon), TMapPoint{});
}

TEST(CreateRouteObject, MakesTheClassTheItemNames)
{
    const QString region = VerticesText({MapPoint(42, 23), MapPoint(42, 24), MapPoint(43, 23)});
    struct Case {
        QString item;
        bool made;
        int pntId;
        const char* kind;
    };
    // Items have the layout "id|class|rest". PNT and TUserPointMapObject both make a point. An
    // unreadable id still makes an object, with pnt_id 0. Class names match case-sensitively, and
    // unknown classes, a lone id and an empty item make nothing.
    const Case cases[] = {
        {QStringLiteral("5|PNT|42.5|23.5|0.01|0.01|Depot|0|0|0"), true, 5, typeid(TTrUserPointMapObject).name()},
        {QStringLiteral("6|TUserPointMapObject|42.5|23.5|0.01|0.01|Depot|0|0|0"), true, 6, typeid(TTrUserPointMapObject).name()},
        {QStringLiteral("7|TUserRegionMapObject|") + region, true, 7, typeid(TTrUserPolygonObject).name()},
        {QStringLiteral("8|TUserLineObject|") + region, true, 8, typeid(TTrUserLineObject).name()},
        {QStringLiteral("9|TUserRectObject|42|23|43|24|Gate"), true, 9, typeid(TTrUserRectObject).name()},
        {QStringLiteral("10|TUserCarObject||name=Truck|"), true, 10, typeid(TTrCarObject).name()},
        {QStringLiteral("x|PNT|42.5|23.5|0.01|0.01|Depot|0|0|0"), true, 0, typeid(TTrUserPointMapObject).name()},
        {QStringLiteral("11|pnt|42.5|23.5"), false, 0, nullptr},
        {QStringLiteral("12|TUserCircleObject|42.5|23.5"), false, 0, nullptr},
        {QStringLiteral("13"), false, 0, nullptr},
        {QString(), false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        const auto object = CreateRouteObject(c.item);
        ASSERT_EQ(object != nullptr, c.made);
        if (!object)
            continue;
        EXPECT_EQ(object->pnt_id, c.pntId);
        // typeid on the dereferenced object yields its dynamic type, and the names are compared as
        // strings.
        EXPECT_STREQ(typeid(*object).name(), c.kind);
    }
}

}  // namespace
