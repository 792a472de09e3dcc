// The monitoring harness beside the client against our server: it logs in
// through the client's own dialog (driven by the client's test hooks), loads
// the objects up to the objects cache without the updater or the main
// window's later requests, and then opens the window its command line names.

#include "core/base/Geo.h"
#include "server/seed/DemoSeed.h"
#include "tests/support/lib/ClientRoad.h"
#include "tests/support/lib/MapSetFixture.h"
#include "tests/support/lib/TreePaths.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPointF>
#include <QRect>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class MonitorHarness : public ClientRoad {
protected:
    int FirstDisplay() const override { return kMonitorHarnessDisplays; }

    void SetUp() override
    {
        ClientRoad::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFileInfo(kMonitorProgram).isExecutable()) << kMonitorProgram.toStdString();
        ASSERT_TRUE(QFile::copy(kMonitorProgram, Path("prog/halvetorn-monitor")));
    }

    TClientRun RunMonitor(const QStringList& args, const QList<QPair<QString, QString>>& hooks = {})
    {
        // No GL on the test display: the harness asks for shared GL contexts
        // (for its browser window), and the display's software GL driver,
        // unloaded at exit, leaves a buffer the leak checker reports and
        // cannot name. The browser window's own suite runs the same way.
        return RunProgram(Path("prog/halvetorn-monitor"), args,
                          hooks + QList<QPair<QString, QString>>{
                                      {QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none")}});
    }

    // The harness logged in as demo with `args`, its window pictured into
    // dump/<name>.png; a copy goes to the test build folder for a person to
    // look at. Null, with the failure reported, when the run did not end well.
    QImage PictureOf(const QStringList& args, const QString& name)
    {
        const QString shot = Path("dump/") + name + QStringLiteral(".png");
        const TClientRun run =
            RunMonitor(QStringList{QStringLiteral("-Udemo"), QStringLiteral("-Pdemo")} + args,
                       {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")},
                        {QStringLiteral("HALVETORN_TEST_SCREENSHOT"), shot}});
        if (!run.finished || run.exitCode != 0) {
            ADD_FAILURE() << "exit " << run.exitCode << ": " << run.output.toStdString()
                          << run.errors.toStdString();
            return QImage();
        }
        const QImage picture(shot);
        EXPECT_FALSE(picture.isNull()) << shot.toStdString();
        picture.save(BinaryPath(QString(name + QStringLiteral(".png"))));
        return picture;
    }

    // Web tiles for the map window come from our server, out of a folder the
    // test fills.
    QStringList ServerOptions() const override { return {QStringLiteral("--tiles"), tileFolder_.path()}; }

    QTemporaryDir tileFolder_;
};

}  // namespace

TEST_F(MonitorHarness, AWindowNotBuiltYetEndsWithCodeTwoAfterTheLoginAndTheObjects)
{
    const TClientRun run =
        RunMonitor({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"),
                    QStringLiteral("nosuch")},
                   {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")}});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("halvetorn-monitor: the window \"nosuch\" is not built yet\n")))
        << run.errors.toStdString();

    // The client's road up to the objects cache: no update check, no hidden
    // functions page, no online administrators.
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                            QStringLiteral("ab_get_category")}));
    EXPECT_EQ(DialogLog(), QString());
    // The client's settings, copied from the template beside it at this first start.
    EXPECT_TRUE(QFile::exists(Path("home/.local/share/Halvetorn/halvetorn.ini")));
}

TEST_F(MonitorHarness, ABadCommandLineGetsTheUsageAndStartsNothing)
{
    const std::pair<QStringList, const char*> lines[] = {
        {{}, "--window NAME is required"},
        {{QStringLiteral("--window")}, "--window needs a value"},
        {{QStringLiteral("--window"), QStringLiteral("map"), QStringLiteral("--zoom"), QStringLiteral("3")},
         "unknown option --zoom"},
        {{QStringLiteral("--window"), QStringLiteral("map"), QStringLiteral("-Xdemo")}, "unknown argument -Xdemo"},
    };
    for (const auto& [args, reason] : lines) {
        SCOPED_TRACE(reason);
        const TClientRun run = RunMonitor(args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("halvetorn-monitor: ") + QString::fromUtf8(reason) +
                                          QStringLiteral("\nusage: halvetorn-monitor --window NAME")))
            << run.errors.toStdString();
    }
    EXPECT_EQ(server_.LoggedRequests().size(), 0);
    EXPECT_FALSE(QFile::exists(Path("home/.local/share/Halvetorn")));
}

