// The monitoring harness beside the client against our server: it logs in
// through the client's own dialog (driven by the client's test hooks), loads
// the objects up to the objects cache without the updater or the main
// window's later requests, and then opens the window its command line names.

#include "core/Geo.h"
#include "tests/support/lib/ClientRoad.h"
#include "tests/support/lib/MapSetFixture.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class MonitorHarness : public ClientRoad {
protected:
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
        return RunProgram(Path("prog/halvetorn-monitor"), args, hooks);
    }
};

}  // namespace

TEST_F(MonitorHarness, AWindowNotBuiltYetEndsWithCodeTwoAfterTheLoginAndTheObjects)
{
    const TClientRun run =
        RunMonitor({QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"),
                    QStringLiteral("dashboard")},
                   {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")}});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("halvetorn-monitor: the window \"dashboard\" is not built yet\n")))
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
    const QString shot = Path("dump/map.png");
    const TClientRun run = RunMonitor(
        {QStringLiteral("-Udemo"), QStringLiteral("-Pdemo"), QStringLiteral("--window"), QStringLiteral("map"),
         QStringLiteral("--maps"), sets.Root()},
        {{QStringLiteral("HALVETORN_TEST_AUTOLOGIN"), QStringLiteral("1")},
         {QStringLiteral("HALVETORN_TEST_SCREENSHOT"), shot}});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    // For a person to look at.
    picture.save(QStringLiteral(HALVETORN_BINARY_DIR "/map-window.png"));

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

    // The fleet's captions: pale cyan boxes (alpha 230 over the map), some
    // of them stacked where objects stand together at the depot and the shop.
    int captionPixels = 0;
    for (int y = top; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            captionPixels += qRed(c) >= 170 && qRed(c) <= 215 && qGreen(c) >= 235 && qBlue(c) >= 215;
        }
    EXPECT_GT(captionPixels, 7 * 600) << "caption pixels " << captionPixels;
}
