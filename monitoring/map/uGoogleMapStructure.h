#pragma once
// The web-tile map source: square 256-pixel tiles of a web map (Web Mercator,
// zoom z, 2^z columns and rows) kept in a tile folder
// root/style/zoom/x.y.ext, fetched in the background when missing or two or
// more whole days old, and handed to the map view like the images of a map
// set. A zoom is offered only while its zoom folder exists.
//
// Threads: everything here lives on the GUI thread except the downloads,
// which run on at most kMaxDownloads worker threads through the fetch
// function the host gives. A finished download reaches the source by a queued
// call; the source's destruction cancels the downloads still running and
// waits for them, and a queued call to a destroyed source is dropped.

#include "core/base/Geo.h"
#include "monitoring/map/uMapStructure.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Map styles. The code names the style's folder; stored tiles keep the file
// type of the style.
enum class TGMapStyle { gms_Map, gms_Hybrid, gms_Relief, gms_OpenStreet };

// "m", "y", "p", "opstr".
QString MapStyleCode(TGMapStyle style);
// "png" or "jpg".
QString MapStyleFileType(TGMapStyle style);

// The tile addresses of the styles: templates where "{z}", "{x}" and "{y}"
// stand for the tile's zoom, column and row and "{s}" for a mirror number 0
// to 2 chosen at random for every request. An empty template fetches nothing.
struct TTileUrlTemplates {
    QString map;         // gms_Map
    QString hybrid;      // gms_Hybrid
    QString relief;      // gms_Relief
    QString openStreet;  // gms_OpenStreet

    const QString& of(TGMapStyle style) const;
};

// The address of a tile from its style's template; empty for an empty one.
QString TileUrl(const QString& urlTemplate, int z, int x, int y);

// What one tile request brought back.
struct TTileFetchResult {
    bool ok = false;  // a 2xx answer arrived whole
    long status = 0;  // 0 when no answer arrived
    QByteArray body;
    QString error;    // why it failed, for logs
};
// Fetches one address on a worker thread. `cancel` is set (and notified, so
// it may be waited on) when the source goes; the fetch then ends soon and
// answers a failure.
using TTileFetcher =
    std::function<TTileFetchResult(const QString& url, const std::atomic<bool>& cancel)>;

// Smallest and largest side of a picture taken as a tile.
constexpr int kMinTileSide = 10;
constexpr int kMaxTileSide = 500;

// Stores a fetched tile: only a 2xx answer whose body decodes to a picture of
// kMinTileSide..kMaxTileSide pixels a side is written, to a temporary file
// beside `file` that then replaces it; otherwise `file` stays as it was.
// False, with the reason in `error`, when nothing was written.
bool StoreFetchedTile(const QString& file, const TTileFetchResult& answer, QString* error = nullptr);

// The zoom slider as the source drives it. The widget that shows it calls
// TGoogleMapStructure::sliderChanged whenever its position changes while its
// change handler is attached.
class TTileZoomSlider {
public:
    virtual ~TTileZoomSlider() = default;
    virtual void attachChangeHandler(bool attached) = 0;
    // As the zoom slider does: the minimum and maximum keep each other in
    // order and clamp the position; the position is clamped to the range.
    virtual void SetMin(int value) = 0;
    virtual void SetMax(int value) = 0;
    virtual void SetPosition(int value) = 0;
    virtual int Position() const = 0;
};

// How the source reaches the map view it feeds; set by whoever puts the two
// together. An empty function does nothing.
struct TTileViewHooks {
    std::function<TMapPoint()> centre;                          // the view's centre
    std::function<void(const TMapPoint&)> latLonToCenter;      // re-centre the view there
    std::function<void(const std::shared_ptr<TAMap>&)> setMap;  // show this map
};

