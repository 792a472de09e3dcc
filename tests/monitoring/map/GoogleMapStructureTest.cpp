/*
 * Tests the map tile source TGoogleMapStructure and the free tile helpers it relies on:
 * position-to-tile maths, address templates, checking fetched bytes before they replace a stored
 * tile, and the source's loaders, rebuild timer and zoom bounds. No fetch leaves the process,
 * because FakeTileServer supplies the fetcher that the source's worker threads call, and it can
 * hold those calls to keep loaders open. ScopedTestClock fixes the time that tile age and loader
 * staleness are measured against. FakeSlider stands in for the zoom slider and calls back into the
 * source. Each TileSourceTest case gets a scratch root holding na.png and loading.png, which the
 * tests tell apart from tiles by colour.
 */
#include "monitoring/map/uGoogleMapStructure.h"

#include "monitoring/map/TileMaths.h"
#include "platform/Clock.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Upper bound in milliseconds on every wait for worker threads, signals or loaders, so a broken
// case fails instead of hanging.
constexpr int kWaitMs = 10000;

// Encodes a square of one colour as PNG bytes, with the side defaulting to kTileSize; used both as
// server answers and as files put on disk.
QByteArray Png(const QColor& colour, int side = kTileSize)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Judges a picture by its centre pixel only; a null image never matches, so a failed load cannot
// pass as any colour.
bool IsColour(const QImage& image, const QColor& colour)
{
    return !image.isNull() && QColor(image.pixel(image.width() / 2, image.height() / 2)) == colour;
}

// A tile server in the test's own process: answers a picture, counts the
// fetches per address, and holds them while told to (until released or
// cancelled).
class FakeTileServer {
public:
    // Reply returned for every fetch that is not cancelled; by default a successful 200 carrying a
    // red tile.
    TTileFetchResult answer{true, 200, Png(Qt::red), QString()};

    TTileFetcher Fetcher()
    {
        // Each call counts itself before it waits, so WaitForTotal sees a fetch as soon as it
        // starts even while Hold keeps it from finishing.
        return [this](const QString& url, const std::atomic<bool>& cancel) {
            std::unique_lock lock(mutex_);
            ++counts_[url];
            ++total_;
            arrived_.notify_all();
            // Polls every 5 ms instead of waiting only for Hold's notify, because cancel is an
            // atomic flag that signals no condition variable; a cancelled fetch therefore leaves
            // within about 5 ms.
            while (holding_ && !cancel)
                released_.wait_for(lock, std::chrono::milliseconds(5));
            // Cancellation wins over the answer even after the hold is lifted, giving a failure
            // with status 0 and an empty body.
            if (cancel)
                return TTileFetchResult{false, 0, QByteArray(), QStringLiteral("cancelled")};
            return answer;
        };
    }
    // Hold(true) keeps current and later fetches waiting; Hold(false) wakes them to return answer,
    // which the holding tests do at their end.
    void Hold(bool hold)
    {
        std::lock_guard lock(mutex_);
        holding_ = hold;
        released_.notify_all();
    }
    int Total()
    {
        std::lock_guard lock(mutex_);
        return total_;
    }
    // Waits (for the worker threads) until `n` fetches have arrived.
    bool WaitForTotal(int n)
    {
        std::unique_lock lock(mutex_);
        // The predicate form re-checks total_ after spurious wakeups; the result is false if n is
        // not reached within kWaitMs.
        return arrived_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return total_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable released_;
    std::map<QString, int> counts_;
    int total_ = 0;
    bool holding_ = false;
};

// The zoom slider as the source sees it, clamping as the real one does.
class FakeSlider : public TTileZoomSlider {
public:
    TGoogleMapStructure* source = nullptr;
    bool attached = true;
    int min = 0, max = 10, pos = 0;

