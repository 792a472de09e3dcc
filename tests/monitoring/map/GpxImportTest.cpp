/*
 * Tests ImportGpxTracks, which turns the tracks of GPX bytes into closed region objects on a map
 * layer, and ReadGpxFile, which reads a file only under a size limit. Import bundles a FakeMapView
 * as the objects' parent, the layer list that the adder callback fills through AddObjectToLayers,
 * the object counter that the import advances, and the positions passed to the centring callback.
 * The tests check the points, names and looks of the objects made, what invalid points or input
 * leave behind, and the refusal texts given over the limits.
 */
#include "tests/support/lib/FakeMapView.h"

#include "monitoring/map/GpxImport.h"
#include "monitoring/map/GpxTracks.h"
#include "monitoring/map/uMapLayers.h"
#include "monitoring/map/uUserMapObjects.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Gpx(const char* tracks)
{
    // Wraps track elements in a GPX 1.1 document in its namespace.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n")
           + tracks + "\n</gpx>\n";
}

struct Import {
    FakeMapView view;
    TMapLayersList layers;
    // First object number: objects are named $$$_drawOBJ plus the counter, even on another layer,
    // and each object made adds one.
    int counter = 7;
    std::vector<TMapPoint> centres;

    // Without a layer argument objects go to the $$$_draw layer.
    bool Run(const QByteArray& data, const QString& layer = QStringLiteral("$$$_draw"))
    {
        return ImportGpxTracks(
            data, layer, &view, counter,
            [this](const QString& l, const QString& n, std::unique_ptr<TMapObject> obj) {
                AddObjectToLayers(layers, l, n, std::move(obj));
            },
            [this](const TMapPoint& p) { centres.push_back(p); });
    }
    TUserRegionMapObject* Region(const QString& layer, const QString& name) const
    {
        const TMapObjectsLayer* l = layers.Find(layer);
        // Null when the layer or object is missing or the object is not a region.
        return l ? dynamic_cast<TUserRegionMapObject*>(l->Find(name)) : nullptr;
    }
};

std::vector<TMapPoint> Points(const TUserRegionMapObject& region)
{
    // Vertex coordinates in order, including the repeated first point that closes the polygon.
    std::vector<TMapPoint> out;
    for (int i = 0; i < region.objectsCount(); ++i)
        out.push_back(region.point(i).coord);
    return out;
}

