/*
 * Exercises tile downloading end to end: TileExchange and MakeTileFetcher turn settings into HTTP
 * requests, and a TGoogleMapStructure fetches missing tiles from a local TileResponder over
 * loopback and caches them on disk. A tile file lives at root/style/zoom/x.y.png. A failed fetch
 * leaves a sibling .na marker, after which loads answer the not-available picture without a new
 * request. The tests observe completion through the tilesRebuilt signal, the responder's request
 * counts and openedLoaders, which falls to zero once downloads end. The last tests cover reading
 * URL templates and the proxy switch from the settings file, and where the tile cache root is
 * made.
 */
#include "monitoring/mapview/MapSources.h"
#include "monitoring/mapview/TileDownloader.h"

#include "app/state/AppState.h"
#include "monitoring/map/MapPictures.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/TileResponder.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper bound for waits on downloads finishing.
constexpr int kTileWaitMs = 20000;
// The address of the tile m/7/71.47.png under the template below.
const std::string kTilePath = "/tiles/m/7/71/47.png";

// Samples only the centre pixel, which is enough for the solid pictures the responder serves; a
// null image never matches.
bool IsColour(const QImage& image, const QColor& colour)
{
    return !image.isNull() && QColor(image.pixel(image.width() / 2, image.height() / 2)) == colour;
}

// Headers are raw lines; the name is matched case-insensitively together with its colon, so a
// longer header name that merely starts with it does not match.
bool HasHeader(const THttpExchange& exchange, const char* name)
{
    for (const QByteArray& line : exchange.headers) {
        if (line.toLower().startsWith(QByteArray(name).toLower() + ':'))
            return true;
    }
    return false;
}

TEST(TileDownloads, ExchangeTakesTheClientsHeadersAndTheChosenProxy)
{
    // The proxy fields stay set in both cases; only useSettingsProxy decides whether they are
    // used.
    TTileDownloadSettings settings;
    settings.proxy.Address = QStringLiteral("proxy.test");
    settings.proxy.Port = QStringLiteral("3128");
    settings.caFile = QStringLiteral("/etc/own-ca.pem");
    const struct {
        const char* name;
        bool useSettingsProxy;
        TProxyMode mode;
    } cases[] = {
        {"switch off: the environment's proxy", false, TProxyMode::Environment},
        {"switch on: the settings' proxy", true, TProxyMode::Explicit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.useSettingsProxy = c.useSettingsProxy;
        const THttpExchange exchange =
            TileExchange(settings, QStringLiteral("https://tiles.test/7/71/47.png"));
        EXPECT_EQ(exchange.url, QByteArray("https://tiles.test/7/71/47.png"));
        EXPECT_FALSE(exchange.post);
        EXPECT_EQ(exchange.proxyMode, c.mode);
        if (c.mode == TProxyMode::Explicit) {
            EXPECT_EQ(exchange.proxyHost, QByteArray("proxy.test"));
            // The port is given as a string and comes out as the number 3128.
            EXPECT_EQ(exchange.proxyPort, 3128);
        }
        // The request carries a User-Agent and no Referer; the CA file and the deadline are passed
        // through unchanged.
        EXPECT_TRUE(HasHeader(exchange, "User-Agent"));
        EXPECT_FALSE(HasHeader(exchange, "Referer"));
        EXPECT_EQ(exchange.caFile, settings.caFile);
        EXPECT_EQ(exchange.timeouts.deadlineMs, kTileDownloadDeadlineMs);
    }
}

TEST(TileDownloads, AnAnswerLargerThanATileCanBeFailsAndIsNotKept)
{
    TileResponder responder;
    const struct {
        const char* name;
        std::string path;
        qint64 bytes;
        bool ok;
    } cases[] = {
        {"at the limit", "/at.png", kMaxTileBytes, true},
        {"one byte past it", "/past.png", kMaxTileBytes + 1, false},
    };
    TTileDownloadSettings direct;  // the switch on with no proxy: straight to loopback
    direct.useSettingsProxy = true;
    const TTileFetcher fetch = MakeTileFetcher(direct);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTileAnswer answer;
        // A body of exactly the case's size, filled with one byte value.
        answer.body = std::string(std::size_t(c.bytes), 'x');
        responder.Answer(c.path, answer);
        const std::atomic<bool> cancel{false};
        // The cancel flag stays false, so the fetch runs until the answer ends or the limit stops
        // it.
        const TTileFetchResult result = fetch(responder.Url(c.path), cancel);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        // An oversize answer yields no body at all, not a truncated one.
        EXPECT_EQ(result.body.size(), c.ok ? c.bytes : 0);
        if (!c.ok) {
            EXPECT_EQ(result.error, QStringLiteral("tile answer larger than %1 bytes").arg(kMaxTileBytes));
        }
    }
}