class TGoogleMapStructure : public TMapStructure {
    Q_OBJECT

public:
    static constexpr int kMinZoom = 4;
    static constexpr int kMaxZoom = 18;
    static constexpr int kStartZoom = 6;
    static constexpr int kMinFitZoom = 7;
    static constexpr int kMaxFitZoom = 15;
    static constexpr int kNewSourceZoom = 7;
    // Downloads running at once; further loaders wait and do not age.
    static constexpr int kMaxDownloads = 6;
    // A loader this many whole seconds old is replaced when its tile is asked
    // for again, or forgotten at the check one second after the latest start.
    static constexpr int kStaleLoaderSeconds = 21;
    // A tile whose download failed is not fetched again while its ".na"
    // marker is younger than this.
    static constexpr int kFailedTileRetrySeconds = 10 * 60;
    // A tile file this many whole days old is fetched again.
    static constexpr int kRefetchAgeDays = 2;
    static constexpr int kZoomChangeMs = 10;
    static constexpr int kStaleCheckMs = 1000;
    static constexpr int kRebuildMs = 200;

    // `root` ends with "/"; it is used as it is. The style is gms_Map, whose
    // folders are created when missing.
    explicit TGoogleMapStructure(const QString& root, QObject* parent = nullptr);
    // Cancels the downloads still running and waits for them; a download that
    // finishes meanwhile reports to no one.
    ~TGoogleMapStructure() override;

    void setFetcher(TTileFetcher fetcher) { fetcher_ = std::move(fetcher); }
    void setUrlTemplates(const TTileUrlTemplates& templates) { templates_ = templates; }
    const TTileUrlTemplates& urlTemplates() const { return templates_; }
    void setViewHooks(TTileViewHooks hooks) { hooks_ = std::move(hooks); }
    // The slider the zoom controls show; none: updateTrackBar does nothing.
    void setSlider(TTileZoomSlider* slider) { slider_ = slider; }
    TTileZoomSlider* slider() const { return slider_; }
    // What AddMapControls runs: the windows' zoom panel and style buttons.
    void setControlsFactory(std::function<void(TGoogleMapStructure&)> factory)
    {
        controlsFactory_ = std::move(factory);
    }

    // The seven lookups: a found zoom becomes the current one (the tile cache
    // is cleared and the slider updated) and the answer is a new map of the
    // tile holding (lat, lon) there; none changes nothing.
    std::shared_ptr<TAMap> getBestMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getSmallMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getStartMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getZoomInMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getZoomOutMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getMinFitMap(double lat, double lon) override;
    std::shared_ptr<TAMap> getMaxFitMap(double lat, double lon) override;
    // The source keeps no map sets: always none.
    std::shared_ptr<TAMap> getMapFile(int map, int fil) override;
    // The cached tile holding the position at the current zoom.
    TMapsArray getAvailableMaps(double lat, double lon) override;
    // The cached tiles covering the area at the current zoom, one more column
    // to the right and one more row below. Latitudes are taken within the
    // tiling's limit, longitudes within [-180, 180) and tile numbers within
    // the world, so every entry holds a tile.
    TMapsArray getVisibleMapsInRect(double tl_lat, double tl_lon, double br_lat,
                                     double br_lon) override;
    // Whether a zoom folder exists above / below the current zoom; nothing
    // changes.
    bool isThereZoomInMap(double lat, double lon) override;
    bool isThereZoomOutMap(double lat, double lon) override;
    void SynchroniseCurrentMap(const QString& fi) override;
    // The picture of a tile file: na.png outside the world, the file when it
    // is younger than two whole days, else the old file or loading.png while
    // a loader fetches it (na.png when it cannot be fetched: no template, or
    // a recent failure).
    std::optional<QImage> LoadImage(const QString& fn) override;
    // A loader finished (GUI thread): forget it and rebuild the view 200 ms
    // after the last completion.
    void UpdateMap(const QString& id) override;
    void AddMapControls() override;
    int zoomLevel() const override { return Fcurrent_zoom; }
    void setZoomLevel(int level) override;
    int openedLoaders() const override { return int(thrFiles.size()); }
    // A rebuild after downloads is due (the view is not settled yet).
    bool rebuildPending() const { return updateMVTimer_.isActive(); }

