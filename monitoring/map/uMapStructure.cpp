/*
 * Keeps the catalogue of map sets that a background reader thread finds under a root folder. The
 * reader publishes parts into a shared TMapReaderShared, and TakePublishedParts moves them into
 * maps_, both on the queued partsAdded signal and before every accessor reads. Every method here
 * only appends to maps_, so indices into it stay valid. init blocks until a first part and ReadAll
 * until the reader finishes, counting periods of a replaceable TMapWaiter. The lookups compare
 * parts by scale denominator around the current part.
 */
#include "monitoring/map/uMapStructure.h"

#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

const QString kStructureLogSuffix = QStringLiteral(".maplog");
// What the largest map image takes decoded at 4 bytes a pixel, in whole MB:
// above Qt's default of 256 MB. It also holds a picture whose size the header
// does not tell.
constexpr int kImageAllocationLimitMb = int((kMaxMapImagePixels * 4 + (1 << 20) - 1) >> 20);
// Coordinates compared as whole numbers of this many units per degree.
constexpr double kVisibleUnitsPerDegree = 100000;
// The line `dump` ends with.
constexpr int kDumpRuleLength = 53;

// A rectangle in whole units, as left/top/right/bottom with top the southern
// edge: the overlap test of the visible images.
struct TVisibleRect {
    std::int64_t left, top, right, bottom;
};

TVisibleRect VisibleRect(double tl_lat, double tl_lon, double br_lat, double br_lon)
{
    // Whole units of 1e-5 degree, e.g. latitude 42.123456 becomes 4212346; top is the south
    // latitude, bottom the north one.
    return {Round(tl_lon * kVisibleUnitsPerDegree), Round(br_lat * kVisibleUnitsPerDegree),
            Round(br_lon * kVisibleUnitsPerDegree), Round(tl_lat * kVisibleUnitsPerDegree)};
}

bool OverlapNotEmpty(const TVisibleRect& a, const TVisibleRect& b)
{
    const std::int64_t left = std::max(a.left, b.left);
    const std::int64_t top = std::max(a.top, b.top);
    const std::int64_t right = std::min(a.right, b.right);
    const std::int64_t bottom = std::min(a.bottom, b.bottom);
    // Strict comparisons: two rectangles that only share an edge or a corner do not overlap, so a
    // neighbouring image just outside the view is left out.
    return right > left && bottom > top;
}

// A JPEG ends with its end-of-image marker. The decoder takes a file cut
// short just before it for whole and shows the missing rows grey.
bool JpegComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return false;
    if (!file.seek(file.size() - 2))
        return false;
    // The last two bytes must be the marker exactly; any bytes after it make the file count as
    // incomplete.
    return file.read(2) == QByteArray("\xFF\xD9", 2);
}

}  // namespace

bool MapImageSizeAllowed(const QSize& size)
{
    // The product in 64 bits cannot overflow; a size with a negative side is refused.
    return size.isValid() && qint64(size.width()) * size.height() <= kMaxMapImagePixels;
}

void TMapWaiter::wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                      std::chrono::milliseconds period, const std::function<bool()>& done)
{
    // Returns when done() holds or the period ends; the callers count each return as one period,
    // whatever woke it.
    changed.wait_for(lock, period, done);
}

TMapStructure::TMapStructure(const QString& root, QObject* parent)
    : QObject(parent), waiter_(std::make_shared<TMapWaiter>())
{
    // Queued: the reader thread only emits, and the parts move into maps_ on this object's thread.
    connect(this, &TMapStructure::partsAdded, this, &TMapStructure::TakePublishedParts,
            Qt::QueuedConnection);
    root_folder = root;
    if (!root.isEmpty())
        init(root, false);
}

TMapStructure::~TMapStructure()
{
    // Joins the reader before the members go, so the onPublished lambda holding this never runs on
    // a destroyed object.
    StopReader();
}

void TMapStructure::setWaiter(std::shared_ptr<TMapWaiter> waiter)
{
    waiter_ = waiter ? std::move(waiter) : std::make_shared<TMapWaiter>();
}

void TMapStructure::StopReader()
{
    if (thr_) {
        thr_->requestStop();
        thr_->join();
        thr_.reset();
    }
    // Collects what the reader published before it stopped, so no part is lost.
    TakePublishedParts();
}

void TMapStructure::TakePublishedParts()
{
    if (!shared_)
        return;
    for (auto& part : shared_->TakeParts())
        maps_.push_back(std::move(part));
}