namespace {

// A raster set of four images around the map view's start point (42.6959 N,
// 23.3232 E), 250 pixels a degree, each of one colour: north-west, north-east,
// south-west, south-east.
struct TDemoSetImage {
    const char* file;
    MapCorner tl;
    QColor colour;
};
const TDemoSetImage kDemoSet[] = {
    {"nw.png", {44.0, 21.5}, QColor(200, 60, 60)},
    {"ne.png", {44.0, 23.5}, QColor(60, 160, 60)},
    {"sw.png", {42.5, 21.5}, QColor(60, 90, 200)},
    {"se.png", {42.5, 23.5}, QColor(210, 190, 60)},
};
constexpr double kDemoSetPixelsPerDegree = 250;
constexpr double kDemoSetSpanLon = 2.0;
constexpr double kDemoSetSpanLat = 1.5;

void PutDemoSet(const MapSetFixture& sets)
{
    QStringList entries;
    for (const TDemoSetImage& image : kDemoSet) {
        const QString file = QString::fromLatin1(image.file);
        entries << file + QStringLiteral(".j");
        const MapCorner br{image.tl.lat - kDemoSetSpanLat, image.tl.lon + kDemoSetSpanLon};
        sets.PutCalibration(QStringLiteral("demo"), file + QStringLiteral(".j"),
                            CalibrationLines(QStringLiteral("decimal"), image.tl, br));
        sets.PutImage(QStringLiteral("demo/") + file, image.colour,
                      QSize(int(kDemoSetSpanLon * kDemoSetPixelsPerDegree), int(kDemoSetSpanLat * kDemoSetPixelsPerDegree)));
    }
    sets.PutDescription(QStringLiteral("demo"), {QStringLiteral("title=Demo"), QStringLiteral("scale=100000"),
                                                 QStringLiteral("files=") + entries.join(u',')});
}

}  // namespace

TEST_F(MonitorHarness, TheMapWindowShowsTheFleetOverARasterSet)
{
    MapSetFixture sets;
    PutDemoSet(sets);
    const QImage picture = PictureOf(
        {QStringLiteral("--window"), QStringLiteral("map"), QStringLiteral("--maps"), sets.Root()},
        QStringLiteral("map-window"));
    ASSERT_FALSE(picture.isNull());

    // The window is the toolbar over a 1000 x 700 view centred on the start
    // point at scale 1.
    ASSERT_EQ(picture.width(), 1000);
    const int top = picture.height() - 700;
    ASSERT_GT(top, 0);
    const auto pixelOf = [top](double lat, double lon) {
        return QPoint(500 + int((lon - 23.3232) * kDemoSetPixelsPerDegree),
                      top + 350 + int((42.6959 - lat) * kDemoSetPixelsPerDegree));
    };
    // Far from the images' edges and from the fleet, which lies between
    // Sofia and Plovdiv.
    const std::pair<TMapPoint, QColor> places[] = {
        {{43.6, 22.7}, kDemoSet[0].colour},
        {{43.6, 24.3}, kDemoSet[1].colour},
        {{41.5, 22.7}, kDemoSet[2].colour},
        {{41.5, 24.3}, kDemoSet[3].colour},
    };
    for (const auto& [at, colour] : places) {
        const QPoint p = pixelOf(at.latuide, at.longtuide);
        SCOPED_TRACE(testing::Message() << at.latuide << "," << at.longtuide << " at " << p.x() << "," << p.y());
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                ASSERT_EQ(picture.pixel(p + QPoint(dx, dy)), colour.rgb());
    }

    // The fleet's captions: pale cyan boxes (alpha 230 over the map), stacked
    // where the objects stand together: each at its history's last record,
    // parked at the customers near the shop.
    int captionPixels = 0;
    for (int y = top; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            captionPixels += qRed(c) >= 170 && qRed(c) <= 215 && qGreen(c) >= 235 && qBlue(c) >= 215;
        }
    EXPECT_GT(captionPixels, 600) << "caption pixels " << captionPixels;
}