// A tile source fetching from the responder over loopback.
class TileDownloadTest : public ::testing::Test {
protected:
    // root_ is built from folder_, which is declared before it and so is already constructed; the
    // trailing slash lets tile paths be appended directly.
    TileDownloadTest() : root_(folder_.Path() + QLatin1Char('/'))
    {
        source_ = std::make_unique<TGoogleMapStructure>(root_);
        TTileUrlTemplates templates;
        templates.map = responder_.Url("/tiles/m/{z}/{x}/{y}.png");
        source_->setUrlTemplates(templates);
        TTileDownloadSettings direct;  // the switch on with no proxy: straight to loopback
        direct.useSettingsProxy = true;
        source_->setFetcher(MakeTileFetcher(direct));
        TTileViewHooks hooks;
        hooks.centre = [] { return TMapPoint{42.6959, 23.3232}; };
        // What the view does on a rebuild: it asks for its tiles again.
        hooks.latLonToCenter = [this](const TMapPoint&) { source_->LoadImage(Tile()); };
        source_->setViewHooks(hooks);
    }
    // Cache path of tile x 71, y 47 at zoom 7 in the map style; the template turns it into
    // kTilePath.
    QString Tile() const { return root_ + QStringLiteral("m/7/71.47.png"); }
    // Polls until the source has no download open or the wait runs out.
    bool WaitNoLoaders()
    {
        return QTest::qWaitFor([&] { return source_->openedLoaders() == 0; }, kTileWaitMs);
    }

    // First, so it goes last: the source's downloads reach it until they end.
    TileResponder responder_;
    ScratchFolder folder_;
    QString root_;
    std::unique_ptr<TGoogleMapStructure> source_;
};

TEST_F(TileDownloadTest, PictureIsWrittenAsTheTile)
{
    responder_.Answer(kTilePath, TileResponder::Picture(Qt::red));
    QSignalSpy rebuilt(source_.get(), &TGoogleMapStructure::tilesRebuilt);
    // With no file yet, this load starts a download, whose completion emits tilesRebuilt.
    source_->LoadImage(Tile());
    ASSERT_TRUE(rebuilt.wait(kTileWaitMs));
    EXPECT_EQ(ScratchFolder::Contents(Tile())->toStdString(), TileResponder::SolidPng(Qt::red));
    EXPECT_FALSE(QFileInfo::exists(Tile() + QStringLiteral(".na")));
    // This second load is served from the written file.
    EXPECT_TRUE(IsColour(*source_->LoadImage(Tile()), Qt::red));
    ASSERT_TRUE(WaitNoLoaders());
    // Only one request reached the responder, although the rebuild hook and the load above both
    // asked for the tile again.
    EXPECT_EQ(responder_.Count(kTilePath), 1);
}

