#include "monitoring/map/uMultiMapObjects.h"

#include "monitoring/map/MapColors.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapObjectText.h"
#include "platform/Numbers.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool WithinDrawBounds(const TPlacedTrackPoint& p)
{
    return std::abs(std::int64_t(p.x)) <= kDrawBoundX && std::abs(std::int64_t(p.y)) <= kDrawBoundY;
}

// More than `distance` pixels apart on either axis (in 64 bits: a point far
// off the picture may sit at the ends of the int range).
bool FartherThan(int ax, int ay, int bx, int by, int distance)
{
    return std::abs(std::int64_t(ax) - bx) > distance || std::abs(std::int64_t(ay) - by) > distance;
}

bool FartherThan(const TPlacedTrackPoint& a, const TPlacedTrackPoint& b, int distance)
{
    return FartherThan(a.x, a.y, b.x, b.y, distance);
}

}  // namespace

TTrackLayout BuildTrackRuns(const std::vector<TPlacedTrackPoint>& points, const TTrackRunOptions& options)
{
    TTrackLayout out;
    const int count = int(points.size());
    int lastConsidered = -1;
    int lastDot = -1;
    int run = -1;  // index of the current run in out.runs
    bool broken = false;  // a hidden point ended the current run's line
    for (int i = 0; i < count; ++i) {
        const TPlacedTrackPoint& p = points[std::size_t(i)];
        const bool considered = i == 0 || i == count - 1 || options.mustPaintAll || lastConsidered < 0
            || FartherThan(p, points[std::size_t(lastConsidered)], kTrackThinningPixels);
        if (!considered)
            continue;
        const bool used = WithinDrawBounds(p)
            && (lastConsidered < 0 || WithinDrawBounds(points[std::size_t(lastConsidered)]));
        if (!used)
            continue;
        out.used.push_back(i);
        if (!p.visible && !options.mustPaintAll) {
            broken = true;
            continue;
        }
        if (p.visible && options.linesShow) {
            if (run < 0 || p.color != out.runs[std::size_t(run)].color) {
                out.runs.push_back(TTrackRun{p.color, {{}}});
                run = int(out.runs.size()) - 1;
                if (i > 0 && points[std::size_t(i - 1)].visible && lastConsidered >= 0)
                    out.runs.back().lines.back().push_back(lastConsidered);
            } else if (broken) {
                out.runs[std::size_t(run)].lines.emplace_back();
            }
            broken = false;
            out.runs[std::size_t(run)].lines.back().push_back(i);
        }
        lastConsidered = i;
        if (options.dotsShow && p.dotAllowed
            && (lastDot < 0 || FartherThan(p, points[std::size_t(lastDot)], options.pointsDistance))) {
            out.dots.push_back(i);
            lastDot = i;
        }
        if (!p.visible)
            broken = true;
    }
    return out;
}

std::vector<int> ThinnedPointIndices(const std::vector<QPoint>& pixels)
{
    std::vector<int> kept;
    const int count = int(pixels.size());
    for (int i = 0; i < count; ++i) {
        const QPoint p = pixels[std::size_t(i)];
        if (i == 0 || i == count - 1) {
            kept.push_back(i);
            continue;
        }
        const QPoint last = pixels[std::size_t(kept.back())];
        if (FartherThan(p.x(), p.y(), last.x(), last.y(), kTrackThinningPixels))
            kept.push_back(i);
    }
    return kept;
}

std::array<QPointF, 4> CorridorQuad(QPointF a, QPointF b, double w)
{
    // A zero length counts as 1, so a point drawn twice gives no division by 0.
    const QPointF ab = b - a;
    double length = std::hypot(ab.x(), ab.y());
    if (length == 0)
        length = 1;
    const QPointF u = ab / length * w;
    const QPointF a1 = a - u;
    const QPointF b1 = b + u;
    const QPointF d = b1 - a1;
    double dLength = std::hypot(d.x(), d.y());
    if (dLength == 0)
        dLength = 1;
    const QPointF v = QPointF(d.y(), -d.x()) / dLength * w;
    return {a1 - v, b1 - v, b1 + v, a1 + v};
}

int CorridorHalfWidth(double widthPixels, double scale)
{
    return RoundToInt((widthPixels * scale) / 2);
}

// --- drawing helpers ---------------------------------------------------------