namespace {

// The map window without raster sets starts on web tiles of the map style at
// zoom 6, one tile pixel to a screen pixel, centred on the start point.
constexpr int kTileStartZoom = 6;
constexpr int kTileSide = 256;
constexpr double kStartLat = 42.6959;
constexpr double kStartLon = 23.3232;
// The tiles the folder offers: a block around the start point's tile (36, 23)
// wider than the window and its margins.
constexpr int kFirstTileX = 30;
constexpr int kLastTileX = 42;
constexpr int kFirstTileY = 17;
constexpr int kLastTileY = 29;

// One colour per tile, none of them a caption's.
QColor TileColour(int x, int y)
{
    return QColor(40 + 10 * (x - kFirstTileX), 40 + 10 * (y - kFirstTileY), 120);
}

// The start point in tile units at the start zoom.
QPointF StartInTiles()
{
    const double n = std::ldexp(1.0, kTileStartZoom);
    const double s = std::sin(kStartLat * std::numbers::pi / 180);
    return {n * (kStartLon / 180 + 1) / 2, n * (1 - std::log((1 + s) / (1 - s)) / (2 * std::numbers::pi)) / 2};
}

void PutTiles(const QString& folder)
{
    for (int x = kFirstTileX; x <= kLastTileX; ++x)
        for (int y = kFirstTileY; y <= kLastTileY; ++y) {
            const QString dir = folder + QStringLiteral("/%1/%2").arg(kTileStartZoom).arg(x);
            ASSERT_TRUE(QDir().mkpath(dir));
            QImage tile(kTileSide, kTileSide, QImage::Format_RGB32);
            tile.fill(TileColour(x, y));
            ASSERT_TRUE(tile.save(dir + QStringLiteral("/%1.png").arg(y), "PNG"));
        }
}

}  // namespace

TEST_F(MonitorHarness, TheMapWindowFetchesItsWebTilesOnceAndThenDrawsThemFromItsCache)
{
    PutTiles(tileFolder_.path());
    if (HasFatalFailure())
        return;
    // The settings template gets the map style's tile address; the client
    // copies it to its own settings at the first start.
    QFile settings(Path("prog/halvetorn.ini"));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write((QStringLiteral("[setup]\ntile_url_m=") + server_.Address() +
                    QStringLiteral("/tiles/{z}/{x}/{y}.png\n"))
                       .toUtf8());
    settings.close();
    ASSERT_TRUE(QDir().mkpath(Path("cache")));

    const auto tileRequests = [this] {
        QMap<QString, int> paths;
        for (const QJsonObject& entry : server_.LoggedRequests()) {
            const QString path = entry.value(QStringLiteral("path")).toString();
            if (path.startsWith(QStringLiteral("/tiles/"))) {
                ++paths[path];
                EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200) << path.toStdString();
            }
        }
        return paths;
    };
    const QPointF start = StartInTiles();
    const auto checkPicture = [&](const QString& shot) {
        const QImage picture(shot);
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.width(), 1000);
        const int top = picture.height() - 700;
        ASSERT_GT(top, 0);
        // Every tile whose middle lies well inside the view, away from the
        // fleet and its captions just south-east of the start point, shows
        // its colour there.
        const QRect fleet(440, top + 280, 300, 180);
        int tilesSeen = 0;
        for (int x = kFirstTileX; x <= kLastTileX; ++x)
            for (int y = kFirstTileY; y <= kLastTileY; ++y) {
                const QPoint p(500 + int((x + 0.5 - start.x()) * kTileSide),
                               top + 350 + int((y + 0.5 - start.y()) * kTileSide));
                if (p.x() < 10 || p.x() > 990 || p.y() < top + 10 || p.y() > top + 690 || fleet.contains(p))
                    continue;
                SCOPED_TRACE(testing::Message() << "tile " << x << "," << y << " at " << p.x() << "," << p.y());
                ++tilesSeen;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx)
                        ASSERT_EQ(picture.pixel(p + QPoint(dx, dy)), TileColour(x, y).rgb());
            }
        EXPECT_GE(tilesSeen, 6);
    };
    const QList<QPair<QString, QString>> hooks = {
        {QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")},
        {QStringLiteral("XDG_CACHE_HOME"), Path("cache")},
    };
    const QStringList args = {QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"),
                              QStringLiteral("map")};

    const QString firstShot = Path("dump/first.png");
    const TClientRun first = RunMonitor(
        args, hooks + QList<QPair<QString, QString>>{{QStringLiteral("HALVETORN_TEST_SCREENSHOT"), firstShot}});
    ASSERT_TRUE(first.finished) << first.output.toStdString();
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    {
        SCOPED_TRACE("first run");
        checkPicture(firstShot);
        // For a person to look at.
        QImage(firstShot).save(BinaryPath(u"map-window-tiles.png"));
    }
    const QMap<QString, int> fetched = tileRequests();
    ASSERT_FALSE(fetched.isEmpty());
    for (auto it = fetched.cbegin(); it != fetched.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(it.key().startsWith(QStringLiteral("/tiles/%1/").arg(kTileStartZoom)));
        EXPECT_EQ(it.value(), 1);
        // Kept in the cache under the style and the zoom, as column.row.
        const QStringList parts = it.key().split(u'/');
        ASSERT_EQ(parts.size(), 5);
        EXPECT_TRUE(QFile::exists(Path("cache") + QStringLiteral("/Halvetorn/tiles/m/") + parts[2] + u'/' + parts[3] +
                                  u'.' + parts[4]));
    }

    // The second start finds every tile in its cache: no tile request.
    const QString secondShot = Path("dump/second.png");
    const TClientRun second = RunMonitor(
        args, hooks + QList<QPair<QString, QString>>{{QStringLiteral("HALVETORN_TEST_SCREENSHOT"), secondShot}});
    ASSERT_TRUE(second.finished) << second.output.toStdString();
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    {
        SCOPED_TRACE("second run");
        checkPicture(secondShot);
    }
    EXPECT_EQ(tileRequests(), fetched);
}

