#include "monitoring/map/uGoogleMapStructure.h"

#include "monitoring/map/MapPictures.h"
#include "monitoring/map/TileMaths.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The tiling's latitude limit and the east edge, which belongs to column 0.
constexpr double kMaxGoogleTileLatitude = 85.0511287798066;
constexpr double kWestEdge = -180.0;
constexpr double kEastEdge = 180.0;
// Mirrors "{s}" chooses from.
constexpr int kTileMirrors = 3;
// A missing tile file, or one whose time cannot be read, counts this old.
constexpr std::int64_t kMissingTileAgeDays = 100;

const QString kNaPicture = QStringLiteral("na.png");
const QString kLoadingPicture = QStringLiteral("loading.png");
const QString kFailedMarkerSuffix = QStringLiteral(".na");
// A file name of a tile outside the world.
const QString kOutsideTile = QStringLiteral("-1.-1");

// Maps each style to the code used as its folder name and in lookups by code.
const std::pair<TGMapStyle, const char*> kStyleCodes[] = {
    {TGMapStyle::gms_Map, "m"},
    {TGMapStyle::gms_Hybrid, "y"},
    {TGMapStyle::gms_Relief, "p"},
    {TGMapStyle::gms_OpenStreet, "opstr"},
};

bool StyleOfCode(const QString& code, TGMapStyle& style)
{
    for (const auto& [s, c] : kStyleCodes) {
        if (code == QLatin1String(c)) {
            style = s;
            return true;
        }
    }
    return false;
}

// A tile file's place: column and row from its base name "x.y.ext", zoom and
// style from the folders it lies in.
struct TTilePlace {
    int x = 0;
    int y = 0;
    int z = 0;
    TGMapStyle style = TGMapStyle::gms_Map;
};

// A file whose base name has no two leading integers is no tile. When the zoom folder's name is
// not a number, both zoom and style fall back to the current ones, because then the folder above
// it cannot be trusted to be a style.
bool TilePlaceOfFile(const QString& fn, TGMapStyle currentStyle, int currentZoom, TTilePlace& place)
{
    const QFileInfo info(fn);
    const QStringList parts = info.fileName().split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    bool okX = false;
    bool okY = false;
    place.x = parts[0].toInt(&okX);
    place.y = parts[1].toInt(&okY);
    if (!okX || !okY)
        return false;
    const QDir zoomDir = info.dir();
    bool okZ = false;
    place.z = zoomDir.dirName().toInt(&okZ);
    if (!okZ)
        place.z = currentZoom;
    const QString styleCode = QFileInfo(zoomDir.absolutePath()).dir().dirName();
    if (!okZ || !StyleOfCode(styleCode, place.style))
        place.style = currentStyle;
    return true;
}

QString TileKey(int x, int y, int z)
{
    return QString::number(x) + QLatin1Char(',') + QString::number(y) + QLatin1Char(',') +
           QString::number(z);
}

// -1 when the file has no readable time. The absolute value makes a time in the future count as
// that far away too.
std::int64_t SecondsSinceFileTime(const QString& file)
{
    const QDateTime modified = QFileInfo(file).lastModified();
    if (!modified.isValid())
        return -1;
    return std::llabs(SecondsBetween(QDateTimeToDateTime(modified), Now()));
}

}  // namespace

// A style missing from kStyleCodes gets "m", the plain map's folder.
QString MapStyleCode(TGMapStyle style)
{
    for (const auto& [s, c] : kStyleCodes) {
        if (s == style)
            return QLatin1String(c);
    }
    return QStringLiteral("m");
}

QString MapStyleFileType(TGMapStyle style)
{
    return style == TGMapStyle::gms_Hybrid || style == TGMapStyle::gms_Relief
               ? QStringLiteral("jpg")
               : QStringLiteral("png");
}