namespace {

// A grown outline reaches this far per unit of line width on each side.
constexpr double kGrowPerSide = 0.65;
// Alphas of the travelling highlight, the selected point's frame and an
// area's fill.
constexpr int kHighlightAlpha = 60;
constexpr int kSelectedFrameAlpha = 90;
constexpr int kAreaFillAlpha = 50;
// The half side of a highlight or frame square at most, pixels.
constexpr int kSquareReach = 1 << 24;
// Points per piece of a long thick line.
constexpr qsizetype kStrokePiece = 8;
// A track whose lines hold this many points keeps them as a picture while
// they stay the same, so a repaint of an unchanged view only blends it in.
constexpr std::size_t kRunsPictureMinPoints = 256;
// Run fills are the run colour lightened by this much.
constexpr int kRunFillLighten = 128;
// A track's picture is moved instead of drawn again only for lines this
// wide at most; wider ones are rare and drawn anew.
constexpr int kMovableRunsSize = 1000;
// Pixels a piece of line may touch past its points' box, besides the pen's
// reach: the antialiased edge and one to spare.
constexpr int kRunsReachMargin = 2;

// A square of half side h centred on p, right and bottom edges excluded.
// Round(v) for the half side of a square, kept within the pixel reach so the
// square's corners stay whole numbers.
int HalfSide(double v)
{
    return std::clamp(RoundToInt(v), 0, kSquareReach);
}

QRect SquareAround(QPoint p, int h)
{
    return QRect(p.x() - h, p.y() - h, 2 * h, 2 * h);
}

// How far a line drawn by DrawThickPolyline reaches past its points.
int RunsReach(int width)
{
    const double pen = width == 1 ? 1 : 2 * kGrowPerSide * std::abs(std::int64_t(width)) + 1;
    return int(std::min<double>(std::ceil(pen / 2), kPixelReach)) + kRunsReachMargin;
}

// Whether a piece of line, points first .. first + count - 1, can touch a
// pixel of `only` (pixel centres at the points plus half a pixel).
bool PieceReaches(const QPolygonF& line, qsizetype first, qsizetype count, const QRect& only, int reach)
{
    double left = line[first].x();
    double right = left;
    double top = line[first].y();
    double bottom = top;
    for (qsizetype i = first + 1; i < first + count; ++i) {
        left = std::min(left, line[i].x());
        right = std::max(right, line[i].x());
        top = std::min(top, line[i].y());
        bottom = std::max(bottom, line[i].y());
    }
    return right + reach >= only.left() && left - reach <= only.right() + 1 && bottom + reach >= only.top()
        && top - reach <= only.bottom() + 1;
}

// Moves a picture's pixels by `shift`; what comes in is transparent.
void ShiftPicture(QImage& picture, QPoint shift)
{
    const int w = picture.width();
    const int h = picture.height();
    const qsizetype pixelBytes = picture.depth() / 8;
    const int dx = shift.x();
    const int dy = shift.y();
    const int kept = std::abs(std::int64_t(dx)) >= w ? 0 : w - std::abs(dx);
    const auto moveRow = [&](int y) {
        uchar* row = picture.scanLine(y);
        const int from = y - dy;
        if (kept == 0 || from < 0 || from >= h) {
            std::memset(row, 0, std::size_t(w * pixelBytes));
            return;
        }
        const uchar* source = picture.constScanLine(from) + std::max(-dx, 0) * pixelBytes;
        std::memmove(row + std::max(dx, 0) * pixelBytes, source, std::size_t(kept * pixelBytes));
        if (dx > 0)
            std::memset(row, 0, std::size_t(std::min(dx, w) * pixelBytes));
        else if (dx < 0)
            std::memset(row + kept * pixelBytes, 0, std::size_t(std::min(-dx, w) * pixelBytes));
    };
    // Rows are read before they are overwritten.
    if (dy > 0) {
        for (int y = h - 1; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < h; ++y)
            moveRow(y);
    }
}

}  // namespace

