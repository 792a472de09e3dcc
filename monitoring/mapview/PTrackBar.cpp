/*
 * Implements the map view's zoom slider, a widget holding a range, a position and a selection, and
 * painting them as a track with a thumb. Geometry() copies that state into a TTrackBarGeometry,
 * and the free layout functions turn it into pixels and rectangles, so painting and hit-testing
 * share one set of rules. Mouse, key and wheel input each work out a target value and pass it
 * through SetPosition, which clamps it, repaints only the thumb's old and new area and emits
 * OnChange. BeginChange and EndChange use the FChanging flag so each press-and-release pair emits
 * one OnBeginChange and one OnEndChange.
 */
#include "monitoring/mapview/PTrackBar.h"

#include "platform/Numbers.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The constructor's default size, which matches the TTrackBarGeometry defaults. SetThickness never
// goes below kMinThickness.
constexpr int kDefaultWidth = 150;
constexpr int kDefaultHeight = 30;
constexpr int kMinThickness = 2;
// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

bool IsHorizontal(const TTrackBarGeometry& g)
{
    return g.orientation == TPTrackBarOrientation::toHorizontal;
}

// Saturates a 64-bit result to the int range, so that position plus a large step, or a far pixel,
// cannot wrap around.
int ClampToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A rectangle from its left, top, right and bottom edges, right and bottom
// exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A raised (light, dark) or sunken (dark, light) one-pixel frame: the first
// colour on the left and top, the second on the right and bottom, the two
// meeting at the top-right and bottom-left corners as the lines are drawn.
void Frame3D(QPainter& painter, const QRect& r, const QColor& first, const QColor& second)
{
    // The lines are filled in drawing order, so the second colour's lines cover the first colour's
    // corners.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int l = r.left();
    const int t = r.top();
    const int right = l + r.width();
    const int bottom = t + r.height();
    painter.fillRect(Edges(l, t, l + 1, bottom), first);           // (l, b-1) up to (l, t)
    painter.fillRect(Edges(l, t, right - 1, t + 1), first);        // on to (r-1, t), not included
    painter.fillRect(Edges(right - 1, t, right, bottom), second);  // (r-1, t) down to (r-1, b-1)
    painter.fillRect(Edges(l + 1, bottom - 1, right - 1, bottom), second);  // back to (l, b-1), not included
}

}  // namespace

// The track length is the bar's length minus the padding at both ends, and the range is never less
// than 1. For example, width 150, padding 10 and range 0..10 give 130 / 10 = 13 pixels per unit.
double PixelsPerUnit(const TTrackBarGeometry& g)
{
    const int along = IsHorizontal(g) ? g.width : g.height;
    const std::int64_t range = std::max<std::int64_t>(1, std::int64_t(g.max) - g.min);
    return (double(along) - 2.0 * g.padding) / double(range);
}

// With 13 pixels per unit and padding 10, value 3 maps to trunc(39) + 10 = 49.
int PixelOf(const TTrackBarGeometry& g, int value)
{
    return ClampToInt(Trunc(PixelsPerUnit(g) * (double(value) - g.min)) + g.padding);
}

// Inverts PixelOf. A horizontal bar counts from the left starting at the minimum, and a vertical
// bar counts from the top starting at the maximum. For example, x = 55 gives (55 - 10) / 13 =
// 3.46, which rounds to 3, and on a vertical bar y = 49 gives max - 3. A zero scale (track length
// exactly 2 x padding) would divide by zero, so the minimum is returned instead.
int ValueAt(const TTrackBarGeometry& g, int x, int y)
{
    const double p = PixelsPerUnit(g);
    if (p == 0)
        return g.min;
    std::int64_t value;
    if (IsHorizontal(g))
        value = std::int64_t(g.min) + Round((double(x) - g.padding) / p);
    else
        value = std::int64_t(g.max) - Round((double(y) - g.padding) / p);
    return int(std::clamp<std::int64_t>(value, g.min, std::max(g.min, g.max)));
}

// The track is centred across the bar and spans the padded length. For example, a horizontal bar
// 150 wide and 30 high with thickness 6 gives the rectangle (10,12)-(140,18).
QRect TrackRect(const TTrackBarGeometry& g)
{
    if (IsHorizontal(g)) {
        const int top = (g.height - g.thickness) / 2;
        return Edges(g.padding, top, g.width - g.padding, top + g.thickness);
    }
    const int left = (g.width - g.thickness) / 2;
    return Edges(left, g.padding, left + g.thickness, g.height - g.padding);
}

