#pragma once
// Map objects of many points: a track or an area (TMultiMapObject) and the
// measuring line the view draws (TDistanceMapObject); and the pure geometry
// the multi-point objects draw with: the runs of a track and the corridor
// quadrangle of one line segment.

#include "core/Colors.h"

#include <QPointF>

#include <array>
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

// The corridor around the segment A-B of a line object, half width `w`
// pixels: the segment lengthened by w at both ends, widened by w on both
// sides. Corners A' - v, B' - v, B' + v, A' + v. A zero-length segment gives
// a quadrangle of no area.
std::array<QPointF, 4> CorridorQuad(QPointF a, QPointF b, double w);
// The half width in pixels of a corridor whose full width covers
// `widthPixels` on the map at scale 1: Round(widthPixels * scale / 2).
int CorridorHalfWidth(double widthPixels, double scale);
