#include "monitoring/map/uMultiMapObjects.h"

#include "platform/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool WithinDrawBounds(const TPlacedTrackPoint& p)
{
    return std::abs(std::int64_t(p.x)) <= kDrawBoundX && std::abs(std::int64_t(p.y)) <= kDrawBoundY;
}

// More than `distance` pixels apart on either axis (in 64 bits: a point far
// off the picture may sit at the ends of the int range).
bool FartherThan(const TPlacedTrackPoint& a, const TPlacedTrackPoint& b, int distance)
{
    return std::abs(std::int64_t(a.x) - b.x) > distance || std::abs(std::int64_t(a.y) - b.y) > distance;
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