TEST_F(TileDownloadTest, FailedTileShowsNaAndIsNotFetchedAgainAtOnce)
{
    const struct {
        const char* name;
        TTileAnswer answer;
    } cases[] = {
        {"not found", TTileAnswer{404, "no such tile", "text/plain", {}, false}},
        {"a redirect is not followed",
         TTileAnswer{302, TileResponder::SolidPng(Qt::red), "image/png", {}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& path = kTilePath;
        const int before = responder_.Count(path);
        // The cases share one tile path, so the previous case's marker is removed first; otherwise
        // it would stop this fetch.
        QFile::remove(Tile() + QStringLiteral(".na"));
        responder_.Answer(path, c.answer);
        QSignalSpy rebuilt(source_.get(), &TGoogleMapStructure::tilesRebuilt);
        source_->LoadImage(Tile());
        ASSERT_TRUE(rebuilt.wait(kTileWaitMs));
        // Neither the error text nor the redirect's picture is written as the tile.
        EXPECT_FALSE(QFileInfo::exists(Tile()));
        EXPECT_TRUE(QFileInfo::exists(Tile() + QStringLiteral(".na")));
        // The rebuild asked for the tile again: na.png, and no new request.
        EXPECT_EQ(source_->openedLoaders(), 0);
        EXPECT_EQ(source_->LoadImage(Tile()), std::optional<QImage>(TileNotAvailablePicture()));
        EXPECT_EQ(source_->openedLoaders(), 0);
        EXPECT_EQ(responder_.Count(path) - before, 1);
    }
}

TEST_F(TileDownloadTest, PageInPlaceOfAPictureKeepsTheOldTile)
{
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("m/7")));
    const QByteArray old = QByteArray::fromStdString(TileResponder::SolidPng(Qt::blue));
    {
        QFile file(Tile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.flush();
        // The file is backdated three days; the wait on the responder below shows the source still
        // requests this existing tile.
        file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    }
    responder_.Answer(kTilePath, TTileAnswer{200, "<html><body>over quota</body></html>",
                                             "text/html", {}, false});
    // The cached picture is returned at once while the request is under way.
    const std::optional<QImage> shown = source_->LoadImage(Tile());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(IsColour(*shown, Qt::blue));
    ASSERT_TRUE(responder_.WaitForRequests(kTilePath));
    ASSERT_TRUE(WaitNoLoaders());
    // The HTML page is not kept. The old bytes stay, a .na marker is added, and only the tile and
    // the marker remain in the folder.
    EXPECT_EQ(*ScratchFolder::Contents(Tile()), old);
    EXPECT_TRUE(QFileInfo::exists(Tile() + QStringLiteral(".na")));
    EXPECT_EQ(QDir(root_ + QStringLiteral("m/7")).entryList(QDir::Files).size(), 2)
        << "no temporary file left";
}

TEST_F(TileDownloadTest, SourceGoingCancelsAHangingDownload)
{
    responder_.Answer(kTilePath, TileResponder::Hanging());
    int rebuilds = 0;
    QObject::connect(source_.get(), &TGoogleMapStructure::tilesRebuilt, [&] { ++rebuilds; });
    source_->LoadImage(Tile());
    // Waiting for the request to arrive ensures that destroying the source has a live download to
    // cancel.
    ASSERT_TRUE(responder_.WaitForRequests(kTilePath));
    source_.reset();
    // A completion still queued would reach freed memory here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The cancelled download produced neither a rebuild signal nor a file of either kind.
    EXPECT_EQ(rebuilds, 0);
    EXPECT_FALSE(QFileInfo::exists(Tile()));
    EXPECT_FALSE(QFileInfo::exists(Tile() + QStringLiteral(".na")));
}

TEST(TileSettings, AddressesAndTheProxySwitchComeFromTheSettings)
{
    ScratchFolder scratch;
    ScopedProcessState state(scratch);
    const struct {
        const char* name;
        const char* ini;
        bool indy;
        TTileUrlTemplates templates;
    } cases[] = {
        {"defaults: no addresses, the environment's proxy", "", false, {}},
        {"every style set",
         "[setup]\nindy_download_maps=yes\n"
         "tile_url_m=https://m{s}.test/vt/lyrs=m&x={x}&y={y}&z={z}\n"
         "tile_url_y=https://m{s}.test/vt/lyrs=y&x={x}&y={y}&z={z}\n"
         "tile_url_p=https://m{s}.test/vt/lyrs=p&x={x}&y={y}&z={z}\n"
         "tile_url_opstr=https://osm.test/{z}/{x}/{y}.png\n",
         true,
         {QStringLiteral("https://m{s}.test/vt/lyrs=m&x={x}&y={y}&z={z}"),
          QStringLiteral("https://m{s}.test/vt/lyrs=y&x={x}&y={y}&z={z}"),
          QStringLiteral("https://m{s}.test/vt/lyrs=p&x={x}&y={y}&z={z}"),
          QStringLiteral("https://osm.test/{z}/{x}/{y}.png")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the settings file, then loads a fresh source from it.
        scratch.Put(QStringLiteral("halvetorn.ini"), QByteArray(c.ini));
        const auto source = LoadGoogleMapStructure(scratch.Path() + QStringLiteral("/tiles/"));
        // indy_download_maps=yes turns use_Indy on, and the templates come back verbatim,
        // placeholders included.
        EXPECT_EQ(source->use_Indy, c.indy);
        EXPECT_EQ(source->urlTemplates().map, c.templates.map);
        EXPECT_EQ(source->urlTemplates().hybrid, c.templates.hybrid);
        EXPECT_EQ(source->urlTemplates().relief, c.templates.relief);
        EXPECT_EQ(source->urlTemplates().openStreet, c.templates.openStreet);
        // Whatever the settings, a new source starts in the map style at kNewSourceZoom.
        EXPECT_EQ(source->mapStyle(), TGMapStyle::gms_Map);
        EXPECT_EQ(source->Current_zoom(), TGoogleMapStructure::kNewSourceZoom);
    }
}

TEST(TileSettings, EmptyAddressStartsNoDownload)
{
    ScratchFolder scratch;
    ScopedProcessState state(scratch);
    const auto source = LoadGoogleMapStructure(scratch.Path() + QStringLiteral("/tiles/"));
    // With no address configured, a load still returns a picture and starts no download.
    EXPECT_TRUE(source->LoadImage(scratch.Path() + QStringLiteral("/tiles/m/7/1.2.png")).has_value());
    EXPECT_EQ(source->openedLoaders(), 0);
}

TEST(TileSettings, TileRootIsTheUsersOwnCacheFolder)
{
    ScratchFolder scratch;
    // Saved so it can be put back, with unset (null) told apart from empty.
    const QByteArray previous = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", scratch.Path().toLocal8Bit());
    const QString root = TileRootFolder();
    // The variable is restored before the checks, so a failing expectation cannot leave it changed
    // for later tests.
    if (previous.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", previous);
    // The root is the Halvetorn/tiles folder under the cache home, with a trailing slash, and
    // TileRootFolder has already created it.
    EXPECT_EQ(root, scratch.Path() + QStringLiteral("/Halvetorn/tiles/"));
    EXPECT_TRUE(QFileInfo(root).isDir());
    // Group and others get no read or write, and others get no execute.
    EXPECT_EQ(QFileInfo(root).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

}  // namespace
