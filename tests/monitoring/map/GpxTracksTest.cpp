/*
 * Tests ParseGpxTracks, which reduces GPX bytes to one text line per kept track: the name, a bar,
 * then lat,lon pairs joined by semicolons, with the coordinate text as written. Cases cover GPX
 * 1.0 and 1.1, namespace prefixes, the encoding named by the XML declaration, segment order, name
 * cleanup, point checks, and where a track may sit. Malformed input of any kind gives an empty
 * list, and a point limit counted over the whole file refuses it entirely and reports this through
 * an optional flag.
 */
#include "monitoring/map/GpxTracks.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QByteArray Gpx10(const char* body)
{
    // GPX 1.0 without a namespace, unlike the 1.1 documents of the import tests.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\" creator=\"test\">\n") +
           body + "\n</gpx>\n";
}

// Only First and Second give lines: the unnamed track and the named one without points are
// dropped.
const char* const kTwoNamedOneUnnamed =
    "<trk><name>First</name><trkseg><trkpt lat=\"42.5\" lon=\"23.25\"/>"
    "<trkpt lat=\"42.6\" lon=\"23.35\"></trkpt></trkseg></trk>\n"
    "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>\n"
    "<trk><name>No points</name><trkseg></trkseg></trk>\n"
    "<trk><name>Second</name><trkseg><trkpt lat=\"-33.9\" lon=\"151.2\"/></trkseg></trk>";

// As gpsbabel writes a track log: GPX 1.1 in its namespace, with metadata,
// a waypoint and elevations and times inside the points.
const char* const kGpsbabel11 = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="GPSBabel - https://www.gpsbabel.org" xmlns="http://www.topografix.com/GPX/1/1" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">
  <metadata>
    <time>2024-05-01T10:00:00Z</time>
    <bounds minlat="42.697700000" minlon="23.321900000" maxlat="42.698000000" maxlon="23.322500000"/>
  </metadata>
  <wpt lat="42.697700000" lon="23.321900000">
    <name>START</name>
  </wpt>
  <trk>
    <name>ACTIVE LOG</name>
    <number>1</number>
    <trkseg>
      <trkpt lat="42.697700000" lon="23.321900000">
        <ele>550.000</ele>
        <time>2024-05-01T10:00:00Z</time>
      </trkpt>
      <trkpt lat="42.698000000" lon="23.322500000">
        <ele>551.000</ele>
        <time>2024-05-01T10:00:05Z</time>
      </trkpt>
    </trkseg>
  </trk>
</gpx>
)";

// The segment inside extensions is not a direct child of the track and must be ignored; the other
// two are joined in order.
const char* const kTwoSegments =
    "<trk><name>Split</name>"
    "<trkseg><trkpt lat=\"1.5\" lon=\"2.5\"/><trkpt lat=\"1.6\" lon=\"2.6\"/></trkseg>"
    "<extensions><trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg></extensions>"
    "<trkseg><trkpt lat=\"1.7\" lon=\"2.7\"/></trkseg></trk>";

struct TGpxCase {
    const char* name;
    QByteArray data;
    QStringList lines;
};

QByteArray Utf16WithBom(const QByteArray& utf8)
{
    QByteArray text = utf8;
    // The declaration is rewritten before encoding, so the declared and the real encoding agree.
    text.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    // UTF-16 little endian with a byte order mark.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(QString::fromUtf8(text));
}

}  // namespace