// Returns 1 once a part is available, -1 when the reader finishes without any, -2 after
// kFirstPartWaits empty periods; after -2 the reader is only joined at the next StopReader.
int TMapStructure::init(const QString& fold, bool debug)
{
    StopReader();
    QStringList errors;
    // Emptied only in debug mode with a stem set; a failed write becomes the first reader error
    // rather than stopping init.
    if (debug && !logStem_.isEmpty()) {
        QString error;
        if (!WriteFileAtomically(logStem_ + kStructureLogSuffix, QByteArray(),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther,
                                 &error))
            errors.append(error);
    }
    root_folder = fold;
    // Fresh shared state for each reading, so errors and the finished flag of the previous reading
    // do not carry over.
    shared_ = std::make_shared<TMapReaderShared>();
    shared_->debug_mode = debug;
    shared_->errors = errors;
    TMapReaderOptions options;
    options.startFolder = fold;
    options.logStem = logStem_;
    options.startDelay = readerStartDelay_;
    options.beforeFolder = folderHook_;
    // Runs on the reader's thread; the reader is joined before this object
    // goes, and the queued delivery is dropped with it.
    options.onPublished = [this] { emit partsAdded(); };
    thr_ = std::make_unique<TMapReaderThread>(shared_, std::move(options));
    thr_->start();

    int result = 1;
    {
        std::unique_lock lock(shared_->mutex);
        // Counts parts kept from an earlier reading too, because maps_ is not cleared here; a
        // second init then returns 1 at once.
        const auto hasPart = [this] { return !maps_.empty() || !shared_->parts.empty(); };
        int i = 0;
        while (!hasPart()) {
            waiter_->wait(shared_->changed, lock, kFirstPartWait,
                          [&] { return hasPart() || shared_->finished.load(); });
            ++i;
            // Checked before the period count, so a reader that ends empty on the last period
            // gives -1 rather than -2.
            if (shared_->finished && !hasPart()) {
                result = -1;
                break;
            }
            if (i >= kFirstPartWaits && !hasPart()) {
                result = -2;
                break;
            }
        }
    }
    if (result == -2)
        thr_->requestStop();
    TakePublishedParts();
    return result;
}

// Returns 0 without a reader, -2 after kScanWaits periods with the reader still busy, -1 when it
// finished and no part is kept at all, otherwise 1.
int TMapStructure::ReadAll(bool dbg)
{
    if (!thr_)
        return 0;
    shared_->debug_mode = dbg;
    bool ranOut = false;
    {
        std::unique_lock lock(shared_->mutex);
        int i = 0;
        while (!shared_->finished) {
            waiter_->wait(shared_->changed, lock, kScanWait, [this] { return shared_->finished.load(); });
            ++i;
            if (i >= kScanWaits && !shared_->finished) {
                ranOut = true;
                break;
            }
        }
    }
    if (ranOut) {
        thr_->requestStop();
        TakePublishedParts();
        return -2;
    }
    TakePublishedParts();
    return maps_.empty() ? -1 : 1;
}

QStringList TMapStructure::readerErrors() const
{
    if (!shared_)
        return {};
    const std::lock_guard lock(shared_->mutex);
    return shared_->errors;
}

std::vector<std::shared_ptr<TMapPart>> TMapStructure::maps()
{
    TakePublishedParts();
    return maps_;
}

void TMapStructure::appendPart(std::shared_ptr<TMapPart> part)
{
    TakePublishedParts();
    if (part)
        maps_.push_back(std::move(part));
}

TMapPart* TMapStructure::CurrentPart()
{
    TakePublishedParts();
    if (CurrentMapID < 0 || CurrentMapID >= int(maps_.size()))
        return nullptr;
    // The pointer stays valid while maps_ holds the part, even when the vector grows, since each
    // part lives in its own shared allocation.
    return maps_[std::size_t(CurrentMapID)].get();
}

std::shared_ptr<TAMap> TMapStructure::getMapFile(int map, int fil)
{
    TakePublishedParts();
    if (map < 0 || map >= int(maps_.size()))
        return nullptr;
    return maps_[std::size_t(map)]->getMap(fil);
}