TEST_F(MonitorHarness, TheObjectsWindowListsTheFleetOnceTheMainGroupIsClicked)
{
    const QImage picture = PictureOf({QStringLiteral("--window"), QStringLiteral("objects")},
                                     QStringLiteral("objects-window"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(380, 720));
    // After the harness's start-up the window asks only for the current
    // object's last positions, at most once (the run may end before it is sent).
    QStringList actions = ServerActions();
    EXPECT_LE(actions.removeAll(QStringLiteral("gprs_get_last_100")), 1);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                    QStringLiteral("ab_get_category")}));
}

TEST_F(MonitorHarness, TheDashboardShowsAnObjectsLastEvent)
{
    const QImage picture = PictureOf({QStringLiteral("--window"), QStringLiteral("dashboard")},
                                     QStringLiteral("dashboard-window"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 275);
    EXPECT_GE(picture.height(), 176);
    // The dials, lights and bars on the black panel.
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            lit += qGray(picture.pixel(x, y)) > 60;
    EXPECT_GT(lit, 2000) << "lit pixels " << lit;
    // Only the road to the objects cache: the dashboard asks nothing more.
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                            QStringLiteral("ab_get_category")}));

    // An object the account lacks ends the run with the reason.
    const TClientRun missing =
        RunMonitor({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"),
                    QStringLiteral("dashboard"), QStringLiteral("--object"), QStringLiteral("999999")},
                   {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")}});
    ASSERT_TRUE(missing.finished) << missing.output.toStdString();
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QStringLiteral(
        "halvetorn-monitor: the window \"dashboard\" could not be opened: the account has no object 999999\n")))
        << missing.errors.toStdString();
}

namespace {

// Caption bars down a picture's column x: runs of one colour, neither white
// (a table's rows) nor black (text), at least a caption bar high.
int CaptionBarsDown(const QImage& picture, int x)
{
    constexpr int kCaptionBarMin = 15;
    int bars = 0;
    int run = 0;
    QRgb colour = 0;
    for (int y = 0; y <= picture.height(); ++y) {
        const QRgb c = y < picture.height() ? picture.pixel(x, y) : qRgb(255, 255, 255);
        if (run > 0 && c == colour) {
            ++run;
            continue;
        }
        bars += run >= kCaptionBarMin;
        const bool plain = qGray(c) == 255 || qGray(c) == 0;
        run = plain ? 0 : 1;
        colour = c;
    }
    return bars;
}

}  // namespace