    // With the handler detached, SetPosition only stores the position and does not call back into
    // the source.
    void attachChangeHandler(bool a) override { attached = a; }
    // Keeps min <= pos <= max: raising min drags max and pos up with it.
    void SetMin(int v) override
    {
        min = v;
        max = std::max(max, min);
        pos = std::max(pos, min);
    }
    // A max below min is raised to min, and pos is pulled down to the new max; for example max 18,
    // pos 14 and SetMax(12) give max 12, pos 12.
    void SetMax(int v) override
    {
        max = std::max(v, min);
        pos = std::min(pos, max);
    }
    void SetPosition(int v) override
    {
        // Compared with the requested value before clamping, so a request that clamps back to the
        // current position still calls sliderChanged; for example pos 10, max 10 and
        // SetPosition(12) keep pos 10 but call back. Only a request equal to pos is silent.
        const bool changed = v != pos;
        pos = std::clamp(v, min, max);
        if (changed && attached && source)
            source->sliderChanged();
    }
    int Position() const override { return pos; }
};

class TileSourceTest : public ::testing::Test {
protected:
    TileSourceTest()
    {
        // root_ ends with a slash so TileFile and the style folder names join to it directly.
        root_ = folder_.Path() + QLatin1Char('/');
        // The root's own pictures, told apart by colour.
        folder_.Put(QStringLiteral("na.png"), Png(Qt::gray, 32));
        folder_.Put(QStringLiteral("loading.png"), Png(Qt::yellow, 32));
    }

    // Without withServer no fetcher is set, for cases that only read files already on disk.
    std::unique_ptr<TGoogleMapStructure> Source(bool withServer = true)
    {
        auto source = std::make_unique<TGoogleMapStructure>(root_);
        TTileUrlTemplates templates;
        templates.map = QStringLiteral("http://tiles.test/m/{z}/{x}/{y}.png");
        templates.openStreet = QStringLiteral("http://tiles.test/o/{z}/{x}/{y}.png");
        source->setUrlTemplates(templates);
        if (withServer)
            source->setFetcher(server_.Fetcher());
        return source;
    }
    // Path of a tile under the root: style folder, zoom folder, then column.row.png; for example
    // (3, 4, 7) gives root_ + "m/7/3.4.png".
    QString TileFile(int x, int y, int z, const char* style = "m") const
    {
        return root_ + QLatin1String(style) + QStringLiteral("/%1/%2.%3.png").arg(z).arg(x).arg(y);
    }
    // modified is a TDateTime that callers shift in days (hours / 24); 0 keeps the time the write
    // gave. A failed ASSERT here returns from PutFile only, not from the calling test.
    static void PutFile(const QString& path, const QByteArray& bytes, TDateTime modified = 0)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
        // Written out first: a later flush would set the time to now.
        file.flush();
        if (modified != 0) {
            ASSERT_TRUE(file.setFileTime(DateTimeToQDateTime(modified),
                                         QFileDevice::FileModificationTime));
        }
    }
    static bool WaitNoLoaders(TGoogleMapStructure& source)
    {
        // qWaitFor runs the event loop while it waits, so completions queued to the source's
        // thread are delivered; it gives false after kWaitMs.
        return QTest::qWaitFor([&] { return source.openedLoaders() == 0; }, kWaitMs);
    }

    // Declared before every source: the sources' downloads use it until they go.
    FakeTileServer server_;
    ScratchFolder folder_;
    QString root_;
};

TEST(TilePositions, EveryPositionLiesInTheRectangleOfItsTile)
{
    const TTileXY sofia = LatLonToTile(7, 42.6959, 23.3232);
    EXPECT_EQ(sofia, (TTileXY{72, 47}));
    // A latitude beyond the projection's range yields tile 0,0 in column as well as row, not an
    // edge tile in the position's column.
    EXPECT_EQ(LatLonToTile(7, -86, 23.3232), (TTileXY{0, 0}));

    // The fixed seed makes the 2000 cases the same on every run: zoom 0..18, latitude within ±85,
    // and longitude just short of 180 so it never reaches the east edge.
    QRandomGenerator random(19);
    for (int i = 0; i < 2000; ++i) {
        const int z = random.bounded(19);
        const double lat = -85 + random.generateDouble() * 170;
        const double lon = -180 + random.generateDouble() * 359.999;
        const TTileXY t = LatLonToTile(z, lat, lon);
        const TMapRect r = TileMapRect(t.x, t.y, z);
        ASSERT_TRUE(r.inrect(lat, lon)) << "z " << z << " lat " << lat << " lon " << lon;
    }
}

