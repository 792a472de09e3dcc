#include "platform/widgets/ValueBar.h"

#include "platform/Numbers.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr QSize kDefaultBarSize(10, 115);
constexpr int kBorder = 1;
const QColor kGreenYellow(173, 255, 47);
const QColor kLimeGreen(50, 205, 50);
constexpr QRgb kFuelBackground = 0xEE0A360A;  // alpha, red, green, blue
// The glass shine: strong along the leading edge of the track, fading out by the middle.
constexpr int kShineAlpha = 120;
constexpr int kBackShineAlpha = 40;

// Pixels of the track's length that are filled.
int FillLength(int length, double min, double max, double value)
{
    const double span = max - min;
    if (length <= 0 || !(span > 0) || std::isnan(value))
        return 0;
    const double fraction = std::clamp((value - min) / span, 0.0, 1.0);
    return std::clamp(RoundToInt(fraction * length), 0, length);
}

// The part of the track within `from` to `to` pixels of its minimum end.
QRect TrackPart(const QRect& track, Qt::Orientation orientation, int from, int to)
{
    if (to <= from)
        return {};
    if (orientation == Qt::Vertical)
        return {track.left(), track.bottom() + 1 - to, track.width(), to - from};
    return {track.left() + from, track.top(), to - from, track.height()};
}

// A gradient across the bar: from its left edge to its right on a vertical
// bar, from its top to its bottom on a horizontal one.
QLinearGradient Across(const QRect& r, Qt::Orientation orientation)
{
    return orientation == Qt::Vertical ? QLinearGradient(r.left(), 0, r.right() + 1, 0)
                                       : QLinearGradient(0, r.top(), 0, r.bottom() + 1);
}

}  // namespace

QRect ValueBarTrack(QSize size)
{
    return QRect(QPoint(0, 0), size).adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

QRect ValueBarFillRect(QSize size, Qt::Orientation orientation, double min, double max, double value)
{
    const QRect track = ValueBarTrack(size);
    if (track.isEmpty())
        return {};
    const int length = orientation == Qt::Vertical ? track.height() : track.width();
    return TrackPart(track, orientation, 0, FillLength(length, min, max, value));
}

QRect ValueBarRepaintRect(QSize size, Qt::Orientation orientation, double min, double max, double from, double to)
{
    const QRect track = ValueBarTrack(size);
    if (track.isEmpty())
        return {};
    const int length = orientation == Qt::Vertical ? track.height() : track.width();
    const int a = FillLength(length, min, max, from);
    const int b = FillLength(length, min, max, to);
    return TrackPart(track, orientation, std::min(a, b), std::max(a, b));
}

ValueBar::ValueBar(QWidget* parent)
    : QWidget(parent), border_(kGreenYellow), fill_(kLimeGreen), background_(QColor::fromRgba(kFuelBackground))
{
    resize(kDefaultBarSize);
}

void ValueBar::setOrientation(Qt::Orientation orientation)
{
    orientation_ = orientation;
    lookChanged();
}

void ValueBar::setStyle(TValueBarStyle style)
{
    style_ = style;
    lookChanged();
}

void ValueBar::setMin(double min)
{
    setRange(min, max_);
}

void ValueBar::setMax(double max)
{
    setRange(min_, max);
}

void ValueBar::setRange(double min, double max)
{
    min_ = min;
    max_ = max;
    clampValue();
    update();
}

void ValueBar::setValue(double value)
{
    const double old = value_;
    value_ = value;
    clampValue();
    if (value_ == old)
        return;
    const QRect strip = ValueBarRepaintRect(size(), orientation_, min_, max_, old, value_);
    if (!strip.isEmpty())
        update(strip);
}

void ValueBar::setColors(const QColor& border, const QColor& fill, const QColor& background)
{
    border_ = border;
    fill_ = fill;
    background_ = background;
    lookChanged();
}

void ValueBar::setFillColor(const QColor& fill)
{
    fill_ = fill;
    lookChanged();
}

QRect ValueBar::fillRect() const
{
    return ValueBarFillRect(size(), orientation_, min_, max_, value_);
}

QSize ValueBar::sizeHint() const
{
    return kDefaultBarSize;
}

void ValueBar::clampValue()
{
    if (std::isnan(value_) || value_ < min_)
        value_ = min_;
    if (value_ > max_)
        value_ = max_ < min_ ? min_ : max_;
}

QImage ValueBar::look(bool full, qreal pixelRatio) const
{
    QImage image(size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRect outer = rect();
    const QRect track = ValueBarTrack(size());
    const QRect filled = full ? track : QRect();
    if (style_ == TValueBarStyle::Glass) {
        p.fillRect(track, background_);
        p.fillRect(filled, fill_);
        QLinearGradient shine = Across(track, orientation_);
        shine.setColorAt(0, QColor(255, 255, 255, kShineAlpha));
        shine.setColorAt(0.5, QColor(255, 255, 255, 0));
        shine.setColorAt(0.85, QColor(255, 255, 255, 0));
        shine.setColorAt(1, QColor(255, 255, 255, kBackShineAlpha));
        p.fillRect(track, shine);
        p.setPen(border_);
        p.setBrush(Qt::NoBrush);
        p.drawRect(outer.adjusted(0, 0, -1, -1));
        return image;
    }
    QLinearGradient steel = Across(track, orientation_);
    steel.setColorAt(0, background_.lighter(170));
    steel.setColorAt(0.45, background_);
    steel.setColorAt(1, background_.darker(170));
    p.fillRect(track, steel);
    QLinearGradient metal = Across(track, orientation_);
    metal.setColorAt(0, fill_.lighter(150));
    metal.setColorAt(0.4, fill_);
    metal.setColorAt(1, fill_.darker(160));
    p.fillRect(filled, metal);
    // A raised rim: light on the upper and left edges, dark on the others.
    p.setPen(border_.lighter(140));
    p.drawLine(outer.topLeft(), outer.topRight());
    p.drawLine(outer.topLeft(), outer.bottomLeft());
    p.setPen(border_.darker(200));
    p.drawLine(outer.bottomLeft(), outer.bottomRight());
    p.drawLine(outer.topRight(), outer.bottomRight());
    return image;
}

void ValueBar::lookChanged()
{
    emptyLook_ = QImage();
    fullLook_ = QImage();
    update();
}

void ValueBar::resizeEvent(QResizeEvent*)
{
    lookChanged();
}

void ValueBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    if (emptyLook_.isNull() || emptyLook_.devicePixelRatio() != ratio) {
        emptyLook_ = look(false, ratio);
        fullLook_ = look(true, ratio);
    }
    // Each pixel comes from the empty or the full look, whatever area is
    // repainted, so a strip repainted alone matches a whole paint.
    // Plain rectangles, not a clip region: a clipped copy goes through the
    // raster engine's span path, which hands tall areas to its thread pool.
    const QRect filled = fillRect();
    const auto copy = [&](const QImage& from, const QRect& r) {
        p.drawImage(r.topLeft(), from, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    };
    for (const QRect& r : QRegion(rect()).subtracted(filled))
        copy(emptyLook_, r);
    if (!filled.isEmpty())
        copy(fullLook_, filled);
}