TEST(GpxTracks, EveryNamedTrackWithAPointBecomesOneLine)
{
    // A bar in a name becomes a slash and blanks are trimmed, in coordinates too. A comma decimal,
    // "nan" and values past ±90 or ±180 are rejected, while -90 and 180 are kept, so the bounds
    // are inclusive.
    const TGpxCase cases[] = {
        {"two named tracks, one unnamed, one named without points", Gpx10(kTwoNamedOneUnnamed),
         {QStringLiteral("First|42.5,23.25;42.6,23.35"), QStringLiteral("Second|-33.9,151.2")}},
        {"GPX 1.1 in its namespace, as gpsbabel writes it", kGpsbabel11,
         {QStringLiteral("ACTIVE LOG|42.697700000,23.321900000;42.698000000,23.322500000")}},
        {"elements under a namespace prefix",
         "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:name>P</g:name>"
         "<g:trkseg><g:trkpt lat=\"3\" lon=\"4\"/></g:trkseg></g:trk></g:gpx>",
         {QStringLiteral("P|3,4")}},
        {"a Cyrillic name in UTF-8",
         Gpx10("<trk><name>Обиколка София</name><trkseg><trkpt lat=\"42.69\" lon=\"23.32\"/></trkseg></trk>"),
         {QStringLiteral("Обиколка София|42.69,23.32")}},
        {"the same file in UTF-16, as its declaration says",
         Utf16WithBom(Gpx10(
             "<trk><name>Обиколка София</name><trkseg><trkpt lat=\"42.69\" lon=\"23.32\"/></trkseg></trk>")),
         {QStringLiteral("Обиколка София|42.69,23.32")}},
        {"the same name in windows-1251, as its declaration says",
         QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<gpx version=\"1.0\"><trk><name>"
                    "\xce\xe1\xe8\xea\xee\xeb\xea\xe0 \xd1\xee\xf4\xe8\xff</name>"
                    "<trkseg><trkpt lat=\"42.69\" lon=\"23.32\"/></trkseg></trk></gpx>"),
         {QStringLiteral("Обиколка София|42.69,23.32")}},
        {"two segments, in order; a segment outside the track's own children is not",
         Gpx10(kTwoSegments), {QStringLiteral("Split|1.5,2.5;1.6,2.6;1.7,2.7")}},
        {"a bar in a name, blanks around it",
         Gpx10("<trk><name>  A|B  </name><trkseg><trkpt lat=\" 1 \" lon=\"2\"/></trkseg></trk>"),
         {QStringLiteral("A/B|1,2")}},
        {"the first name counts",
         Gpx10("<trk><name>One</name><name>Two</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"),
         {QStringLiteral("One|1,2")}},
        {"an empty name is no name",
         Gpx10("<trk><name> </name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"), {}},
        {"a point without lon, or whose coordinates are no numbers or out of range, is skipped",
         Gpx10("<trk><name>T</name><trkseg>"
               "<trkpt lat=\"10\"/><trkpt lon=\"10\"/><trkpt lat=\"1\" lon=\"2\"/>"
               "<trkpt lat=\"\" lon=\"3\"/><trkpt lat=\"1,5\" lon=\"3\"/><trkpt lat=\"4\" lon=\"abc\"/>"
               "<trkpt lat=\"90.5\" lon=\"3\"/><trkpt lat=\"4\" lon=\"-180.1\"/><trkpt lat=\"nan\" lon=\"3\"/>"
               "<trkpt lat=\"-90\" lon=\"180\"/></trkseg></trk>"),
         {QStringLiteral("T|1,2;-90,180")}},
        {"a track whose points are all skipped",
         Gpx10("<trk><name>T</name><trkseg><trkpt lat=\"10\"/></trkseg></trk>"), {}},
        {"tracks only as children of the root",
         Gpx10("<metadata><trk><name>Deep</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></metadata>"),
         {}},
        {"a root that is not gpx",
         "<kml><trk><name>K</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></kml>", {}},
    };
    for (const TGpxCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGpxTracks(c.data), c.lines);
    }
}

TEST(GpxTracks, AFileThatIsNotWellFormedGivesNothing)
{
    const QByteArray good = Gpx10(kTwoNamedOneUnnamed);
    // The good file parses to two lines before it is broken, so an empty result below is due to
    // each fault alone.
    ASSERT_EQ(ParseGpxTracks(good).size(), 2);
    QByteArray unclosedPoint = good;
    unclosedPoint.replace("<trkpt lat=\"-33.9\" lon=\"151.2\"/>", "<trkpt lat=\"-33.9\" lon=\"151.2\">");
    QByteArray badEntity = good;
    badEntity.replace("First", "Fi&nbsp;rst");
    QByteArray nulByte = good;
    // Puts a NUL in place of the first character of Second.
    nulByte[good.indexOf("Second")] = '\0';
    const std::pair<const char*, QByteArray> broken[] = {
        {"cut short after the first track", good.left(good.indexOf("<trk><trkseg>"))},
        {"cut short inside a tag", good.left(good.indexOf("lon=\"151"))},
        {"a point never closed", unclosedPoint},
        {"an undeclared entity", badEntity},
        {"a NUL byte", nulByte},
        {"a second root after the end", good + "<gpx/>"},
        {"no XML at all", "First|42.5,23.25"},
        {"empty", QByteArray()},
    };
    for (const auto& [name, data] : broken) {
        SCOPED_TRACE(name);
        // Even when complete tracks come before the fault, nothing is returned.
        EXPECT_EQ(ParseGpxTracks(data), QStringList());
    }
}

TEST(GpxTracks, AFileOfMorePointsThanTheLimitIsRefusedWhole)
{
    // The points of the whole file count, in every track, kept or not.
    const auto file = [](int points) {
        // The first track's point is invalid yet counts, so the file holds 1 + (points - 2) + 1 =
        // points points.
        QByteArray body = "<trk><name>Unnamed points count</name><trkseg><trkpt lat=\"x\" lon=\"1\"/></trkseg></trk>"
                          "<trk><name>A</name><trkseg>";
        for (int i = 1; i < points - 1; ++i)
            body += "<trkpt lat=\"42.5\" lon=\"23.25\"/>";
        body += "</trkseg></trk><trk><name>B</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>";
        return Gpx10(body.constData());
    };
    const struct {
        const char* name;
        int points;
        bool refused;
    } cases[] = {
        {"at the limit", kMaxGpxPoints, false},
        {"one past it", kMaxGpxPoints + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to the opposite of the expected result, proving the parser writes the flag either
        // way.
        bool tooManyPoints = !c.refused;
        const QStringList lines = ParseGpxTracks(file(c.points), &tooManyPoints);
        EXPECT_EQ(tooManyPoints, c.refused);
        if (c.refused) {
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 2);
            // Track A's points - 2 points contain points - 3 separators, one between each pair, so
            // kGpxPointEnd is not written after the last point.
            EXPECT_EQ(lines[0].count(kGpxPointEnd), c.points - 3);
            EXPECT_EQ(lines[1], QStringLiteral("B|1,2"));
        }
    }
}