TEST(TileAddresses, TemplatesTakeTheTilesZoomColumnRowAndAMirror)
{
    const struct {
        const char* name;
        const char* templ;
        const char* pattern;
    } cases[] = {
        {"path of zoom, column and row", "http://osm.test/{z}/{x}/{y}.png",
         "^http://osm\\.test/12/2300/1500\\.png$"},
        {"parameters straight after /vt/ and a mirror 0..2",
         "http://mt{s}.test/vt/lyrs=y&x={x}&y={y}&z={z}",
         "^http://mt[012]\\.test/vt/lyrs=y&x=2300&y=1500&z=12$"},
        {"an empty template gives no address", "", "^$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegularExpression expected(QLatin1String(c.pattern));
        // Repeated because the pattern allows mirror digits 0 to 2, and every call must still
        // match it.
        for (int i = 0; i < 20; ++i) {
            const QString url = TileUrl(QLatin1String(c.templ), 12, 2300, 1500);
            EXPECT_TRUE(expected.match(url).hasMatch()) << url.toStdString();
        }
    }
}

TEST(TileAddresses, StoredTileMustBeAPictureOfTileSize)
{
    ScratchFolder folder;
    const QByteArray good = Png(Qt::green);
    const QByteArray old = Png(Qt::blue);
    const struct {
        const char* name;
        TTileFetchResult answer;
        bool written;
    } cases[] = {
        {"a picture with 200", {true, 200, good, {}}, true},
        {"smallest side", {true, 200, Png(Qt::green, kMinTileSide), {}}, true},
        {"largest side", {true, 200, Png(Qt::green, kMaxTileSide), {}}, true},
        {"not found", {false, 404, good, {}}, false},
        {"a page in place of a picture", {true, 200, "<html><body>blocked</body></html>", {}}, false},
        {"too small", {true, 200, Png(Qt::green, kMinTileSide - 5), {}}, false},
        {"too large", {true, 200, Png(Qt::green, kMaxTileSide + 100), {}}, false},
        {"cut short", {true, 200, good.left(good.size() / 2), {}}, false},
        {"empty", {true, 200, QByteArray(), {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old blue picture is put back before each case, so a tile written by an earlier case
        // cannot leak into the next.
        const QString file = folder.Put(QStringLiteral("1.2.png"), old);
        QString error;
        // Only an accepted answer replaces the file; a refusal leaves the old bytes and must give
        // an error text.
        EXPECT_EQ(StoreFetchedTile(file, c.answer, &error), c.written);
        EXPECT_EQ(*ScratchFolder::Contents(file), c.written ? c.answer.body : old);
        EXPECT_EQ(error.isEmpty(), c.written) << error.toStdString();
        // No temporary file is left beside the tile.
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files).size(), 1);
    }
}

TEST(TileAddresses, PictureOfAnotherTypeIsStoredInTheTilesOwnType)
{
    ScratchFolder folder;
    TMapStructure catalogue;
    const struct {
        const char* name;
        const char* file;
        QByteArray body;
    } cases[] = {
        {"a PNG for a JPEG tile", "1.2.jpg", Png(Qt::green)},
        {"a JPEG for a PNG tile", "1.2.png", [] {
             QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
             image.fill(Qt::green);
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "JPEG");
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.PathOf(QLatin1String(c.file));
        ASSERT_TRUE(StoreFetchedTile(file, {true, 200, c.body, {}}));
        // A plain TMapStructure reads the stored file back; it must decode at tile size in the
        // file's own type.
        const std::optional<QImage> stored = catalogue.LoadImage(file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), QSize(kTileSize, kTileSize));
        // A tolerance of 8 allows for the colour shift that JPEG encoding causes in either case.
        EXPECT_LE(std::abs(qGreen(stored->pixel(5, 5)) - 255), 8);
    }
}

TEST_F(TileSourceTest, TileAgeDecidesWhetherItIsFetchedAgain)
{
    const TDateTime now = QDateTimeToDateTime(QDateTime::currentDateTime());
    // Fixing the clock at now makes each file's age exactly the hours the case names.
    ScopedTestClock clock(now);
    const struct {
        const char* name;
        double hoursOld;  // 0: no file
        QColor shown;
        int fetches;
    } cases[] = {
        {"30 hours old: one whole day", 30, Qt::blue, 0},
        {"49 hours old: two whole days", 49, Qt::blue, 1},
        {"missing", 0, Qt::yellow, 1},
    };
    int x = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Source();
        // ++x gives each case its own tile (11, 12, 13), so a file or loader from an earlier case
        // cannot interfere.
        const QString file = TileFile(++x, 20, 7);
        if (c.hoursOld > 0)
            PutFile(file, Png(Qt::blue), now - c.hoursOld / 24);
        const int before = server_.Total();
        const std::optional<QImage> image = source->LoadImage(file);
        ASSERT_TRUE(image);
        EXPECT_TRUE(IsColour(*image, c.shown));
        // Counting waits until the loaders close, so a fetch started in the background is
        // included.
        ASSERT_TRUE(WaitNoLoaders(*source));
        EXPECT_EQ(server_.Total() - before, c.fetches);
    }
}

TEST_F(TileSourceTest, OneLoaderPerTileUntilItIsStale)
{
    const TDateTime start = QDateTimeToDateTime(QDateTime::currentDateTime());
    ScopedTestClock clock(start);
    // The held server keeps the first loader open for the whole test.
    server_.Hold(true);
    auto source = Source();
    const QString file = TileFile(3, 4, 7);

    source->LoadImage(file);
    // Waits until the fetch has really reached the server, so the second request finds the loader
    // running and must not start another.
    ASSERT_TRUE(server_.WaitForTotal(1));
    source->LoadImage(file);
    EXPECT_EQ(source->openedLoaders(), 1);

    // One second short of kStaleLoaderSeconds the loader is not stale, so neither a new request
    // nor onThreadsTimeout replaces or drops it.
    clock.Set(IncSecond(start, TGoogleMapStructure::kStaleLoaderSeconds - 1));
    source->LoadImage(file);
    source->onThreadsTimeout();
    EXPECT_EQ(source->openedLoaders(), 1) << "20 s old: still running";

    // At exactly kStaleLoaderSeconds the loader counts as stale: the next request starts a second
    // fetch while the count stays 1, because the old loader is forgotten.
    clock.Set(IncSecond(start, TGoogleMapStructure::kStaleLoaderSeconds));
    source->LoadImage(file);
    ASSERT_TRUE(server_.WaitForTotal(2)) << "21 s old: replaced";
    EXPECT_EQ(source->openedLoaders(), 1);

    // The single check after the latest start forgets a stale loader.
    clock.Set(IncSecond(start, 2 * TGoogleMapStructure::kStaleLoaderSeconds));
    source->onThreadsTimeout();
    EXPECT_EQ(source->openedLoaders(), 0);
    // Releases the held fetch threads so they can finish before the source and server go.
    server_.Hold(false);
}

TEST_F(TileSourceTest, QueuedLoadersDoNotAge)
{
    const TDateTime start = QDateTimeToDateTime(QDateTime::currentDateTime());
    ScopedTestClock clock(start);
    server_.Hold(true);
    auto source = Source();
    // Two more tiles than there are download slots, so exactly two loaders must wait in a queue.
    const int tiles = TGoogleMapStructure::kMaxDownloads + 2;
    for (int i = 0; i < tiles; ++i)
        source->LoadImage(TileFile(i, 0, 7));
    ASSERT_TRUE(server_.WaitForTotal(TGoogleMapStructure::kMaxDownloads));
    EXPECT_EQ(source->openedLoaders(), tiles);
    // The timeout timer runs while any loader is open.
    EXPECT_TRUE(source->threadsTimeoutTimer().isActive());

    // Three stale periods later only the downloading loaders are dropped, because age is counted
    // from a download's start and not from the request.
    clock.Set(IncSecond(start, 3 * TGoogleMapStructure::kStaleLoaderSeconds));
    source->onThreadsTimeout();
    // The downloading ones are forgotten; the two waiting for a slot stay.
    EXPECT_EQ(source->openedLoaders(), 2);
    EXPECT_EQ(server_.Total(), TGoogleMapStructure::kMaxDownloads);

    // Once released, the two queued loaders get slots and fetch, bringing the total to the number
    // of tiles.
    server_.Hold(false);
    ASSERT_TRUE(WaitNoLoaders(*source));
    EXPECT_EQ(server_.Total(), tiles);
}

TEST_F(TileSourceTest, CompletionsCloseTogetherGiveOneRebuild)
{
    auto source = Source();
    int recentred = 0;
    TTileViewHooks hooks;
    hooks.centre = [] { return TMapPoint{42.7, 23.3}; };
    // The rebuild recentres the view through these hooks, reading the centre and handing it back,
    // which the counter records.
    hooks.latLonToCenter = [&](const TMapPoint&) { ++recentred; };
    source->setViewHooks(hooks);
    source->GetCachedTile(1, 1, 7);
    ASSERT_EQ(source->cachedTiles(), 1);

    QSignalSpy rebuilt(source.get(), &TGoogleMapStructure::tilesRebuilt);
    QElapsedTimer sinceSecond;
    source->UpdateMap(QStringLiteral("1.1.7"));
    // The second completion is sent 50 ms later from the event loop that runs inside rebuilt.wait;
    // the measurement starts at that moment.
    QTimer::singleShot(50, source.get(), [&] {
        source->UpdateMap(QStringLiteral("2.1.7"));
        sinceSecond.start();
    });
    ASSERT_TRUE(rebuilt.wait(kWaitMs));
    // A single signal no sooner than kRebuildMs after the second completion shows that each
    // completion restarts the rebuild timer; the rebuild empties the tile cache and recentres
    // once.
    EXPECT_GE(sinceSecond.elapsed(), TGoogleMapStructure::kRebuildMs);
    EXPECT_EQ(source->cachedTiles(), 0);
    EXPECT_EQ(recentred, 1);
    // Waiting two more rebuild periods must bring no second signal.
    EXPECT_FALSE(rebuilt.wait(2 * TGoogleMapStructure::kRebuildMs));
    EXPECT_EQ(rebuilt.count(), 1);
}

TEST_F(TileSourceTest, StyleFoldersBoundTheZooms)
{
    auto source = Source();
    FakeSlider slider;
    slider.source = source.get();
    source->setSlider(&slider);
    std::shared_ptr<TAMap> shown;
    TTileViewHooks hooks;
    hooks.centre = [] { return TMapPoint{42.6959, 23.3232}; };
    hooks.setMap = [&](const std::shared_ptr<TAMap>& map) { shown = map; };
    source->setViewHooks(hooks);

    // Deleted style folder: recreated whole.
    ASSERT_TRUE(QDir(root_ + QStringLiteral("opstr")).removeRecursively());
    source->ChangeMapStyle(TGMapStyle::gms_OpenStreet);
    for (int z = TGoogleMapStructure::kMinZoom; z <= TGoogleMapStructure::kMaxZoom; ++z)
        EXPECT_TRUE(QFileInfo(root_ + QStringLiteral("opstr/%1").arg(z)).isDir()) << z;
    EXPECT_EQ(source->maxZoom(), 18);

    // Only 4..12 left: the current zoom 14 moves to 12 through the timer.
    source->ChangeMapStyle(TGMapStyle::gms_Map);
    // Zoom 14 is made current through the timer while the map style is in use.
    source->setCurrent_zoom(14);
    source->onZoomChangeTimer();
    // Leaves 12 as the highest zoom folder present in opstr.
    for (int z = 13; z <= 18; ++z)
        ASSERT_TRUE(QDir(root_ + QStringLiteral("opstr/%1").arg(z)).removeRecursively());
    source->ChangeMapStyle(TGMapStyle::gms_OpenStreet);
    // Back on OpenStreet, the maximum zoom follows the highest folder present and the slider is
    // bounded at once, while the current zoom waits for the zoom change timer.
    EXPECT_EQ(source->maxZoom(), 12);
    EXPECT_EQ(slider.max, 12);
    EXPECT_EQ(slider.pos, 12);
    EXPECT_EQ(source->Current_zoom(), 14) << "not before the timer";
    ASSERT_TRUE(source->zoomChangeTimer().isActive());
    source->onZoomChangeTimer();
    EXPECT_EQ(source->Current_zoom(), 12);
    ASSERT_TRUE(shown);
    // The map handed to the view by the setMap hook is at zoom 12, and it is the tile under the
    // centre hook's position in the opstr folder.
    EXPECT_EQ(shown->zoomLevel, 12);
    const TTileXY tile = LatLonToTile(12, 42.6959, 23.3232);
    EXPECT_EQ(shown->filen, TileFile(tile.x, tile.y, 12, "opstr"));
}

TEST_F(TileSourceTest, NoZoomBeyondTheFinestAndAskingChangesNothing)
{
    auto source = Source();
    source->setCurrent_zoom(17);
    // Asking is a pure query: at 17 a finer zoom exists but the current zoom stays.
    EXPECT_TRUE(source->isThereZoomInMap(42, 23));
    EXPECT_EQ(source->Current_zoom(), 17) << "asking whether is no zoom step";

    source->setCurrent_zoom(18);
    // At 18 there is no finer zoom, so zoom-in and best-map give null and leave the zoom
    // unchanged.
    EXPECT_FALSE(source->isThereZoomInMap(42, 23));
    EXPECT_EQ(source->getZoomInMap(42, 23), nullptr);
    EXPECT_EQ(source->getBestMap(42, 23), nullptr);
    EXPECT_EQ(source->Current_zoom(), 18);
    EXPECT_EQ(source->getMapFile(0, 0), nullptr);

    // Zooming out does change the current zoom, here to 17; getStartMap resets it to kStartZoom.
    const std::shared_ptr<TAMap> out = source->getZoomOutMap(42, 23);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->zoomLevel, 17);
    EXPECT_EQ(source->Current_zoom(), 17);
    const std::shared_ptr<TAMap> start = source->getStartMap(42, 23);
    ASSERT_TRUE(start);
    EXPECT_EQ(source->Current_zoom(), TGoogleMapStructure::kStartZoom);
}

