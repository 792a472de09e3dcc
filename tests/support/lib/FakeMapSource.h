#pragma once
// A map source for the map view's tests: images with known rectangles and
// solid-colour pictures, held in memory, answering every lookup from them.
// Header-only: only the monitoring suites include it.
//
// Raster mode: images on detail levels (0 the coarsest). The current level
// is the level of the image the view last synchronised; the zoom lookups go
// one level up or down from it.
//
//     FakeMapSource source;
//     source.Add("a.png", {43, 23}, {42, 24}, {256, 256}, Qt::red);
//
// Tile mode (UseTiles): the web tiling at one zoom, every tile (x, y) in the
// colour TileColour(x, y); the visible rectangle is answered with one extra
// column and row, as a tile source does.
//
// A source can pretend to run loaders (StartLoader): threads that wait until
// the source is destroyed, which cancels and joins them, as a tile source's
// destruction does.

#include "monitoring/map/TileMaths.h"
#include "monitoring/map/uMapStructure.h"

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FakeMapSource : public TMapStructure {
public:
    struct Image {
        std::shared_ptr<TAMap> map;
        QColor colour;
        QSize size;
        int level = 0;
    };

    FakeMapSource() = default;
    ~FakeMapSource() override
    {
        {
            std::lock_guard<std::mutex> lock(loaderMutex_);
            cancelled_ = true;
        }
        loaderWake_.notify_all();
        for (std::thread& t : loaderThreads_)
            t.join();
        if (onDestroy)
            onDestroy();
    }

    // An image spanning tl..br (latitude, longitude) of `size` pixels.
    std::shared_ptr<TAMap> Add(const QString& name, TMapPoint tl, TMapPoint br, QSize size, QColor colour,
                               int level = 0)
    {
        auto map = std::make_shared<TAMap>(name, TMapRect(tl.latuide, tl.longtuide, tl.latuide, br.longtuide,
                                                          br.latuide, tl.longtuide, br.latuide, br.longtuide,
                                                          size.width(), size.height()));
        map->zoomLevel = level;
        images.push_back({map, colour, size, level});
        return map;
    }
    // An image whose rectangle is tile (x, y) at zoom z.
    std::shared_ptr<TAMap> AddTile(const QString& name, int x, int y, int z, QColor colour, int level = 0)
    {
        // As a tile source hands them out: not recalculated.
        auto map = std::make_shared<TAMap>(name, TileMapRect(x, y, z));
        map->zoomLevel = level;
        images.push_back({map, colour, QSize(kTileSize, kTileSize), level});
        return map;
    }

    // Serves the web tiling at zoom z instead of the images.
    void UseTiles(int z, std::function<QColor(int x, int y)> colour)
    {
        tileZoom_ = z;
        tileColour_ = std::move(colour);
    }

    // A loader that runs until the source is destroyed; when it ends it would
    // report to the source, which must then still be alive.
    void StartLoader()
    {
        ++running_;
        loaderThreads_.emplace_back([this] {
            std::unique_lock<std::mutex> lock(loaderMutex_);
            loaderWake_.wait(lock, [this] { return cancelled_; });
            --running_;
        });
    }

    std::shared_ptr<TAMap> getStartMap(double lat, double lon) override
    {
        calls << QStringLiteral("getStartMap");
        if (noStartMap)
            return nullptr;
        return tileZoom_ >= 0 ? Tile(lat, lon) : AtLevel(lat, lon, level_);
    }
    std::shared_ptr<TAMap> getSmallMap(double lat, double lon) override
    {
        calls << QStringLiteral("getSmallMap");
        if (noStartMap)
            return nullptr;
        return Extreme(lat, lon, false);
    }
    std::shared_ptr<TAMap> getBestMap(double lat, double lon) override
    {
        calls << QStringLiteral("getBestMap");
        return Extreme(lat, lon, true);
    }
    std::shared_ptr<TAMap> getZoomInMap(double lat, double lon) override
    {
        return AtLevel(lat, lon, level_ + 1);
    }
    std::shared_ptr<TAMap> getZoomOutMap(double lat, double lon) override
    {
        return AtLevel(lat, lon, level_ - 1);
    }
    std::shared_ptr<TAMap> getMinFitMap(double lat, double lon) override { return Extreme(lat, lon, false); }
    std::shared_ptr<TAMap> getMaxFitMap(double lat, double lon) override { return Extreme(lat, lon, true); }

    TMapsArray getAvailableMaps(double lat, double lon) override
    {
        calls << QStringLiteral("getAvailableMaps");
        TMapsArray out;
        if (tileZoom_ >= 0) {
            if (auto tile = Tile(lat, lon))
                out.push_back({tile, {}});
            return out;
        }
        for (const Image& i : images)
            if (i.level == level_ && i.map->rect.inrect(lat, lon))
                out.push_back({i.map, {}});
        return out;
    }
    TMapsArray getVisibleMapsInRect(double tl_lat, double tl_lon, double br_lat, double br_lon) override
    {
        calls << QStringLiteral("getVisibleMapsInRect");
        TMapsArray out;
        if (tileZoom_ >= 0) {
            const TTileXY a = LatLonToTile(tileZoom_, tl_lat, tl_lon);
            const TTileXY b = LatLonToTile(tileZoom_, br_lat, br_lon);
            for (int y = a.y; y <= b.y + 1; ++y)
                for (int x = a.x; x <= b.x + 1; ++x)
                    out.push_back({TileMap(x, y), {}});
            return out;
        }
        for (const Image& i : images) {
            const TMapRect& r = i.map->rect;
            const bool overlaps = i.level == level_ && r.tl_lon < br_lon && r.tr_lon > tl_lon &&
                                  r.tl_lat > br_lat && r.bl_lat < tl_lat;
            if (overlaps)
                out.push_back({i.map, {}});
        }
        return out;
    }
    void SynchroniseCurrentMap(const QString& fi) override
    {
        for (const Image& i : images)
            if (i.map->filen == fi)
                level_ = i.level;
    }
    std::optional<QImage> LoadImage(const QString& fn) override
    {
        loads << fn;
        for (const Image& i : images)
            if (i.map->filen == fn) {
                QImage picture(i.size, QImage::Format_ARGB32_Premultiplied);
                picture.fill(i.colour);
                return picture;
            }
        return std::nullopt;
    }
    int zoomLevel() const override { return tileZoom_ >= 0 ? tileZoom_ : 0; }
    int openedLoaders() const override { return running_; }

    std::vector<Image> images;
    // Every file LoadImage was asked for, and the lookups asked, in order.
    QStringList loads;
    QStringList calls;
    // Neither a start map nor a small map: the view has nothing to show.
    bool noStartMap = false;
    std::function<void()> onDestroy;

private:
    std::shared_ptr<TAMap> AtLevel(double lat, double lon, int level)
    {
        for (const Image& i : images)
            if (i.level == level && i.map->rect.inrect(lat, lon))
                return i.map;
        return nullptr;
    }
    std::shared_ptr<TAMap> Extreme(double lat, double lon, bool best)
    {
        std::shared_ptr<TAMap> found;
        int level = 0;
        for (const Image& i : images)
            if (i.map->rect.inrect(lat, lon) && (!found || (best ? i.level > level : i.level < level))) {
                found = i.map;
                level = i.level;
            }
        return found;
    }
    std::shared_ptr<TAMap> Tile(double lat, double lon)
    {
        const TTileXY t = LatLonToTile(tileZoom_, lat, lon);
        return TileMap(t.x, t.y);
    }
    std::shared_ptr<TAMap> TileMap(int x, int y)
    {
        const QString name = QStringLiteral("%1.%2.%3.png").arg(x).arg(y).arg(tileZoom_);
        for (const Image& i : images)
            if (i.map->filen == name)
                return i.map;
        return AddTile(name, x, y, tileZoom_, tileColour_ ? tileColour_(x, y) : QColor(Qt::gray));
    }

    int level_ = 0;
    int tileZoom_ = -1;
    std::function<QColor(int, int)> tileColour_;
    std::atomic<int> running_{0};
    std::vector<std::thread> loaderThreads_;
    std::mutex loaderMutex_;
    std::condition_variable loaderWake_;
    bool cancelled_ = false;
};
