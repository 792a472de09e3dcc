#pragma once
// Map objects of many points: a track or an area (TMultiMapObject) and the
// measuring line the view draws (TDistanceMapObject); and the pure geometry
// the multi-point objects draw with: the runs of a track and the corridor
// quadrangle of one line segment.

#include "core/base/Colors.h"
#include "monitoring/map/uMapObjects.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <array>
#include <functional>
#include <vector>

// A track point placed on the picture for one paint pass.
struct TPlacedTrackPoint {
    int x = 0;  // pixels, relative to the picture's top-left
    int y = 0;
    TColor color = 0;     // the point's painter's fgColor: the colour of its run
    bool visible = true;  // the point's painter is visible
    bool dotAllowed = true;  // the coordinate lies inside the pass's visible rectangle
};

// What a track draws with: the pass's switches of the object.
struct TTrackRunOptions {
    bool mustPaintAll = false;  // consider every point, and draw hidden ones' dots
    bool linesShow = true;
    bool dotsShow = true;
    int pointsDistance = 0;  // pixels: a dot only this far from the last one on either axis
};

// One colour of a track: open polylines of point indices. A run has several
// lines where a hidden point broke it.
struct TTrackRun {
    TColor color = 0;
    std::vector<std::vector<int>> lines;
};

struct TTrackLayout {
    std::vector<TTrackRun> runs;
    std::vector<int> used;  // indices of the points that were drawn (close and far ones left out)
    std::vector<int> dots;  // indices of the points that get their painter drawn
};

// Points closer than this to the last drawn one on both axes are skipped.
constexpr int kTrackThinningPixels = 10;
// A track point is drawn only within these bounds of the picture's origin:
// beyond them the drawing library's coordinates lose their precision.
constexpr int kDrawBoundX = 4872;
constexpr int kDrawBoundY = 3072;

// The runs, used points and dots of a track: a point is considered when it is
// the first or the last, when every point must be painted, or when it lies
// more than kTrackThinningPixels from the last considered point on either
// axis; it is used when it and the last considered point lie within the
// drawing bounds. A colour change starts a new run at the last considered
// point (when the point before was visible), so the line has no gap; a hidden
// painter breaks the current run.
TTrackLayout BuildTrackRuns(const std::vector<TPlacedTrackPoint>& points, const TTrackRunOptions& options);

// The points a shape of many points is drawn through, as a track's points
// are considered: the first, the last, and each more than
// kTrackThinningPixels from the last one kept on either axis.
std::vector<int> ThinnedPointIndices(const std::vector<QPoint>& pixels);

// The corridor around the segment A-B of a line object, half width `w`
// pixels: the segment lengthened by w at both ends, widened by w on both
// sides. Corners A' - v, B' - v, B' + v, A' + v. A zero-length segment gives
// a quadrangle of no area.
std::array<QPointF, 4> CorridorQuad(QPointF a, QPointF b, double w);
// The half width in pixels of a corridor whose full width covers
// `widthPixels` on the map at scale 1: Round(widthPixels * scale / 2).
int CorridorHalfWidth(double widthPixels, double scale);

// Whether a multi-point object is a track (a line through its points) or an
// area (a polygon).
enum class TDistanceMode { dmLine, dmPolygon };

// Called after a track's selected point has been framed: the picture, the
// point's index and its pixel.
using TPaintItem = std::function<void(QPainter& ca, int i, QPoint xy)>;

// Draws a track's run: width 1 a plain anti-aliased polyline in `color`;
// any other width the polyline's outline grown by 0.65 x width on each side,
// filled with `fill` (winding rule) and edged with one pixel of `color`.
// With `only`, the pieces of the line that cannot reach that rectangle are
// left out: its pixels come out as the whole line draws them.
void DrawThickPolyline(QPainter& ca, const std::vector<QPoint>& line, int width, TColor color, TColor fill,
                       const QRect* only = nullptr);

// A track or an area of many points, each with its own painter. A track is
// drawn in runs of one colour, thinned to the points at least 11 pixels
// apart, with the painters as dots, a highlight travelling along it when
// animated and a blinking frame round the selected point; an area is a
// filled polygon with its caption at its last point.
class TMultiMapObject : public TLabeledMapObject {
public:
    static constexpr const char* kClassName = "TMultiMapObject";
    // The frame round the selected point shrinks by one pixel per paint from
    // this half side, and starts again below kSelectedFrameMin.
    static constexpr int kSelectedFrameMax = 12;
    static constexpr int kSelectedFrameMin = 5;
    // The travelling highlight starts this much larger than the points.
    static constexpr int kHighlightGrowth = 10;