TEST_F(TileSourceTest, TilesOfTheWrongSizeShowNaAndAreDeleted)
{
    // No fetcher is set, so a deleted tile is not fetched again during the case.
    auto source = Source(false);
    const struct {
        const char* name;
        int side;
        bool kept;
    } cases[] = {
        {"5 x 5", 5, false},
        {"600 x 600", 600, false},
        {"10 x 10", 10, true},
        {"500 x 500", 500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Using the side as the column gives each case its own file.
        const QString file = TileFile(c.side, 1, 7);
        PutFile(file, Png(Qt::green, c.side));
        const std::optional<QImage> image = source->LoadImage(file);
        ASSERT_TRUE(image);
        // Sides 5 and 600 fall outside the accepted range, so the grey na picture is shown and the
        // file is deleted; 10 and 500 are kept and shown green.
        EXPECT_TRUE(IsColour(*image, c.kept ? QColor(Qt::green) : QColor(Qt::gray)));
        EXPECT_EQ(QFileInfo::exists(file), c.kept);
    }
}

TEST_F(TileSourceTest, VisibleTilesAreAlwaysInsideTheWorld)
{
    auto source = Source(false);
    // At zoom 4 the world is 16 by 16 tiles, columns and rows 0..15.
    source->setCurrent_zoom(4);
    const struct {
        const char* name;
        double tl_lat, tl_lon, br_lat, br_lon;
        int x0, x1, y0, y1;
    } cases[] = {
        {"inside: one more column and row", 43, 22, 42, 24, 0, 0, 0, 0},
        {"beyond both poles", 89, -20, -89, 20, 7, 9, 0, 15},
        {"west of the date line", 10, -200, 0, -170, 0, 1, 7, 9},
        {"up to the east edge", 10, 170, 0, 180, 15, 15, 7, 9},
        {"corners the wrong way round", 0, 20, 10, -20, 7, 9, 7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int x0 = c.x0, x1 = c.x1, y0 = c.y0, y1 = c.y1;
        // Both x bounds 0 mark a case whose range is derived from LatLonToTile, with one more
        // column and row past the bottom-right tile.
        if (x0 == 0 && x1 == 0) {
            const TTileXY a = LatLonToTile(4, c.tl_lat, c.tl_lon);
            const TTileXY b = LatLonToTile(4, c.br_lat, c.br_lon);
            x0 = a.x, x1 = b.x + 1, y0 = a.y, y1 = b.y + 1;
        }
        const TMapsArray maps = source->getVisibleMapsInRect(c.tl_lat, c.tl_lon, c.br_lat, c.br_lon);
        // The whole rectangle is returned: one map for each column and row, none missing and none
        // beyond the world.
        ASSERT_EQ(int(maps.size()), (x1 - x0 + 1) * (y1 - y0 + 1));
        std::set<QString> files;
        for (const TBMPMap& m : maps) {
            ASSERT_TRUE(m.map);
            EXPECT_FALSE(m.image.isNull());
            const QString name = QFileInfo(m.map->filen).fileName();
            // No name holds a negative index.
            EXPECT_FALSE(name.contains(QLatin1String("-1"))) << name.toStdString();
            files.insert(name);
        }
        // Equal sizes mean no tile is listed twice.
        EXPECT_EQ(files.size(), maps.size());
        EXPECT_TRUE(files.count(QStringLiteral("%1.%2.png").arg(x0).arg(y0)));
        EXPECT_TRUE(files.count(QStringLiteral("%1.%2.png").arg(x1).arg(y1)));
    }
}

}  // namespace