// best starts as the first part and only moves to parts of equal or smaller denominator, so parts
// coarser than the first are never searched. Example: scales 5000, 2000, 10000, 2000, each with a
// hit: 5000 is searched, 2000 takes over, 10000 is skipped, and the last 2000 wins.
std::shared_ptr<TAMap> TMapStructure::getBestMap(double lat, double lon)
{
    TakePublishedParts();
    if (maps_.empty())
        return nullptr;
    const TMapPart* best = maps_.front().get();
    int foundPart = -1;
    int foundImage = -1;
    for (int i = 0; i < int(maps_.size()); ++i) {
        const TMapPart& part = *maps_[std::size_t(i)];
        if (part.scale > best->scale)
            continue;
        for (int j = 0; j < part.count(); ++j) {
            if (part.files[std::size_t(j)]->rect.inrect(lat, lon)) {
                foundPart = i;
                foundImage = j;
                best = &part;
            }
        }
    }
    // getMapFile may take newly published parts, but they are appended, so these indices still
    // name the same image.
    return foundPart < 0 ? nullptr : getMapFile(foundPart, foundImage);
}

// The mirror of getBestMap, scanning backwards from the current part's scale: only parts of equal
// or larger denominator than the last hit are searched, the current part included, and the last
// hit wins.
std::shared_ptr<TAMap> TMapStructure::getSmallMap(double lat, double lon)
{
    const TMapPart* best = CurrentPart();
    if (!best)
        return nullptr;
    int foundPart = -1;
    int foundImage = -1;
    for (int i = int(maps_.size()) - 1; i >= 0; --i) {
        const TMapPart& part = *maps_[std::size_t(i)];
        if (part.scale < best->scale)
            continue;
        for (int j = 0; j < part.count(); ++j) {
            if (part.files[std::size_t(j)]->rect.inrect(lat, lon)) {
                foundPart = i;
                foundImage = j;
                best = &part;
            }
        }
    }
    return foundPart < 0 ? nullptr : getMapFile(foundPart, foundImage);
}

// The first part in catalogue order with a smaller denominator than the current one, and its first
// image holding the point.
std::shared_ptr<TAMap> TMapStructure::getZoomInMap(double lat, double lon)
{
    const TMapPart* current = CurrentPart();
    if (!current)
        return nullptr;
    for (const auto& part : maps_) {
        if (part->scale >= current->scale)
            continue;
        for (const auto& map : part->files)
            if (map->rect.inrect(lat, lon))
                return map;
    }
    return nullptr;
}

// Searched from the end: the last part with a larger denominator than the current one whose images
// hold the point.
std::shared_ptr<TAMap> TMapStructure::getZoomOutMap(double lat, double lon)
{
    const TMapPart* current = CurrentPart();
    if (!current)
        return nullptr;
    for (auto it = maps_.crbegin(); it != maps_.crend(); ++it) {
        const TMapPart& part = **it;
        if (part.scale <= current->scale)
            continue;
        for (const auto& map : part.files)
            if (map->rect.inrect(lat, lon))
                return map;
    }
    return nullptr;
}

// Always none, as are getMinFitMap and getMaxFitMap.
std::shared_ptr<TAMap> TMapStructure::getStartMap(double, double)
{
    return nullptr;
}

std::shared_ptr<TAMap> TMapStructure::getMinFitMap(double, double)
{
    return nullptr;
}

std::shared_ptr<TAMap> TMapStructure::getMaxFitMap(double, double)
{
    return nullptr;
}

TMapsArray TMapStructure::getAvailableMaps(double lat, double lon)
{
    TMapsArray result;
    if (const TMapPart* part = CurrentPart())
        for (const auto& map : part->files)
            if (map->rect.inrect(lat, lon))
                result.push_back(TBMPMap{map, QImage()});
    return result;
}

TMapsArray TMapStructure::getVisibleMapsInRect(double tl_lat, double tl_lon, double br_lat,
                                               double br_lon)
{
    TMapsArray result;
    const TMapPart* part = CurrentPart();
    if (!part)
        return result;
    const TVisibleRect area = VisibleRect(tl_lat, tl_lon, br_lat, br_lon);
    for (const auto& map : part->files) {
        const TMapRect& r = map->rect;
        if (OverlapNotEmpty(area, VisibleRect(r.tl_lat, r.tl_lon, r.br_lat, r.br_lon)))
            result.push_back(TBMPMap{map, QImage()});
    }
    return result;
}

bool TMapStructure::isThereZoomInMap(double lat, double lon)
{
    return getZoomInMap(lat, lon) != nullptr;
}