TEST_F(MonitorHarness, TheDashboardsTableViewShowsTheObjectsEventTableFromTheServer)
{
    const QString id = QString::number(kDemoDashboardId);
    const QImage picture = PictureOf({QStringLiteral("--window"), QStringLiteral("dashboard"),
                                      QStringLiteral("--object"), id, QStringLiteral("--view"),
                                      QStringLiteral("table")},
                                     QStringLiteral("dashboard-table"));
    ASSERT_FALSE(picture.isNull());

    // The road to the objects cache, then the one event table, of the object shown.
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                            QStringLiteral("ab_get_category"), QStringLiteral("ab_get_event_table")}));
    const QJsonObject table = server_.LoggedRequests().last();
    EXPECT_EQ(table.value(QStringLiteral("params")).toObject().value(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(table.value(QStringLiteral("status")).toInt(), 200);

    // The table view's height and the dashboard's width.
    EXPECT_EQ(picture.height(), 445);
    EXPECT_GE(picture.width(), 275);
    // The groups' caption panels stacked from the top (object, last event,
    // driver and sensors; the last may lie below the fold), not the loading
    // panel: a caption bar over white rows each.
    EXPECT_GE(CaptionBarsDown(picture, 3), 3);
    int white = 0;
    int payload = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            white += c == qRgb(255, 255, 255);
            // The position row carries the map payload: blue, bold, underlined.
            payload += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
        }
    EXPECT_GT(white, picture.width() * picture.height() / 3) << "white pixels " << white;
    EXPECT_GT(payload, 100) << "payload pixels " << payload;
}

TEST_F(MonitorHarness, TheVisitedReportShowsTheWeekOfAnObjectWithSeededTrips)
{
    const QImage picture = PictureOf({QStringLiteral("--window"), QStringLiteral("visited"),
                                      QStringLiteral("--object"), QStringLiteral("1001")},
                                     QStringLiteral("visited-window"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(DialogLog(), QString());
    EXPECT_EQ(ServerActions(), (QStringList{QStringLiteral("login"), QStringLiteral("ab_get_users"),
                                            QStringLiteral("ab_get_category"), QStringLiteral("ab_get_track_history"),
                                            QStringLiteral("ab_get_schedule_objects"),
                                            QStringLiteral("ab_get_user_tracks")}));
    // The week up to yesterday, as the server read it.
    const QDate today = QDate::currentDate();
    const auto encoded = [](const QDate& day, const char* time) {
        return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("%20") +
               QString::fromLatin1(time).replace(u':', QStringLiteral("%3A"));
    };
    for (const QJsonObject& entry : server_.LoggedRequests()) {
        const QJsonObject params = entry.value(QStringLiteral("params")).toObject();
        if (params.value(QStringLiteral("action")).toString() != QStringLiteral("ab_get_track_history"))
            continue;
        EXPECT_EQ(params.value(QStringLiteral("user_id")).toString(), QStringLiteral("1001"));
        EXPECT_EQ(params.value(QStringLiteral("start")).toString(), encoded(today.addDays(-7), "00:00:00"));
        EXPECT_EQ(params.value(QStringLiteral("end")).toString(), encoded(today.addDays(-1), "23:59:59"));
    }

    // The seeded history began three days ago at the depot and reached the
    // shop before yesterday ended: the visited list holds both places, the
    // list of missed ones nothing.
    ASSERT_EQ(picture.size(), QSize(769, 495));
    const auto ink = [&picture](double left, double right) {
        int dark = 0;
        for (int y = int(picture.height() * 0.25); y < int(picture.height() * 0.85); ++y)
            for (int x = int(picture.width() * left); x < int(picture.width() * right); ++x)
                dark += qGray(picture.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(ink(0.03, 0.47), 100);
    EXPECT_EQ(ink(0.53, 0.97), 0);
}