void DrawThickPolyline(QPainter& ca, const std::vector<QPoint>& line, int width, TColor color, TColor fill,
                       const QRect* only)
{
    if (line.size() < 2)
        return;
    ca.save();
    ca.setRenderHint(QPainter::Antialiasing, true);
    ca.setBrush(Qt::NoBrush);
    QPolygonF polyline;
    polyline.reserve(qsizetype(line.size()));
    for (const QPoint& p : line)
        polyline << QPointF(p) + kPixelCentre;
    const auto stroke = [&](const QColor& c, double penWidth) {
        // A wide pen fills the polyline's grown outline (the stroker's
        // outline under the winding rule). A long line goes in pieces that
        // share their end points: round ends over each other look like a
        // round joint, and the rasteriser stays fast on small outlines.
        QPen pen(c, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        ca.setPen(pen);
        const qsizetype n = polyline.size();
        const int reach = only ? RunsReach(width) : 0;
        for (qsizetype first = 0; first < n - 1; first += kStrokePiece) {
            const int count = int(std::min<qsizetype>(kStrokePiece + 1, n - first));
            if (only && !PieceReaches(polyline, first, count, *only, reach))
                continue;
            ca.drawPolyline(polyline.constData() + first, count);
        }
    };
    if (width == 1) {
        stroke(TColorToQColor(color), 1);
    } else {
        // The grown shape filled and edged by one pixel centred on its
        // border: the edge colour over the shape half a pixel wider on each
        // side, the fill over the shape half a pixel narrower.
        const double grown = 2 * kGrowPerSide * width;
        stroke(TColorToQColor(color), grown + 1);
        if (grown > 1)
            stroke(TColorToQColor(fill), grown - 1);
    }
    ca.restore();
}

bool SameMapRect(const TMapRect& a, const TMapRect& b)
{
    return a.bl_lat == b.bl_lat && a.bl_lon == b.bl_lon && a.br_lat == b.br_lat && a.br_lon == b.br_lon
        && a.tl_lat == b.tl_lat && a.tl_lon == b.tl_lon && a.tr_lat == b.tr_lat && a.tr_lon == b.tr_lon
        && a.errX == b.errX && a.errY == b.errY && a.width == b.width && a.height == b.height
        && a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.PixPerMeter == b.PixPerMeter;
}

// --- TMultiMapObject ---------------------------------------------------------

TMultiMapObject::TMultiMapObject(TMapViewInterface* par, bool flstate) : TLabeledMapObject(par, flstate) {}

TMultiMapObject::~TMultiMapObject() = default;

void TMultiMapObject::AddPoint(std::unique_ptr<TPaintableObject> po, const TMapPoint& mp)
{
    if (!po) {
        po = std::make_unique<TPaintableObject>();
        po->visible = true;
        po->fgColor = fgColor_;
        po->bgColor = bgColor_;
    }
    const int poSize = po->size;
    TAddObjectsRecord record;
    record.obj = std::move(po);
    record.coord = mp;
    objects.push_back(std::move(record));
    animationarr.push_back(poSize);
    dotAt_.push_back(kNotPlaced);
    FDefObjSize = poSize;
    selected_pnt = -1;
}

QPoint TMultiMapObject::getPointXY(int mapX, int mapY, double scale, const TMapRect& calc_rect, int ob) const
{
    const TAddObjectsRecord& record = objects[std::size_t(ob)];
    if (pointsCached_ && !updated && record.xy != kNotPlaced && mapX == pointsMapX_ && mapY == pointsMapY_
        && scale == pointsScale_ && SameMapRect(calc_rect, pointsRect_))
        return record.xy;
    return PlacePixel(record.coord, mapX, mapY, scale, calc_rect);
}

void TMultiMapObject::PlacePoints()
{
    for (int i = 0; i < objectsCount(); ++i)
        objects[std::size_t(i)].xy = getPointXY(mapX, mapY, scale, calc_rect, i);
}

void TMultiMapObject::RememberPlacement()
{
    pointsRect_ = calc_rect;
    pointsMapX_ = mapX;
    pointsMapY_ = mapY;
    pointsScale_ = scale;
    pointsCached_ = true;
}

TPaintMethod TMultiMapObject::PointsPaintMethod() const
{
    TPaintMethod method = PainterMethod();
    if (!flashing)
        method.must_visible = true;
    return method;
}

void TMultiMapObject::Paint()
{
    if (mode == TDistanceMode::dmPolygon)
        PaintAsPolygon();
    else
        PaintAsLine();
}

void TMultiMapObject::PaintAsLine()
{
    if (objects.empty() || !ca)
        return;
    QPainter& canvas = *ca;
    TPaintMethod method = PointsPaintMethod();
    if (dont_flash)
        method.must_visible = true;
    const int count = objectsCount();
    if (animationPos > count - 1)
        animationPos = 0;

    PlacePoints();
    std::vector<TPlacedTrackPoint> placed(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TAddObjectsRecord& record = objects[std::size_t(i)];
        TPlacedTrackPoint& p = placed[std::size_t(i)];
        p.x = record.xy.x();
        p.y = record.xy.y();
        p.color = record.obj ? record.obj->fgColor : fgColor_;
        p.visible = record.obj && record.obj->visible;
        p.dotAllowed = visible_rect.inrect(record.coord.latuide, record.coord.longtuide);
        dotAt_[std::size_t(i)] = kNotPlaced;
    }
    TTrackRunOptions options;
    options.mustPaintAll = must_paint_all;
    options.linesShow = lines_show;
    options.dotsShow = dots_show;
    options.pointsDistance = points_distance;
    const TTrackLayout layout = BuildTrackRuns(placed, options);

    canvas.save();
    // The travelling highlight: every used point's square shrinks; the first
    // used point past the highlight takes it over.
    const QColor highlight = TColorToQColor(clBlue, kHighlightAlpha);
    bool advanced = false;
    canvas.setRenderHint(QPainter::Antialiasing, false);
    for (const int i : layout.used) {
        int& s = animationarr[std::size_t(i)];
        if (s > 0)
            s -= 2;
        if (animated && !advanced && i > animationPos) {
            animationPos = i;
            s = int(std::min<std::int64_t>(std::int64_t(FDefObjSize) + kHighlightGrowth, INT_MAX));
            advanced = true;
        }
        if (s > 0)
            canvas.fillRect(SquareAround(objects[std::size_t(i)].xy, HalfSide(s / 2.0 * scale)), highlight);
    }

    DrawRuns(canvas, layout);

    for (const int i : layout.dots)
        dotAt_[std::size_t(i)] = objects[std::size_t(i)].xy;
    const float painterScale = float(scale);
    for (int i = 0; i < count; ++i) {
        TPaintableObject* painter = objects[std::size_t(i)].obj.get();
        const QPoint at = dotAt_[std::size_t(i)];
        if (at != kNotPlaced && dots_show && painter && painter->size > 2)
            painter->Paint(canvas, at.x(), at.y(), method, painterScale);
    }

    if (selected_pnt >= 0 && selected_pnt < count) {
        --selected_radius;
        if (selected_radius < kSelectedFrameMin)
            selected_radius = kSelectedFrameMax;
        const QPoint xy = objects[std::size_t(selected_pnt)].xy;
        const int h = HalfSide(selected_radius * scale);
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(TColorToQColor(clRed, kSelectedFrameAlpha), 1));
        // The frame's outline covers x - h .. x + h - 1.
        canvas.drawRect(QRect(xy.x() - h, xy.y() - h, 2 * h - 1, 2 * h - 1));
        if (OnPaintSelected)
            OnPaintSelected(canvas, selected_pnt, xy);
    }
    canvas.restore();

    RememberPlacement();
    ++animationPos;
}