// Any style not listed here falls to the map template.
const QString& TTileUrlTemplates::of(TGMapStyle style) const
{
    switch (style) {
    case TGMapStyle::gms_Hybrid:
        return hybrid;
    case TGMapStyle::gms_Relief:
        return relief;
    case TGMapStyle::gms_OpenStreet:
        return openStreet;
    case TGMapStyle::gms_Map:
        break;
    }
    return map;
}

QString TileUrl(const QString& urlTemplate, int z, int x, int y)
{
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(z));
    url.replace(QLatin1String("{x}"), QString::number(x));
    url.replace(QLatin1String("{y}"), QString::number(y));
    // "{s}" becomes a random number from 0 to kTileMirrors - 1, so repeated requests spread over
    // the mirrors.
    url.replace(QLatin1String("{s}"),
                QString::number(QRandomGenerator::global()->bounded(kTileMirrors)));
    return url;
}

bool StoreFetchedTile(const QString& file, const TTileFetchResult& answer, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A failed answer with no error text is reported by its HTTP status.
    if (!answer.ok) {
        return fail(answer.error.isEmpty()
                        ? QStringLiteral("HTTP status %1").arg(answer.status)
                        : answer.error);
    }
    QByteArray body = answer.body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size from the picture's header first: a huge one is never decoded.
    const QSize size = reader.size();
    auto sideOk = [](int side) { return side >= kMinTileSide && side <= kMaxTileSide; };
    if (!size.isValid() || !sideOk(size.width()) || !sideOk(size.height()))
        return fail(QStringLiteral("not a tile picture of %1..%2 pixels")
                        .arg(kMinTileSide)
                        .arg(kMaxTileSide));
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull() || !sideOk(image.width()) || !sideOk(image.height()))
        return fail(QStringLiteral("not a tile picture: %1").arg(reader.errorString()));
    // Tiles are read by the type their name gives: a picture of another type
    // is stored in that one, else it would be judged damaged and fetched
    // again and again.
    const QString suffix = QFileInfo(file).suffix().toLower();
    const QByteArray wanted = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
                                  ? QByteArray("jpeg")
                                  : suffix.toLatin1();
    // When the type the name wants equals the decoded type, or the name has no suffix, the fetched
    // bytes are stored as they came.
    if (wanted.isEmpty() || wanted == format)
        return WriteFileAtomically(file, answer.body, kPrivateFilePermissions, error);
    QByteArray converted;
    QBuffer out(&converted);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, wanted.constData()))
        return fail(QStringLiteral("cannot store the tile as %1").arg(QString::fromLatin1(wanted)));
    return WriteFileAtomically(file, converted, kPrivateFilePermissions, error);
}

struct TGoogleMapStructure::Loader {
    QString id;
    QString url;
    QString file;
    // An old tile is shown, so a failure is not worth a rebuild.
    bool dont_show_if_not_loaded = false;
    bool started = false;
    TDateTime created = 0;  // when its download started; a queued loader has none
    // Set when the source goes: the download ends soon and reports nothing.
    std::atomic<bool> cancel{false};
};

// ChangeMapStyle runs last because it needs the folder root and the timers set up, and it picks
// Fmax_zoom from the folders found.
TGoogleMapStructure::TGoogleMapStructure(const QString& root, QObject* parent)
    : TMapStructure(QString(), parent), FMapFolder(root)
{
    root_folder = root;
    pool_.setMaxThreadCount(kMaxDownloads);
    zoomChangeTimer_.setSingleShot(true);
    zoomChangeTimer_.setInterval(kZoomChangeMs);
    threadsTimeoutTimer_.setSingleShot(true);
    threadsTimeoutTimer_.setInterval(kStaleCheckMs);
    updateMVTimer_.setSingleShot(true);
    updateMVTimer_.setInterval(kRebuildMs);
    // A coarse timer may fire a little early; the rebuild comes no sooner.
    updateMVTimer_.setTimerType(Qt::PreciseTimer);
    connect(&zoomChangeTimer_, &QTimer::timeout, this, &TGoogleMapStructure::onZoomChangeTimer);
    connect(&threadsTimeoutTimer_, &QTimer::timeout, this, &TGoogleMapStructure::onThreadsTimeout);
    connect(&updateMVTimer_, &QTimer::timeout, this, &TGoogleMapStructure::onUpdateMV);
    ChangeMapStyle(TGMapStyle::gms_Map);
}

