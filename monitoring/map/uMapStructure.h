#pragma once
// The catalogue of the raster map sets under one root folder: the parts a
// reader thread builds, and the answers the map view asks of them (which
// image shows a position, which images cover the view, which image to switch
// to when zooming), with image loading. The web-tile source derives from it.
//
// Threads: the catalogue lives on its (GUI) thread; its reader publishes
// parts under a mutex, and the catalogue takes them into its own list at the
// start of each operation and when `partsAdded` arrives queued.

#include "monitoring/map/MapReaderThread.h"
#include "monitoring/map/uMapPart.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TMapViewInterface;

// The largest map image read, in pixels: a sheet of 10,000 x 10,000 pixels,
// well above the images real map sets cut their districts into (a few
// thousand pixels a side). Decoded it takes 400 MB.
constexpr qint64 kMaxMapImagePixels = qint64(10000) * 10000;
// Whether an image of this size is read: a valid size of at most
// kMaxMapImagePixels.
bool MapImageSizeAllowed(const QSize& size);

// An image the catalogue offers, with room for its picture; the catalogue
// leaves `image` empty and the caller loads it.
struct TBMPMap {
    std::shared_ptr<TAMap> map;
    QImage image;
};
using TMapsArray = std::vector<TBMPMap>;

// How `init` and `ReadAll` wait: up to `period` on `changed` until `done`
// holds, the lock held on entry and on return. Tests give one that does not
// block and counts the periods as a clock would.
class TMapWaiter {
public:
    virtual ~TMapWaiter() = default;
    virtual void wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                      std::chrono::milliseconds period, const std::function<bool()>& done);
};

class TMapStructure : public QObject {
    Q_OBJECT

public:
    // Waiting for the first part: 51 waits of 200 ms.
    static constexpr std::chrono::milliseconds kFirstPartWait{200};
    static constexpr int kFirstPartWaits = 51;
    // Waiting for the whole scan: 301 waits of 100 ms.
    static constexpr std::chrono::milliseconds kScanWait{100};
    static constexpr int kScanWaits = 301;

    // Scans `root` at once (init, without debug logs) when it is not empty.
    explicit TMapStructure(const QString& root = QString(), QObject* parent = nullptr);
    // Stops a running reader and waits for it.
    ~TMapStructure() override;

    // The debug lines of `dump` also go here.
    void setDebugSink(std::function<void(const QString&)> sink) { debug_ = std::move(sink); }
    // Where the debug logs go: the data folder + the program file's name (the
    // shell's settings stem); the logs are stem + ".maplog" and stem +
    // ".map.maplog". Without a stem no debug log is written.
    void setLogStem(const QString& stem) { logStem_ = stem; }
    void setWaiter(std::shared_ptr<TMapWaiter> waiter);
    // The reader's pause before it scans (100 ms).
    void setReaderStartDelay(std::chrono::milliseconds delay) { readerStartDelay_ = delay; }
    // Called on the reader's thread before each folder (tests).
    void setReaderFolderHook(std::function<void(const QString&)> hook) { folderHook_ = std::move(hook); }

    // Starts a reader over `fold` (stopping and joining the previous one) and
    // waits for its first part: 1 when the catalogue has a part, -1 when the
    // reader finished and it has none, -2 when the waits ran out (the reader
    // is then told to stop). The reader may still be adding parts after 1.
    int init(const QString& fold, bool debug);
    // Waits for the reader to finish: 0 without a reader, -2 when the waits
    // ran out (the reader is told to stop), else 1 with a part and -1 without.
    int ReadAll(bool dbg);
    // Texts of what went wrong in the last scan: unwritable debug logs, an
    // unreadable tree. The scan itself goes on.
    QStringList readerErrors() const;

    // The parts, in the order the reader added them. A copy of the list: the
    // next operation may take more parts into the catalogue's own.
    std::vector<std::shared_ptr<TMapPart>> maps();
    int partCount() { return int(maps().size()); }
    // Appends a part built elsewhere (a source that builds its own parts).
    void appendPart(std::shared_ptr<TMapPart> part);