// On a vertical bar PixelOf counts from the bottom, so subtracting it from the height grows the
// highlight upwards from the bottom, which is the minimum end.
QRect HighlightRect(const TTrackBarGeometry& g)
{
    const QRect track = TrackRect(g);
    if (IsHorizontal(g))
        return Edges(g.padding, track.top(), PixelOf(g, g.position), track.top() + g.thickness);
    return Edges(track.left(), g.height - PixelOf(g, g.position), track.left() + g.thickness, g.height - g.padding);
}

// Equal start and end give a rectangle with no width, and on a vertical bar selEnd sits above
// selStart.
QRect SelectionRect(const TTrackBarGeometry& g)
{
    const QRect track = TrackRect(g);
    if (IsHorizontal(g))
        return Edges(PixelOf(g, g.selStart), track.top(), PixelOf(g, g.selEnd), track.top() + g.thickness);
    return Edges(track.left(), g.height - PixelOf(g, g.selEnd), track.left() + g.thickness,
                 g.height - PixelOf(g, g.selStart));
}

// The thumb is 3 x thickness across the track and half that along it, centred on the position's
// pixel. For example, thickness 6 at pixel 49 gives QRect(45, 6, 9, 18) on a 30-high bar.
QRect ThumbRect(const TTrackBarGeometry& g)
{
    const int t3 = 3 * g.thickness;
    const int w = t3 / 2;
    if (IsHorizontal(g))
        return QRect(PixelOf(g, g.position) - w / 2, (g.height - t3) / 2, w, t3);
    return QRect((g.width - t3) / 2, g.height - PixelOf(g, g.position) - w / 2, t3, w);
}

// The colours are taken from the palette once, here. WA_OpaquePaintEvent fits because paintEvent
// fills every pixel of rect(). With TabFocus the bar gets focus from the keyboard only, unless
// ClickFocus is set.
TPTrackBar::TPTrackBar(QWidget* parent) : QWidget(parent)
{
    const QPalette& colours = palette();
    FShadowColor = colours.color(QPalette::Dark);
    FHighlightColor = colours.color(QPalette::Light);
    FTrackColor = colours.color(QPalette::Base);
    FSelectionColor = colours.color(QPalette::Highlight);
    FPosHighlightColor = colours.color(QPalette::ButtonText);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    resize(kDefaultWidth, kDefaultHeight);
}

TTrackBarGeometry TPTrackBar::Geometry() const
{
    TTrackBarGeometry g;
    g.orientation = FOrientation;
    g.width = width();
    g.height = height();
    g.min = FMin;
    g.max = FMax;
    g.position = FPosition;
    g.thickness = FThickness;
    g.padding = FPadding;
    g.selStart = FSelStart;
    g.selEnd = FSelEnd;
    return g;
}

// A minimum above the maximum is stored as the maximum. The position is raised without emitting
// OnChange. For example, with max 10, SetMin(15) leaves min and position at 10.
void TPTrackBar::SetMin(int value)
{
    if (value == FMin)
        return;
    FMin = std::min(FMax, value);
    FPosition = std::max(FPosition, FMin);
    FSelStart = std::max(FSelStart, FMin);
    FSelEnd = std::max(FSelEnd, FMin);
    update();
}

void TPTrackBar::SetMax(int value)
{
    if (value == FMax)
        return;
    FMax = std::max(FMin, value);
    FPosition = std::min(FPosition, FMax);
    FSelEnd = std::min(FSelEnd, FMax);
    FSelStart = std::min(FSelStart, FMax);
    update();
}

// The old thumb rectangle must be taken before FPosition changes, or the area to repaint would
// miss where the thumb was.
void TPTrackBar::SetPosition(int value)
{
    if (value == FPosition)
        return;
    const QRect before = ThumbRect(Geometry());
    FPosition = std::clamp(value, FMin, FMax);
    const QRect after = ThumbRect(Geometry());
    // The bounding rectangle of both thumbs also spans the stretch of track
    // whose highlight the move changes.
    if (after != before)
        update(before.united(after));
    emit OnChange();
}