TGoogleMapStructure::~TGoogleMapStructure()
{
    zoomChangeTimer_.stop();
    threadsTimeoutTimer_.stop();
    updateMVTimer_.stop();
    // Queued loaders are dropped before the running ones are cancelled, so the pool's last workers
    // start no new fetch.
    pending_.clear();
    for (const auto& loader : running_) {
        loader->cancel = true;
        loader->cancel.notify_all();
    }
    // The workers end within the fetch's cancel reaction; their queued
    // reports to this object are dropped with it.
    pool_.waitForDone();
    thrFiles.clear();
    running_.clear();
    ClearTileCache();
}

QString TGoogleMapStructure::GetMapFolder(int zl)
{
    // -1 stands for the current zoom.
    const int zoom = zl == -1 ? Fcurrent_zoom : zl;
    const QString styleFolder = FMapFolder + MapStyleCode(FmapStyle) + QLatin1Char('/');
    // When the style folder is missing, every zoom folder from kMinZoom to kMaxZoom is made at
    // once, so a fresh style folder answers ZoomFolderExists with true for each zoom in that
    // range.
    if (!QFileInfo(styleFolder).isDir()) {
        QDir dir;
        for (int z = kMinZoom; z <= kMaxZoom; ++z)
            dir.mkpath(styleFolder + QString::number(z));
    }
    return styleFolder + QString::number(zoom) + QLatin1Char('/');
}

bool TGoogleMapStructure::ZoomFolderExists(int zoom)
{
    return QFileInfo(GetMapFolder(zoom)).isDir();
}