TEST(GpxImport, TwoTracksBecomeTwoClosedPolygonsAndTheViewEndsOnTheSecond)
{
    Import imp;
    EXPECT_TRUE(imp.Run(Gpx("<trk><name>Обиколка</name><trkseg><trkpt lat=\"42.1\" lon=\"23.1\"/>"
                            "<trkpt lat=\"42.2\" lon=\"23.2\"/><trkpt lat=\"42.3\" lon=\"23.1\"/></trkseg></trk>"
                            "<trk><name>Second</name><trkseg><trkpt lat=\"41.5\" lon=\"24.5\"/>"
                            "<trkpt lat=\"41.6\" lon=\"24.6\"/></trkseg></trk>"),
                        QStringLiteral("Tracks")));
    // Two objects made from 7 leave the counter at 9.
    EXPECT_EQ(imp.counter, 9);
    TUserRegionMapObject* first = imp.Region(QStringLiteral("Tracks"), QStringLiteral("$$$_drawOBJ7"));
    TUserRegionMapObject* second = imp.Region(QStringLiteral("Tracks"), QStringLiteral("$$$_drawOBJ8"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each track is closed by appending its first point at the end.
    EXPECT_EQ(Points(*first),
              (std::vector{MapPoint(42.1, 23.1), MapPoint(42.2, 23.2), MapPoint(42.3, 23.1), MapPoint(42.1, 23.1)}));
    EXPECT_EQ(Points(*second), (std::vector{MapPoint(41.5, 24.5), MapPoint(41.6, 24.6), MapPoint(41.5, 24.5)}));
    EXPECT_EQ(first->Caption(), QStringLiteral("Обиколка"));
    EXPECT_EQ(first->Coord(), MapPoint(42.1, 23.1));
    EXPECT_EQ(first->bgColor(), kDrawnShapeFill);
    EXPECT_EQ(first->fgColor(), kDrawnShapeEdge);
    EXPECT_FALSE(first->can_be_removed);
    ASSERT_NE(first->Menu(), nullptr);
    EXPECT_FALSE(first->Menu()->items.empty());
    EXPECT_EQ(first->parent, &imp.view);
    ASSERT_FALSE(imp.centres.empty());
    // The last centring is on the second track's first point.
    EXPECT_EQ(imp.centres.back(), MapPoint(41.5, 24.5));
}

TEST(GpxImport, PointsThatAreNoPositionAreLeftOutAndATrackWithoutOneMakesNothing)
{
    struct Case {
        const char* name;
        const char* tracks;
        std::vector<TMapPoint> points;  // of the one object made; none: no object
    };
    const Case cases[] = {
        {"a bad longitude",
         "<trk><name>A</name><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"x\"/>"
         "<trkpt lat=\"5\" lon=\"6\"/></trkseg></trk>",
         {MapPoint(1, 2), MapPoint(5, 6), MapPoint(1, 2)}},
        {"a missing latitude",
         "<trk><name>A</name><trkseg><trkpt lon=\"2\"/><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk>",
         {MapPoint(5, 6), MapPoint(5, 6)}},
        {"no valid point", "<trk><name>A</name><trkseg><trkpt lat=\"a\" lon=\"b\"/><trkpt lat=\"1\"/></trkseg></trk>", {}},
        {"no point at all", "<trk><name>A</name></trk>", {}},
        {"not XML", "<trk><name>A</name><trkseg><trkpt lat=\"1\" lon=\"2\"/>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import imp;
        // Run succeeds only when an object was made; otherwise no object exists, the counter stays
        // 7 and nothing is centred.
        EXPECT_EQ(imp.Run(Gpx(c.tracks)), !c.points.empty());
        TUserRegionMapObject* region = imp.Region(QStringLiteral("$$$_draw"), QStringLiteral("$$$_drawOBJ7"));
        if (c.points.empty()) {
            EXPECT_EQ(region, nullptr);
            EXPECT_EQ(imp.counter, 7);
            EXPECT_TRUE(imp.centres.empty());
        } else {
            ASSERT_NE(region, nullptr);
            EXPECT_EQ(Points(*region), c.points);
            EXPECT_EQ(imp.counter, 8);
        }
    }
}

TEST(GpxImport, AFileLargerThanTheLimitIsRefusedUnread)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        qint64 size;
        bool refused;
    } cases[] = {
        {"at the limit", kMaxGpxFileBytes, false},
        {"one byte past it", kMaxGpxFileBytes + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize gives a file of exactly the case's size without writing content; the limit itself
        // is still read.
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        QString refusal;
        const std::optional<QByteArray> data = ReadGpxFile(file.fileName(), &refusal);
        EXPECT_EQ(data.has_value(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(refusal, QStringLiteral("GPX файлът е по-голям от 64 MB и не е зареден."));
        } else {
            EXPECT_EQ(data->size(), c.size);
            EXPECT_TRUE(refusal.isEmpty());
        }
    }
    QString refusal;
    // A missing file gives neither data nor refusal text, so a caller can tell a failed read from
    // an oversized file.
    EXPECT_FALSE(ReadGpxFile(dir.filePath(QStringLiteral("missing.gpx")), &refusal).has_value());
    EXPECT_TRUE(refusal.isEmpty());
}

TEST(GpxImport, AFileOfTooManyPointsAddsNothingAndSaysWhy)
{
    QByteArray tracks = "<trk><name>A</name><trkseg>";
    // The loop runs to kMaxGpxPoints inclusive, making one point more than the limit.
    for (int i = 0; i <= kMaxGpxPoints; ++i)
        tracks += "<trkpt lat=\"1\" lon=\"2\"/>";
    tracks += "</trkseg></trk>";
    Import imp;
    QString refusal;
    EXPECT_FALSE(ImportGpxTracks(
        Gpx(tracks.constData()), QStringLiteral("$$$_draw"), &imp.view, imp.counter,
        [&imp](const QString& l, const QString& n, std::unique_ptr<TMapObject> obj) {
            AddObjectToLayers(imp.layers, l, n, std::move(obj));
        },
        {}, &refusal));
    EXPECT_EQ(refusal, QStringLiteral("GPX файлът съдържа повече от 100000 точки и не е зареден."));
    // A refused file adds no object, creates no layer and leaves the counter unchanged.
    EXPECT_EQ(imp.layers.Find(QStringLiteral("$$$_draw")), nullptr);
    EXPECT_EQ(imp.counter, 7);
}

}  // namespace