    virtual std::shared_ptr<TAMap> getMapFile(int map, int fil);
    // The most detailed image at a position: over the parts in order, a part
    // whose scale is not greater than the best so far and that holds the
    // position becomes the best; within a part the last image holding it.
    virtual std::shared_ptr<TAMap> getBestMap(double lat, double lon);
    // None for an empty name and when the current part has one image only;
    // else the current part's first image of that name, ASCII case ignored.
    virtual std::shared_ptr<TAMap> getMapByFileName(const QString& fn);
    // Like getBestMap from the current part, over the parts from the last to
    // the first, skipping parts whose scale is smaller than the best's.
    virtual std::shared_ptr<TAMap> getSmallMap(double lat, double lon);
    virtual std::shared_ptr<TAMap> getStartMap(double lat, double lon);
    // The first image holding the position in a part of a smaller scale than
    // the current part's (parts in order) / a greater one (last to first).
    virtual std::shared_ptr<TAMap> getZoomInMap(double lat, double lon);
    virtual std::shared_ptr<TAMap> getZoomOutMap(double lat, double lon);
    virtual std::shared_ptr<TAMap> getMinFitMap(double lat, double lon);
    virtual std::shared_ptr<TAMap> getMaxFitMap(double lat, double lon);
    // The current part's images holding the position.
    virtual TMapsArray getAvailableMaps(double lat, double lon);
    // The current part's images whose rectangle overlaps the area, compared
    // in whole 1/100000 degrees; touching edges do not overlap.
    virtual TMapsArray getVisibleMapsInRect(double tl_lat, double tl_lon, double br_lat,
                                            double br_lon);
    // Whether getZoomInMap / getZoomOutMap would give an image. Virtual: the
    // tile source answers from its zoom folders, since its lookups change
    // the current zoom.
    virtual bool isThereZoomInMap(double lat, double lon);
    virtual bool isThereZoomOutMap(double lat, double lon);
    // Makes the part holding the image of that name (ASCII case ignored) the
    // current one; `mapChanged` when the part changed. Nothing for no match.
    virtual void SynchroniseCurrentMap(const QString& fi);
    // The picture of an image file (ARGB32 premultiplied): JPEG for names
    // holding ".jpg", PNG for ".png", else by the extension. A missing file
    // gives an empty picture (null QImage); an unreadable or damaged one
    // none, and so does one larger than kMaxMapImagePixels, which is never
    // decoded.
    virtual std::optional<QImage> LoadImage(const QString& fn);
    // Hooks of the web-tile source; nothing here.
    virtual void UpdateMap(const QString& id);
    virtual void AddMapControls();
    // The zoom level a tile source shows (CurrentZoomLevel here), and how many
    // tile loaders it runs (none here).
    virtual int zoomLevel() const;
    virtual void setZoomLevel(int level);
    virtual int openedLoaders() const;

    // Appends copies of every part (images with recalculated rectangles, the
    // part's zoom level, scale, title and legend) to `dest`.
    void AssignTo(TMapStructure& dest);
    // Each part's title and scale and each image's file and rectangle, to the
    // debug sink and `lb`.
    void dump(QStringList* lb = nullptr);

    QString root_folder;
    int CurrentFileID = 0;
    int CurrentMapID = 0;
    // Kept for the tile source; the base class does not set it.
    int CurrentZoomLevel = 0;
    QString CurrentMapTitle;
    QString CurrentMapLegend;
    QString CurrentMapProvider;
    // The view that uses the catalogue (set by the view).
    TMapViewInterface* mapView = nullptr;

signals:
    // Emitted from the reader's thread after it published parts; the
    // catalogue takes them queued, before any other receiver connected later.
    void partsAdded();
    void mapChanged(TMapStructure* sender);

private:
    void TakePublishedParts();
    void StopReader();
    TMapPart* CurrentPart();

    std::vector<std::shared_ptr<TMapPart>> maps_;
    std::shared_ptr<TMapReaderShared> shared_;
    std::unique_ptr<TMapReaderThread> thr_;
    std::shared_ptr<TMapWaiter> waiter_;
    std::function<void(const QString&)> debug_;
    std::function<void(const QString&)> folderHook_;
    QString logStem_;
    std::chrono::milliseconds readerStartDelay_{100};
};
