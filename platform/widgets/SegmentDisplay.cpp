/*
 * Turns each character into a bit mask of lit segments and divides the widget into right-aligned
 * cells. Each cell is then drawn as seven bar polygons, coloured lit or unlit by the mask. The
 * text is padded on the left with blanks to fill every column. The pure helpers SegmentMask,
 * SegmentCells and SegmentPolygons compute the shapes, and paintEvent only chooses colours and
 * draws them.
 */
#include "platform/widgets/SegmentDisplay.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr QSize kDefaultSize(54, 14);
// Fractions of a cell's width.
constexpr double kPadding = 0.14;
constexpr double kThickness = 0.17;
constexpr double kGap = 0.03;  // between two segments that meet

// Builds a six-point bar along from→to: pointed ends, with sides `thickness` apart.
QPolygonF Bar(QPointF from, QPointF to, double thickness, double gap)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // A zero-length bar falls back to a horizontal direction, so the division never uses zero.
    const QPointF u = length > 0 ? d / length : QPointF(1, 0);
    // n is u turned a quarter turn, so ±n·h gives the two long sides.
    const QPointF n(-u.y(), u.x());
    const double h = thickness / 2;
    QPolygonF bar;
    // Each tip is pulled back by `gap` from its end point, so two bars that meet at a corner leave
    // a thin slit between them.
    bar << from + u * gap << from + u * (gap + h) + n * h << to - u * (gap + h) + n * h << to - u * gap
        << to - u * (gap + h) - n * h << from + u * (gap + h) - n * h;
    return bar;
}

}  // namespace

std::uint8_t SegmentMask(QChar c)
{
    switch (c.unicode()) {
    case '0': return segA | segB | segC | segD | segE | segF;
    case '1': return segB | segC;
    case '2': return segA | segB | segD | segE | segG;
    case '3': return segA | segB | segC | segD | segG;
    case '4': return segB | segC | segF | segG;
    case '5': return segA | segC | segD | segF | segG;
    case '6': return segA | segC | segD | segE | segF | segG;
    case '7': return segA | segB | segC;
    case '8': return segA | segB | segC | segD | segE | segF | segG;
    case '9': return segA | segB | segC | segD | segF | segG;
    case '-': return segG;
    case 'A': case 'a': return segA | segB | segC | segE | segF | segG;
    case 'B': case 'b': return segC | segD | segE | segF | segG;
    case 'C': case 'c': return segA | segD | segE | segF;
    case 'D': case 'd': return segB | segC | segD | segE | segG;
    case 'E': case 'e': return segA | segD | segE | segF | segG;
    case 'F': case 'f': return segA | segE | segF | segG;
    default: return 0;
    }
}

std::vector<QRectF> SegmentCells(const QRectF& area, int columns, int length)
{
    std::vector<QRectF> cells;
    if (length <= 0)
        return cells;
    // Cells are sized for whichever is greater, the columns or the text. A text longer than the
    // columns shrinks every cell instead of being cut.
    const int count = std::max(columns, length);
    const double w = area.width() / count;
    cells.reserve(static_cast<size_t>(length));
    // Starting at count − length aligns the text right. For example, with columns 6, length 3 and
    // width 54, w is 9 and the cells start at 27, 36 and 45.
    for (int i = count - length; i < count; ++i)
        cells.emplace_back(area.left() + i * w, area.top(), w, area.height());
    return cells;
}

std::array<QPolygonF, kSegmentCount> SegmentPolygons(const QRectF& cell)
{
    const double w = cell.width();
    // The thickness is at least one pixel. A cell 9 wide gives t = 1.53, pad = 1.26 and gap =
    // 0.27.
    const double t = std::max(1.0, w * kThickness);
    const double pad = w * kPadding;
    const double gap = w * kGap;
    // The bar centre lines sit half a thickness inside the padding, so the outer edges of the bars
    // touch the padding exactly.
    const double xl = cell.left() + pad + t / 2;
    const double xr = cell.right() - pad - t / 2;
    const double yt = cell.top() + pad + t / 2;
    const double yb = cell.bottom() - pad - t / 2;
    // The middle row is halfway between the top and bottom centre lines, so the upper and lower
    // segments are equal in length.
    const double ym = (yt + yb) / 2;
    return {
        Bar({xl, yt}, {xr, yt}, t, gap),  // a
        Bar({xr, yt}, {xr, ym}, t, gap),  // b
        Bar({xr, ym}, {xr, yb}, t, gap),  // c
        Bar({xl, yb}, {xr, yb}, t, gap),  // d
        Bar({xl, ym}, {xl, yb}, t, gap),  // e
        Bar({xl, yt}, {xl, ym}, t, gap),  // f
        Bar({xl, ym}, {xr, ym}, t, gap),  // g
    };
}

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultSize);
}

void SegmentDisplay::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void SegmentDisplay::setColumns(int columns)
{
    // At least one column, so SegmentCells always has a cell count above zero.
    columns_ = std::max(1, columns);
    update();
}

void SegmentDisplay::setColors(const QColor& on, const QColor& off, const QColor& background)
{
    on_ = on;
    off_ = off;
    background_ = background;
    update();
}

QSize SegmentDisplay::sizeHint() const
{
    return kDefaultSize;
}

void SegmentDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A background with zero alpha is not filled, so the parent shows through.
    if (background_.alpha() > 0)
        p.fillRect(rect(), background_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Every column shows its unlit segments, also where the text leaves it empty.
    const QString blanks(std::max(columns_, static_cast<int>(text_.size())) - text_.size(), QLatin1Char(' '));
    const QString shown = blanks + text_;
    const std::vector<QRectF> cells = SegmentCells(QRectF(rect()), columns_, static_cast<int>(shown.size()));
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::uint8_t mask = SegmentMask(shown[static_cast<qsizetype>(i)]);
        const auto segments = SegmentPolygons(cells[i]);
        for (int s = 0; s < kSegmentCount; ++s) {
            // Bit s of the mask matches entry s of SegmentPolygons, because both follow the order
            // a to g.
            const QColor& color = (mask & (1 << s)) ? on_ : off_;
            // A fully transparent colour is skipped: it would draw nothing.
            if (color.alpha() == 0)
                continue;
            p.setBrush(color);
            p.drawPolygon(segments[static_cast<size_t>(s)]);
        }
    }
}