// Pulls the selection start down so that start never passes end.
void TPTrackBar::SetSelEnd(int value)
{
    if (value == FSelEnd)
        return;
    FSelEnd = std::clamp(value, FMin, FMax);
    FSelStart = std::min(FSelStart, FSelEnd);
    update();
}

// Pushes the selection end up so that end never falls below start.
void TPTrackBar::SetSelStart(int value)
{
    if (value == FSelStart)
        return;
    FSelStart = std::clamp(value, FMin, FMax);
    FSelEnd = std::max(FSelEnd, FSelStart);
    update();
}

// The value is clamped before it is compared, so asking for 1 when the thickness is already 2 does
// nothing.
void TPTrackBar::SetThickness(int value)
{
    value = std::max(kMinThickness, value);
    if (value == FThickness)
        return;
    FThickness = value;
    update();
}

void TPTrackBar::SetPadding(int value)
{
    value = std::max(0, value);
    if (value == FPadding)
        return;
    FPadding = value;
    update();
}

void TPTrackBar::SetFocusPadding(int value)
{
    value = std::max(0, value);
    if (value == FFocusPadding)
        return;
    FFocusPadding = value;
    update();
}

// A horizontal bar 150 by 30 becomes a vertical one 30 by 150.
void TPTrackBar::SetOrientation(TPTrackBarOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    resize(height(), width());  // move() is untouched: the top-left corner stays
    update();
}

void TPTrackBar::SetSliderVisible(bool value)
{
    if (value == FSliderVisible)
        return;
    FSliderVisible = value;
    update();
}

void TPTrackBar::SetPosHighlight(bool value)
{
    if (value == FPosHighlight)
        return;
    FPosHighlight = value;
    update();
}

namespace {

// Shared by the colour setters: it stores a colour that differs from the current one and repaints
// the widget.
void SetColour(QWidget& widget, QColor& field, const QColor& value)
{
    if (value == field)
        return;
    field = value;
    widget.update();
}

}  // namespace

void TPTrackBar::SetShadowColor(const QColor& value)
{
    SetColour(*this, FShadowColor, value);
}

void TPTrackBar::SetHighlightColor(const QColor& value)
{
    SetColour(*this, FHighlightColor, value);
}

void TPTrackBar::SetTrackColor(const QColor& value)
{
    SetColour(*this, FTrackColor, value);
}

void TPTrackBar::SetSelectionColor(const QColor& value)
{
    SetColour(*this, FSelectionColor, value);
}

void TPTrackBar::SetPosHighlightColor(const QColor& value)
{
    SetColour(*this, FPosHighlightColor, value);
}

// The thumb is painted first and then clipped out, so the track and background cannot paint over
// it. The highlight and selection go over the track fill, and the selection goes over the
// highlight. The track's frame is sunken, drawn shadow first, while the thumb's is raised. Last,
// everything outside the thumb and track gets the button colour.
void TPTrackBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const TTrackBarGeometry g = Geometry();
    const QColor controlColour = palette().color(QPalette::Button);
    QRegion paintable(rect());

    if (FSliderVisible) {
        const QRect thumb = ThumbRect(g);
        painter.fillRect(thumb, controlColour);
        Frame3D(painter, thumb, FHighlightColor, FShadowColor);
        paintable -= thumb;
        painter.setClipRegion(paintable);
    }
    const QRect track = TrackRect(g);
    painter.fillRect(track, isEnabled() ? FTrackColor : controlColour);
    if (FPosHighlight)
        painter.fillRect(HighlightRect(g), FPosHighlightColor);
    painter.fillRect(SelectionRect(g), FSelectionColor);  // an empty selection fills nothing
    Frame3D(painter, track, FShadowColor, FHighlightColor);
    paintable -= track;
    painter.setClipRegion(paintable);
    painter.fillRect(rect(), controlColour);

    // Clipping is turned off so the focus frame can cross the thumb and track. It is inset by
    // FFocusPadding on every side.
    if (hasFocus()) {
        painter.setClipping(false);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(FFocusPadding, FFocusPadding, -FFocusPadding, -FFocusPadding);
        option.backgroundColor = controlColour;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// A second begin while a change is already running, such as a key press during a drag, emits
// nothing.
void TPTrackBar::BeginChange()
{
    if (FChanging)
        return;
    FChanging = true;
    emit OnBeginChange();
}

void TPTrackBar::EndChange()
{
    if (!FChanging)
        return;
    FChanging = false;
    emit OnEndChange();
}

// BeginChange runs first, so OnBeginChange reaches listeners before the OnChange of the jump to
// the clicked value.
void TPTrackBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        BeginChange();
        if (ClickFocus)
            setFocus(Qt::MouseFocusReason);
        FDragging = true;
        const QPoint at = event->position().toPoint();
        SetPosition(ValueAt(Geometry(), at.x(), at.y()));
    }
    QWidget::mousePressEvent(event);
}