void TMultiMapObject::PaintAsPolygon()
{
    if (objects.empty() || !ca)
        return;
    QPainter& canvas = *ca;
    PlacePoints();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const QColor line = TColorToQColor(fgColor_);
    QPolygon polygon;
    polygon.reserve(objectsCount());
    for (int i = 0; i < objectsCount(); ++i) {
        const QPoint xy = objects[std::size_t(i)].xy;
        if (i > 0)
            LineWithLastPixel(canvas, xy, objects[std::size_t(i - 1)].xy, line);
        polygon << xy;
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(TColorToQColor(fgColor_, kAreaFillAlpha));
    canvas.drawPolygon(polygon, Qt::OddEvenFill);
    canvas.restore();

    // The caption follows the last point of an area placed nowhere else.
    if (Coord() == TMapPoint{})
        SetCoord(objects.back().coord);
    drawCaption();

    const TPaintMethod method = PointsPaintMethod();
    const float painterScale = float(scale);
    for (TAddObjectsRecord& record : objects) {
        TPaintableObject* painter = record.obj.get();
        if (!dots_show || !painter || painter->size <= 2)
            continue;
        // The points draw without their captions here.
        const QString caption = painter->caption();
        const QPoint measured = painter->lblSize();
        painter->setCaption(QString());
        painter->Paint(canvas, record.xy.x(), record.xy.y(), method, painterScale);
        painter->setCaption(caption);
        painter->setLblSize(measured);
    }
    RememberPlacement();
}

TMultiMapObject::TRunsKey TMultiMapObject::RunsKeyOf(const TTrackLayout& layout) const
{
    TRunsKey key;
    key.size = size;
    for (const TTrackRun& run : layout.runs) {
        for (const std::vector<int>& line : run.lines) {
            if (line.size() < 2)
                continue;
            key.colors.push_back(run.color);
            key.lineLengths.push_back(int(line.size()));
            for (const int i : line)
                key.pixels.push_back(objects[std::size_t(i)].xy);
        }
    }
    return key;
}

void TMultiMapObject::DrawRunsOn(QPainter& canvas, const TRunsKey& key, const QRect* only)
{
    std::size_t first = 0;
    for (std::size_t l = 0; l < key.lineLengths.size(); ++l) {
        const std::size_t count = std::size_t(key.lineLengths[l]);
        const std::vector<QPoint> pixels(key.pixels.begin() + std::ptrdiff_t(first),
                                         key.pixels.begin() + std::ptrdiff_t(first + count));
        DrawThickPolyline(canvas, pixels, key.size, key.colors[l], LightenColor(key.colors[l], kRunFillLighten),
                          only);
        first += count;
    }
}

void TMultiMapObject::DrawRuns(QPainter& canvas, const TTrackLayout& layout)
{
    TRunsKey key = RunsKeyOf(layout);
    const QPaintDevice* device = canvas.device();
    if (key.pixels.size() < kRunsPictureMinPoints || !device || !canvas.transform().isIdentity()) {
        runsPicture_ = QImage();
        DrawRunsOn(canvas, key);
        return;
    }
    const QSize frame(device->width(), device->height());
    if (runsPicture_.size() != frame || !(key == runsKey_)) {
        // Lines drawn at whole pixels give the same pixels wherever they
        // lie, so lines that only moved are the last picture moved; what
        // lay beyond its edges is drawn into the strips that came in, each
        // clipped to its strip (a pixel's colour comes from the lines that
        // reach it, clipped or not).
        QPoint shift;
        if (runsPicture_.size() == frame && RunsMovedAlike(key, shift)) {
            ShiftPicture(runsPicture_, shift);
            const QRect whole(QPoint(0, 0), frame);
            const QRect kept = whole.translated(shift) & whole;
            const QRect strips[] = {
                QRect(QPoint(0, 0), QPoint(whole.right(), kept.top() - 1)),
                QRect(QPoint(0, kept.bottom() + 1), whole.bottomRight()),
                QRect(QPoint(0, kept.top()), QPoint(kept.left() - 1, kept.bottom())),
                QRect(QPoint(kept.right() + 1, kept.top()), QPoint(whole.right(), kept.bottom())),
            };
            QPainter picture(&runsPicture_);
            for (const QRect& strip : strips) {
                if (strip.isEmpty())
                    continue;
                picture.setClipRect(strip);
                DrawRunsOn(picture, key, &strip);
            }
        } else {
            // A picture of the same size is cleared and drawn over: a fresh
            // one would cost the allocation and a page fault on every page.
            if (runsPicture_.size() != frame)
                runsPicture_ = QImage(frame, QImage::Format_ARGB32_Premultiplied);
            runsPicture_.fill(Qt::transparent);
            QPainter picture(&runsPicture_);
            DrawRunsOn(picture, key);
        }
        runsKey_ = std::move(key);
    }
    canvas.drawImage(0, 0, runsPicture_);
}

bool TMultiMapObject::RunsMovedAlike(const TRunsKey& key, QPoint& shift) const
{
    const TRunsKey& last = runsKey_;
    if (key.pixels.empty() || key.size != last.size || key.size < -kMovableRunsSize || key.size > kMovableRunsSize
        || key.pixels.size() != last.pixels.size() || key.lineLengths != last.lineLengths
        || key.colors != last.colors)
        return false;
    // The key's points lie within the drawing bounds, so their differences
    // stay far inside the int range.
    const QPoint d = key.pixels.front() - last.pixels.front();
    for (std::size_t i = 0; i < key.pixels.size(); ++i)
        if (key.pixels[i] - last.pixels[i] != d)
            return false;
    shift = d;
    return true;
}

QString TMultiMapObject::toKML(const QString& descr) const
{
    QString out = getKMLCaptionAndDescription(descr.isEmpty() ? Description : descr);
    out += KmlVisibility(visible);
    if (!objects.empty())
        out += KmlLookAt(objects.front().coord);
    out += KmlStyleUrl(kml_style);
    if (!objects.empty()) {
        out += KmlLine(kKmlIndent, QStringLiteral("<LineString>"));
        out += KmlLine(kKmlNestedIndent, QStringLiteral("<coordinates>"));
        for (const TAddObjectsRecord& record : objects)
            out += KmlLine(kKmlNestedIndent + 2, ObjectTextReal(record.coord.longtuide) + QLatin1Char(',')
                                                     + ObjectTextReal(record.coord.latuide));
        out += KmlLine(kKmlNestedIndent, QStringLiteral("</coordinates>"));
        out += KmlLine(kKmlIndent, QStringLiteral("</LineString>"));
    }
    return out;
}