    // No points, a track of width 3 with dots and lines.
    TMultiMapObject(TMapViewInterface* par, bool flstate);
    ~TMultiMapObject() override;

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    // A polygon in dmPolygon mode, else a track.
    void Paint() override;
    bool haveToPaint() override { return visible; }
    // The caption, the look-at block at the first point and the line through
    // all points; without points neither of the last two.
    QString toKML(const QString& descr) const override;

    // Appends a point with its painter (owned; none gives a plain visible
    // painter in the object's colour). The point is not placed yet.
    void AddPoint(std::unique_ptr<TPaintableObject> po, const TMapPoint& mp);
    int objectsCount() const { return int(objects.size()); }
    const TAddObjectsRecord& point(int i) const { return objects[std::size_t(i)]; }
    TPaintableObject* pointPainter(int i) const { return objects[std::size_t(i)].obj.get(); }
    // The highlight size of each point.
    const std::vector<int>& highlightSizes() const { return animationarr; }
    // The pixel of point ob in a pass: the cached one while the pass's
    // rectangle, origin and scale are those of the last paint, the object is
    // not updated and the point has been placed.
    QPoint getPointXY(int mapX, int mapY, double scale, const TMapRect& calc_rect, int ob) const;

    int animationPos = 0;      // index of the point that carries the highlight
    int points_distance = 0;   // pixels between two dots at least, on one axis
    bool animated = false;
    int size = 3;              // line width in pixels
    int FDefObjSize = 4;       // size of the last added painter
    int selected_radius = 0;   // half side of the selected point's frame
    TPaintItem OnPaintSelected;
    bool dont_flash = false;
    bool dots_show = true;
    bool lines_show = true;
    bool must_paint_all = false;
    int selected_pnt = -1;     // -1: none
    TDistanceMode mode = TDistanceMode::dmLine;

protected:
    void PaintAsLine();
    void PaintAsPolygon();
    // Stores every point's pixel of the pass in its record.
    void PlacePoints();
    void RememberPlacement();
    // The pass's paint method for the points' painters: must_visible forced
    // when the object does not flash.
    TPaintMethod PointsPaintMethod() const;

    std::vector<TAddObjectsRecord> objects;
    std::vector<int> animationarr;
    std::vector<QPoint> dotAt_;  // dot position of each point in the last track paint; kNotPlaced: none

private:
    // What a track's lines look like on the picture: their colours, lengths
    // and pixels, and the width.
    struct TRunsKey {
        int size = 0;
        std::vector<TColor> colors;   // per line
        std::vector<int> lineLengths;  // per line
        std::vector<QPoint> pixels;    // every line's points, one line after the other
        bool operator==(const TRunsKey&) const = default;
    };
    TRunsKey RunsKeyOf(const TTrackLayout& layout) const;
    // The key's lines; with `only`, just the pieces that reach it.
    static void DrawRunsOn(QPainter& canvas, const TRunsKey& key, const QRect* only = nullptr);
    // Draws the lines of the layout; a long track draws them from its
    // picture of the last paint while they look the same, and when the view
    // only moved, moves that picture and draws what came in at its edges.
    void DrawRuns(QPainter& canvas, const TTrackLayout& layout);
    // Whether the key's lines are the picture's lines moved by `shift`
    // pixels alike.
    bool RunsMovedAlike(const TRunsKey& key, QPoint& shift) const;

    TRunsKey runsKey_;
    QImage runsPicture_;

    // The placement cache of the points (the object's own Coord has its own).
    TMapRect pointsRect_;
    int pointsMapX_ = 0;
    int pointsMapY_ = 0;
    double pointsScale_ = 0;
    bool pointsCached_ = false;
};

// The line the view draws while the user measures.
class TDistanceMapObject : public TMultiMapObject {
public:
    static constexpr const char* kClassName = "TDistanceMapObject";
    using TMultiMapObject::TMultiMapObject;
    QString ClassName() const override { return QString::fromLatin1(kClassName); }
};

// Map rectangles equal in every field: the placement caches compare them.
bool SameMapRect(const TMapRect& a, const TMapRect& b);