    // The zoom folder of zoom zl (-1: the current zoom) of the current style,
    // ending with "/". Creates the style folder with all zoom folders
    // kMinZoom..kMaxZoom when it is missing.
    QString GetMapFolder(int zl);
    std::shared_ptr<TAMap> getMapInThisZoomXY(int x, int y, int zl);
    std::shared_ptr<TAMap> getMapInThisZoom(double lat, double lon, int zl);
    // The address of a tile of the current style.
    QString getFileNameByMapType(const QString& cz, const QString& xx, const QString& yy) const;
    // The cached tile (x, y, z), loaded and cached when absent.
    TBMPMap GetCachedTile(int x, int y, int z);
    // Forgets every cached tile. The view keeps the maps and pictures it
    // holds; it re-centres to take the new ones.
    void ClearTileCache();
    int cachedTiles() const { return int(FMapsCache.size()); }
    // Ends the loader of entry `index` of the running loaders when it has run
    // kStaleLoaderSeconds or more (any loader when forced): it is forgotten,
    // its download goes on to its end and reports to no one. True when ended.
    bool KillStaleTileThread(int index, bool forced);
    // Slider to source: the slider moved (restarts the zoom change timer).
    void sliderChanged();
    // Puts the slider in line with the zoom range and the current zoom.
    void updateTrackBar();

    TGMapStyle mapStyle() const { return FmapStyle; }
    void ChangeMapStyle(TGMapStyle style);
    int Current_zoom() const { return Fcurrent_zoom; }
    void setCurrent_zoom(int zoom);
    int minZoom() const { return Fmin_zoom; }
    int maxZoom() const { return Fmax_zoom; }
    const QString& mapFolder() const { return FMapFolder; }

    // The settings switch `indy_download_maps`: downloads use the settings'
    // proxy, else the environment's. Kept for the host's fetcher.
    bool use_Indy = false;

    // The timers, for tests that drive them.
    QTimer& zoomChangeTimer() { return zoomChangeTimer_; }
    QTimer& threadsTimeoutTimer() { return threadsTimeoutTimer_; }
    QTimer& updateMVTimer() { return updateMVTimer_; }
    // Their handlers.
    void onZoomChangeTimer();
    void onThreadsTimeout();
    void onUpdateMV();

signals:
    void mapStyleChanged();
    void mapZoomChanged();
    // The tile cache was cleared and the view re-centred after downloads.
    void tilesRebuilt();

private:
    struct Loader;
    struct Entry {
        QString id;
        std::shared_ptr<Loader> loader;
    };

    // A found zoom: it becomes the current one.
    std::shared_ptr<TAMap> TakeZoom(double lat, double lon, int zoom);
    bool ZoomFolderExists(int zoom);
    int FindEntry(const QString& id) const;
    QImage RootPicture(const QString& name);
    QImage LoadTileImage(const QString& file);
    void StartLoader(const std::shared_ptr<Loader>& loader);
    void StartPending();
    void LoaderFinished(const std::shared_ptr<Loader>& loader, bool loaded);
    void Recentre();

    std::map<QString, TBMPMap> FMapsCache;  // key "x,y,z"
    QString FMapFolder;
    TGMapStyle FmapStyle = TGMapStyle::gms_Map;
    int Fcurrent_zoom = kNewSourceZoom;
    int Fmin_zoom = kMinZoom;
    int Fmax_zoom = kMaxZoom;
    // The loaders by tile id "x.y.z": queued or downloading.
    std::vector<Entry> thrFiles;
    // Loaders waiting for a free download slot, oldest first.
    std::deque<std::shared_ptr<Loader>> pending_;
    // Loaders downloading, forgotten ones included.
    std::vector<std::shared_ptr<Loader>> running_;
    QTimer zoomChangeTimer_;
    QTimer threadsTimeoutTimer_;
    QTimer updateMVTimer_;
    TTileFetcher fetcher_;
    TTileUrlTemplates templates_;
    TTileViewHooks hooks_;
    TTileZoomSlider* slider_ = nullptr;
    std::function<void(TGoogleMapStructure&)> controlsFactory_;
    QThreadPool pool_;
};