std::shared_ptr<TAMap> TGoogleMapStructure::getMapInThisZoomXY(int x, int y, int zl)
{
    const int zoom = zl == -1 ? Fcurrent_zoom : zl;
    const QString file = GetMapFolder(zoom) + QString::number(x) + QLatin1Char('.') +
                         QString::number(y) + QLatin1Char('.') + MapStyleFileType(FmapStyle);
    // The rectangle comes from the tile's numbers alone, whether or not the file exists yet.
    auto map = std::make_shared<TAMap>(file, TileMapRect(x, y, zoom));
    map->zoomLevel = zoom;
    return map;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getMapInThisZoom(double lat, double lon, int zl)
{
    const int zoom = zl == -1 ? Fcurrent_zoom : zl;
    const TTileXY t = LatLonToTile(zoom, lat, lon);
    return getMapInThisZoomXY(t.x, t.y, zoom);
}

QString TGoogleMapStructure::getFileNameByMapType(const QString& cz, const QString& xx,
                                                  const QString& yy) const
{
    return TileUrl(templates_.of(FmapStyle), cz.toInt(), xx.toInt(), yy.toInt());
}

// Sets the zoom after the map is made for it, then drops the cached tiles and moves the slider to
// the new zoom.
std::shared_ptr<TAMap> TGoogleMapStructure::TakeZoom(double lat, double lon, int zoom)
{
    auto map = getMapInThisZoom(lat, lon, zoom);
    Fcurrent_zoom = zoom;
    ClearTileCache();
    updateTrackBar();
    return map;
}

// Looks from the highest zoom down and stops just above the current one, so the result is always a
// closer zoom, or null.
std::shared_ptr<TAMap> TGoogleMapStructure::getBestMap(double lat, double lon)
{
    for (int z = Fmax_zoom; z > Fcurrent_zoom; --z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getSmallMap(double lat, double lon)
{
    for (int z = Fmin_zoom; z <= Fmax_zoom; ++z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getStartMap(double lat, double lon)
{
    return ZoomFolderExists(kStartZoom) ? TakeZoom(lat, lon, kStartZoom) : nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getZoomInMap(double lat, double lon)
{
    for (int z = Fcurrent_zoom + 1; z <= Fmax_zoom; ++z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getZoomOutMap(double lat, double lon)
{
    for (int z = Fcurrent_zoom - 1; z >= Fmin_zoom; --z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getMinFitMap(double lat, double lon)
{
    for (int z = kMinFitZoom; z <= kMaxFitZoom; ++z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getMaxFitMap(double lat, double lon)
{
    for (int z = kMaxFitZoom; z > Fcurrent_zoom; --z) {
        if (ZoomFolderExists(z))
            return TakeZoom(lat, lon, z);
    }
    return nullptr;
}

bool TGoogleMapStructure::isThereZoomInMap(double, double)
{
    for (int z = Fcurrent_zoom + 1; z <= Fmax_zoom; ++z) {
        if (ZoomFolderExists(z))
            return true;
    }
    return false;
}

bool TGoogleMapStructure::isThereZoomOutMap(double, double)
{
    for (int z = Fcurrent_zoom - 1; z >= Fmin_zoom; --z) {
        if (ZoomFolderExists(z))
            return true;
    }
    return false;
}

std::shared_ptr<TAMap> TGoogleMapStructure::getMapFile(int, int)
{
    return nullptr;
}

void TGoogleMapStructure::SynchroniseCurrentMap(const QString&) {}

TMapsArray TGoogleMapStructure::getAvailableMaps(double lat, double lon)
{
    const TTileXY t = LatLonToTile(Fcurrent_zoom, lat, lon);
    return {GetCachedTile(t.x, t.y, Fcurrent_zoom)};
}

TMapsArray TGoogleMapStructure::getVisibleMapsInRect(double tl_lat, double tl_lon, double br_lat,
                                                     double br_lon)
{
    const int z = Fcurrent_zoom;
    // z is held to 0..30 so that 2^z still fits an int. At z 3, last is 7.
    const int last = int(std::ldexp(1.0, std::clamp(z, 0, 30))) - 1;
    auto lat = [](double v) {
        return std::clamp(v, -kMaxGoogleTileLatitude, kMaxGoogleTileLatitude);
    };
    auto lon = [](double v) {
        // A longitude of 180 or more is held just below it, so it falls in the last column rather
        // than column n.
        return std::clamp(v, kWestEdge, std::nextafter(kEastEdge, kWestEdge));
    };
    auto index = [last](int v) { return std::clamp(v, 0, last); };
    // Column and row each on their own: at the very limit of the tiling the
    // row may come out as -1, which must not take the column with it.
    auto tile = [&](double la, double lo) {
        // Example at z 2: longitude 0 gives fx = 4 * (0 + 1) / 2 = 2, column 2.
        return TTileXY{LatLonToTile(z, 0, lon(lo)).x, LatLonToTile(z, lat(la), 0).y};
    };
    const TTileXY a = tile(tl_lat, tl_lon);
    const TTileXY b = tile(br_lat, br_lon);
    const int x0 = index(std::min(a.x, b.x));
    // One more tile on the far side of each axis, clamped to the tiling, so tiles at the
    // rectangle's edges are included. Tiles are listed row by row.
    const int x1 = index(std::max(a.x, b.x) + 1);
    const int y0 = index(std::min(a.y, b.y));
    const int y1 = index(std::max(a.y, b.y) + 1);
    TMapsArray maps;
    maps.reserve(std::size_t(x1 - x0 + 1) * std::size_t(y1 - y0 + 1));
    for (int row = y0; row <= y1; ++row) {
        for (int column = x0; column <= x1; ++column)
            maps.push_back(GetCachedTile(column, row, z));
    }
    return maps;
}

// Cached under "x,y,z". What LoadImage returned is kept, a loading picture included, until
// onUpdateMV clears the cache and the tile is read again.
TBMPMap TGoogleMapStructure::GetCachedTile(int x, int y, int z)
{
    const QString key = TileKey(x, y, z);
    const auto it = FMapsCache.find(key);
    if (it != FMapsCache.end())
        return it->second;
    TBMPMap entry;
    entry.map = getMapInThisZoomXY(x, y, z);
    entry.image = LoadImage(entry.map->filen).value_or(QImage());
    FMapsCache.emplace(key, entry);
    return entry;
}

void TGoogleMapStructure::ClearTileCache()
{
    FMapsCache.clear();
}

QImage TGoogleMapStructure::RootPicture(const QString& name)
{
    const QString file = FMapFolder + name;
    if (QFileInfo(file).isFile()) {
        // The catalogue's loader, not ours: it does not start downloads.
        const std::optional<QImage> image = TMapStructure::LoadImage(file);
        if (image && !image->isNull())
            return *image;
    }
    // The map view's own pictures when the tile root holds none.
    static const QImage na = TileNotAvailablePicture();
    static const QImage loading = TileLoadingPicture();
    return name == kLoadingPicture ? loading : na;
}

QImage TGoogleMapStructure::LoadTileImage(const QString& file)
{
    const std::optional<QImage> image = TMapStructure::LoadImage(file);
    auto sideOk = [](int side) { return side >= kMinTileSide && side <= kMaxTileSide; };
    if (!image || image->isNull() || !sideOk(image->width()) || !sideOk(image->height())) {
        // Fetched again the next time it is asked for.
        QFile::remove(file);
        return RootPicture(kNaPicture);
    }
    return *image;
}

std::optional<QImage> TGoogleMapStructure::LoadImage(const QString& fn)
{
    if (QFileInfo(fn).fileName().contains(kOutsideTile))
        return RootPicture(kNaPicture);

    const std::int64_t seconds = SecondsSinceFileTime(fn);
    const bool exists = QFileInfo(fn).isFile();
    // A missing file, or one whose time cannot be read, counts as kMissingTileAgeDays old. A file
    // younger than kRefetchAgeDays is only read.
    const std::int64_t ageDays =
        !exists || seconds < 0 ? kMissingTileAgeDays : seconds / std::int64_t(kSecondsPerDay);
    if (ageDays < kRefetchAgeDays)
        return LoadTileImage(fn);

    std::optional<QImage> old;
    // The old picture is kept to be shown while the new one is fetched, and it decides what a
    // failed fetch may do in LoaderFinished.
    if (exists)
        old = LoadTileImage(fn);
    auto unavailable = [&]() { return old ? *old : RootPicture(kNaPicture); };

    TTilePlace place;
    if (!TilePlaceOfFile(fn, FmapStyle, Fcurrent_zoom, place))
        return unavailable();
    // A recent failure: not fetched again before its marker has aged.
    const std::int64_t sinceFailure = SecondsSinceFileTime(fn + kFailedMarkerSuffix);
    if (QFileInfo(fn + kFailedMarkerSuffix).isFile() && sinceFailure >= 0 &&
        sinceFailure < kFailedTileRetrySeconds)
        return unavailable();
    const QString& urlTemplate = templates_.of(place.style);
    if (urlTemplate.isEmpty() || !fetcher_)
        return unavailable();

    // The id holds column, row and zoom, so one tile has at most one live entry in thrFiles.
    const QString id = QString::number(place.x) + QLatin1Char('.') + QString::number(place.y) +
                       QLatin1Char('.') + QString::number(place.z);
    const int index = FindEntry(id);
    // A new loader starts only when no entry exists, or when the existing one has run for
    // kStaleLoaderSeconds and was dropped. Otherwise the running or queued fetch is left to
    // finish.
    if (index < 0 || KillStaleTileThread(index, false)) {
        auto loader = std::make_shared<Loader>();
        loader->id = id;
        loader->url = TileUrl(urlTemplate, place.z, place.x, place.y);
        loader->file = fn;
        loader->dont_show_if_not_loaded = old.has_value();
        thrFiles.push_back({id, loader});
        if (int(running_.size()) < kMaxDownloads)
            StartLoader(loader);
        else
            pending_.push_back(loader);
    }
    return old ? *old : RootPicture(kLoadingPicture);
}

int TGoogleMapStructure::FindEntry(const QString& id) const
{
    for (std::size_t i = 0; i < thrFiles.size(); ++i) {
        if (thrFiles[i].id == id)
            return int(i);
    }
    return -1;
}

void TGoogleMapStructure::StartLoader(const std::shared_ptr<Loader>& loader)
{
    // created is set only when a loader starts, so a queued loader never looks stale. The
    // single-shot stale check is restarted with each new start.
    loader->started = true;
    loader->created = Now();
    running_.push_back(loader);
    threadsTimeoutTimer_.start();

    TGoogleMapStructure* self = this;
    // The worker gets its own copy of the fetcher and never reads fetcher_.
    const TTileFetcher fetcher = fetcher_;
    pool_.start([self, fetcher, loader] {
        bool loaded = false;
        try {
            // An older failure marker goes before the fetch, so only this attempt's outcome leaves
            // one.
            QFile::remove(loader->file + kFailedMarkerSuffix);
            QDir().mkpath(QFileInfo(loader->file).absolutePath());
            if (!loader->cancel) {
                const TTileFetchResult answer = fetcher(loader->url, loader->cancel);
                if (!loader->cancel) {
                    loaded = StoreFetchedTile(loader->file, answer);
                    if (!loaded)
                        WriteFileAtomically(loader->file + kFailedMarkerSuffix, QByteArray());
                }
            }
        } catch (...) {
            // Any exception counts as a failure, and the report below is still sent.
            loaded = false;
        }
        // Queued to the source's thread; dropped when the source has gone.
        QMetaObject::invokeMethod(
            self, [self, loader, loaded] { self->LoaderFinished(loader, loaded); },
            Qt::QueuedConnection);
    });
}

void TGoogleMapStructure::StartPending()
{
    // Queued loaders start in the order they were queued, up to the download limit.
    while (!pending_.empty() && int(running_.size()) < kMaxDownloads) {
        const std::shared_ptr<Loader> next = pending_.front();
        pending_.pop_front();
        StartLoader(next);
    }
}

void TGoogleMapStructure::LoaderFinished(const std::shared_ptr<Loader>& loader, bool loaded)
{
    running_.erase(std::remove(running_.begin(), running_.end(), loader), running_.end());
    // Only this loader's own entry: a successor for the same tile stays.
    thrFiles.erase(std::remove_if(thrFiles.begin(), thrFiles.end(),
                                  [&](const Entry& e) { return e.loader == loader; }),
                   thrFiles.end());
    // A failure while an old tile is shown changes nothing on screen, so it brings no rebuild.
    if (loaded || !loader->dont_show_if_not_loaded)
        updateMVTimer_.start();
    StartPending();
}

// Drops the first entry with this id, if any, and rebuilds.
void TGoogleMapStructure::UpdateMap(const QString& id)
{
    const int index = FindEntry(id);
    if (index >= 0)
        thrFiles.erase(thrFiles.begin() + index);
    updateMVTimer_.start();
}

bool TGoogleMapStructure::KillStaleTileThread(int index, bool forced)
{
    if (index < 0 || index >= int(thrFiles.size()))
        return false;
    const std::shared_ptr<Loader> loader = thrFiles[std::size_t(index)].loader;
    if (!forced) {
        // Without force, only a started loader older than kStaleLoaderSeconds is dropped. Its
        // download is not cancelled, and when it ends LoaderFinished removes it from running_ by
        // pointer.
        if (!loader->started || SecondsBetween(loader->created, Now()) < kStaleLoaderSeconds)
            return false;
    } else {
        // With force, the fetch is cancelled and a queued loader leaves the queue too.
        loader->cancel = true;
        loader->cancel.notify_all();
        pending_.erase(std::remove(pending_.begin(), pending_.end(), loader), pending_.end());
    }
    // True means the entry is gone and LoadImage may start a new loader for that tile.
    thrFiles.erase(thrFiles.begin() + index);
    return true;
}

void TGoogleMapStructure::onThreadsTimeout()
{
    threadsTimeoutTimer_.stop();
    // Walks backwards so that erasing an entry does not shift the ones still to visit.
    for (int i = int(thrFiles.size()) - 1; i >= 0; --i)
        KillStaleTileThread(i, false);
}

void TGoogleMapStructure::Recentre()
{
    // Does nothing unless both hooks are set.
    if (hooks_.latLonToCenter && hooks_.centre)
        hooks_.latLonToCenter(hooks_.centre());
}

void TGoogleMapStructure::onUpdateMV()
{
    updateMVTimer_.stop();
    // Cached tiles may hold loading pictures, and clearing the cache makes the next request read
    // the new files.
    ClearTileCache();
    Recentre();
    emit tilesRebuilt();
}

void TGoogleMapStructure::AddMapControls()
{
    if (controlsFactory_)
        controlsFactory_(*this);
    updateTrackBar();
}

void TGoogleMapStructure::sliderChanged()
{
    zoomChangeTimer_.start();
}

void TGoogleMapStructure::updateTrackBar()
{
    if (!slider_)
        return;
    // The handler is detached while the slider is set, so these changes do not start the zoom
    // timer through sliderChanged.
    slider_->attachChangeHandler(false);
    slider_->SetMin(Fmin_zoom);
    slider_->SetMax(Fmax_zoom);
    slider_->SetPosition(Fcurrent_zoom);
    slider_->attachChangeHandler(true);
    // When the highest zoom found lies below the current one, the slider goes to it and the timer
    // applies that zoom as if the user had moved it.
    if (Fmax_zoom < Fcurrent_zoom) {
        slider_->SetPosition(Fmax_zoom);
        zoomChangeTimer_.start();
    }
    emit mapZoomChanged();
}

void TGoogleMapStructure::onZoomChangeTimer()
{
    zoomChangeTimer_.stop();
    if (!slider_)
        return;
    const int z = slider_->Position();
    // CurrentZoomLevel follows the slider even when the zoom does not change.
    CurrentZoomLevel = z;
    if (z == Fcurrent_zoom)
        return;
    const TMapPoint centre = hooks_.centre ? hooks_.centre() : TMapPoint{};
    // Fetched at z before Fcurrent_zoom is set, so the map matches the zoom being switched to.
    const std::shared_ptr<TAMap> map = getMapInThisZoom(centre.latuide, centre.longtuide, z);
    Fcurrent_zoom = z;
    ClearTileCache();
    if (hooks_.setMap)
        hooks_.setMap(map);
    Recentre();
    updateTrackBar();
}

void TGoogleMapStructure::setCurrent_zoom(int zoom)
{
    Fcurrent_zoom = zoom;
    updateTrackBar();
}

void TGoogleMapStructure::setZoomLevel(int level)
{
    setCurrent_zoom(level);
}

void TGoogleMapStructure::ChangeMapStyle(TGMapStyle style)
{
    FmapStyle = style;
    ClearTileCache();
    Recentre();
    // Fmax_zoom becomes the highest zoom from kMaxZoom down to 1 whose folder exists. With none,
    // it stays as it was.
    for (int z = kMaxZoom; z >= 1; --z) {
        if (ZoomFolderExists(z)) {
            Fmax_zoom = z;
            break;
        }
    }
    updateTrackBar();
    emit mapStyleChanged();
}