bool TMapStructure::isThereZoomOutMap(double lat, double lon)
{
    return getZoomOutMap(lat, lon) != nullptr;
}

std::shared_ptr<TAMap> TMapStructure::getMapByFileName(const QString& fn)
{
    if (fn.isEmpty())
        return nullptr;
    const TMapPart* part = CurrentPart();
    if (!part || part->count() == 1)
        return nullptr;
    for (const auto& map : part->files)
        if (SameTextAscii(map->filen, fn))
            return map;
    return nullptr;
}

// The first image in catalogue order whose file name matches becomes current. mapChanged fires
// only when the part changes, not for another image of the same part. No match leaves everything
// as it was.
void TMapStructure::SynchroniseCurrentMap(const QString& fi)
{
    TakePublishedParts();
    for (int i = 0; i < int(maps_.size()); ++i) {
        const TMapPart& part = *maps_[std::size_t(i)];
        for (int j = 0; j < part.count(); ++j) {
            if (!SameTextAscii(part.files[std::size_t(j)]->filen, fi))
                continue;
            const int previous = CurrentMapID;
            CurrentMapID = i;
            CurrentFileID = j;
            CurrentMapTitle = part.title;
            CurrentMapLegend = part.legend;
            CurrentMapProvider = part.provider;
            if (i != previous)
                emit mapChanged(this);
            return;
        }
    }
}

std::optional<QImage> TMapStructure::LoadImage(const QString& fn)
{
    const QFileInfo info(fn);
    // A missing path or a folder gives an empty picture, not nullopt.
    if (!info.isFile())
        return QImage();
    QByteArray format;
    // '.jpg' or '.png' anywhere in the path, even in a folder name, decides the format before the
    // suffix does.
    if (fn.contains(QLatin1String(".jpg")))
        format = "jpeg";
    else if (fn.contains(QLatin1String(".png")))
        format = "png";
    else
        format = info.suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    // A JPEG cut short yields nullopt instead of a picture with grey rows.
    if (format == "jpeg" && !JpegComplete(fn))
        return std::nullopt;

    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
    QImageReader reader(fn, format);
    reader.setAutoDetectImageFormat(false);
    // The size from the header first: a picture larger than any map image is
    // never decoded.
    const QSize size = reader.size();
    // A header that tells no size passes here; the decoded size is checked next.
    if (size.isValid() && !MapImageSizeAllowed(size))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || !MapImageSizeAllowed(image.size()))
        return std::nullopt;
    // In place when the decoded pixels are 32-bit already: a large picture is
    // never held twice.
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TMapStructure::UpdateMap(const QString&) {}

void TMapStructure::AddMapControls() {}

int TMapStructure::zoomLevel() const
{
    return CurrentZoomLevel;
}

void TMapStructure::setZoomLevel(int level)
{
    CurrentZoomLevel = level;
}

int TMapStructure::openedLoaders() const
{
    return 0;
}

// Appends to dest a copy of every part with new images whose rectangles are recalculated through
// CreateCopy. Provider, maxX, maxY and canbechanged are not copied, and dest keeps its own parts
// in front.
void TMapStructure::AssignTo(TMapStructure& dest)
{
    if (&dest == this)
        return;
    const auto source = maps();
    dest.TakePublishedParts();
    for (const auto& part : source) {
        auto copy = std::make_shared<TMapPart>();
        for (const auto& map : part->files) {
            auto image = std::make_shared<TAMap>(map->filen, TMapRect::CreateCopy(map->rect));
            image->zoomLevel = part->zoomLevel;
            copy->addMap(std::move(image));
        }
        copy->scale = part->scale;
        copy->zoomLevel = part->zoomLevel;
        copy->title = part->title;
        copy->legend = part->legend;
        dest.maps_.push_back(std::move(copy));
    }
}

// Each line goes to the debug_ callback when set and to lb when given; the closing rule goes only
// to debug_.
void TMapStructure::dump(QStringList* lb)
{
    const auto put = [this, lb](const QString& line) {
        if (debug_)
            debug_(line);
        if (lb)
            lb->append(line);
    };
    for (const auto& part : maps()) {
        put(part->title + QStringLiteral(", scale=") + IntToStr(part->scale));
        for (const auto& map : part->files) {
            put(QStringLiteral("  File: ") + map->filen);
            put(QStringLiteral("  Rect: ") + map->rect.ToString());
        }
    }
    if (debug_)
        debug_(QString(kDumpRuleLength, QLatin1Char('-')));
}