// Only a drag started by a left press moves the position.
void TPTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragging) {
        const QPoint at = event->position().toPoint();
        SetPosition(ValueAt(Geometry(), at.x(), at.y()));
    }
    QWidget::mouseMoveEvent(event);
}

// Releasing any button ends the drag and the change.
void TPTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    FDragging = false;
    EndChange();
    QWidget::mouseReleaseEvent(event);
}

// Steps are summed in 64 bits and saturated, and SetPosition then clamps the result to the range.
// For example, at position 5 with PageSize 2, Page Up gives 3 on a horizontal bar and 7 on a
// vertical one.
bool TPTrackBar::KeyTarget(int key, int& target) const
{
    const bool horizontal = FOrientation == TPTrackBarOrientation::toHorizontal;
    // Up, Page Up and Home go towards the top, which is the maximum of a
    // vertical bar and the minimum of a horizontal one.
    const int towardsTop = horizontal ? -1 : 1;
    const auto moved = [this](std::int64_t step) { return ClampToInt(std::int64_t(FPosition) + step); };
    switch (key) {
    case Qt::Key_Left:
        target = moved(-std::int64_t(LineSize));
        return true;
    case Qt::Key_Right:
        target = moved(LineSize);
        return true;
    case Qt::Key_Up:
        target = moved(std::int64_t(towardsTop) * LineSize);
        return true;
    case Qt::Key_Down:
        target = moved(-std::int64_t(towardsTop) * LineSize);
        return true;
    case Qt::Key_PageUp:
        target = moved(std::int64_t(towardsTop) * PageSize);
        return true;
    case Qt::Key_PageDown:
        target = moved(-std::int64_t(towardsTop) * PageSize);
        return true;
    case Qt::Key_Home:
        target = horizontal ? FMin : FMax;
        return true;
    case Qt::Key_End:
        target = horizontal ? FMax : FMin;
        return true;
    default:
        return false;
    }
}

// Keys the bar does not handle, such as Tab, go to QWidget so focus navigation still works.
void TPTrackBar::keyPressEvent(QKeyEvent* event)
{
    int target = 0;
    if (!KeyTarget(event->key(), target)) {
        QWidget::keyPressEvent(event);
        return;
    }
    BeginChange();
    SetPosition(target);
    event->accept();
}

// Auto-repeat releases are skipped, so holding a key down stays inside one begin/end pair.
void TPTrackBar::keyReleaseEvent(QKeyEvent* event)
{
    int target = 0;
    if (!KeyTarget(event->key(), target)) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        EndChange();
    event->accept();
}

// Each 120 units of vertical delta moves the position by one LineSize. A positive delta moves a
// vertical bar up towards its maximum and a horizontal bar towards its minimum. For example, +300
// on a vertical bar gives two steps and keeps +60, and a later +60 completes a third step. The
// wheel emits OnChange for each step but never begins or ends a change.
void TPTrackBar::wheelEvent(QWheelEvent* event)
{
    std::int64_t accumulated = std::int64_t(FWheelAccumulator) + event->angleDelta().y();
    const bool negative = accumulated < 0;
    const bool horizontal = FOrientation == TPTrackBarOrientation::toHorizontal;
    while (std::llabs(accumulated) >= kWheelNotch) {
        // The remainder keeps its sign, so a turn continued in the same
        // direction adds to it instead of cancelling it.
        accumulated += negative ? kWheelNotch : -kWheelNotch;
        const int step = (negative == horizontal) ? LineSize : -LineSize;
        SetPosition(ClampToInt(std::int64_t(FPosition) + step));
    }
    FWheelAccumulator = int(accumulated);
    event->accept();
}

// The track's fill depends on isEnabled(), so enabling or disabling the widget needs a repaint.
void TPTrackBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// Gaining or losing focus repaints so the focus frame is drawn or removed.
void TPTrackBar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TPTrackBar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
