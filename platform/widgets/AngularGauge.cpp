/*
 * Computes the geometry of a gauge scale in free functions and paints it in the AngularGauge
 * widget. Fraction places a value between min and max, GaugeAngle turns that place into degrees
 * along the arc, and GaugeTicks and the painting code build on it, so ticks, ranges and needle
 * share one mapping. Every setter except setValue drops the cached dial image through dialChanged.
 * paintEvent redraws the dial only when it is missing or its pixel ratio differs from the
 * device's, then draws the needle and hub over it.
 */
#include "platform/widgets/AngularGauge.h"

#include "platform/Numbers.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kDefaultSide = 150;
// Radii as fractions of the dial's outer radius.
constexpr double kTickOuter = 0.93;
constexpr double kMajorInner = 0.78;
constexpr double kMinorInner = 0.86;
constexpr double kRangeRadius = 0.82;
constexpr double kRangeWidth = 0.08;
constexpr double kLabelRadius = 0.63;
constexpr double kLabelSize = 0.14;  // pixel size of the label font
constexpr double kCaptionOffset = 0.36;  // above the hub
constexpr double kCaptionSize = 0.13;
constexpr double kNeedleLength = 0.80;
constexpr double kNeedleTail = 0.12;
constexpr double kNeedleBase = 0.035;  // half width at the hub
constexpr double kHubRadius = 0.07;

double Fraction(const TGaugeScale& scale, double value)
{
    const double span = scale.max - scale.min;
    if (std::isnan(value) || !(span > 0))
        return 0;
    return std::clamp((value - scale.min) / span, 0.0, 1.0);
}

}  // namespace

std::vector<TGaugeTick> GaugeTicks(const TGaugeScale& scale)
{
    std::vector<TGaugeTick> ticks;
    if (scale.majorTicks <= 0)
        return ticks;
    // A single major tick cannot be spread over the range, so it sits alone at the minimum.
    if (scale.majorTicks == 1) {
        ticks.push_back({scale.min, scale.startAngle, true});
        return ticks;
    }
    const int minor = std::max(0, scale.minorTicks);
    // Counts the steps between all ticks: 3 major ticks with 1 minor tick between each pair give
    // (3 - 1) * 2 = 4 steps and 5 ticks, of which i = 0, 2 and 4 are major.
    const int steps = (scale.majorTicks - 1) * (minor + 1);
    const double span = scale.max - scale.min;
    ticks.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // The last tick is exactly the maximum, not a sum of rounded steps.
        const double value = i == steps ? scale.max : scale.min + span * i / steps;
        ticks.push_back({value, GaugeAngle(scale, value), i % (minor + 1) == 0});
    }
    return ticks;
}

double GaugeAngle(const TGaugeScale& scale, double value)
{
    // With the default scale, value 50 gives 225 + (-270) * 0.5 = 90 degrees, which is twelve
    // o'clock.
    return scale.startAngle + scale.sweep * Fraction(scale, value);
}

QPointF GaugeNeedlePoint(QPointF center, double radius, double angle)
{
    const double a = angle * std::numbers::pi / 180;
    // Subtracting the sine turns upward-positive y into the widget's downward y, so 90 degrees
    // points up.
    return {center.x() + radius * std::cos(a), center.y() - radius * std::sin(a)};
}

QString GaugeTickLabel(double value)
{
    return IntToStr(Round(value));
}

AngularGauge::AngularGauge(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultSide, kDefaultSide);
}

void AngularGauge::setMin(double min)
{
    scale_.min = min;
    dialChanged();
}

void AngularGauge::setMax(double max)
{
    scale_.max = max;
    dialChanged();
}

void AngularGauge::setRange(double min, double max)
{
    scale_.min = min;
    scale_.max = max;
    dialChanged();
}

void AngularGauge::setValue(double value)
{
    // Only the needle moves, so the cached dial is kept and just a repaint is requested.
    if (value == value_)
        return;
    value_ = value;
    update();
}

void AngularGauge::setMajorTicks(int count)
{
    scale_.majorTicks = count;
    dialChanged();
}

void AngularGauge::setMinorTicks(int count)
{
    scale_.minorTicks = count;
    dialChanged();
}

void AngularGauge::setArc(double startAngle, double sweep)
{
    scale_.startAngle = startAngle;
    scale_.sweep = sweep;
    dialChanged();
}

void AngularGauge::setCaption(const QString& caption)
{
    caption_ = caption;
    dialChanged();
}

void AngularGauge::setLabelsVisible(bool visible)
{
    labelsVisible_ = visible;
    dialChanged();
}

void AngularGauge::setRanges(const std::vector<TGaugeRange>& ranges)
{
    ranges_ = ranges;
    dialChanged();
}

void AngularGauge::setRangesVisible(bool visible)
{
    rangesVisible_ = visible;
    dialChanged();
}

void AngularGauge::setFaceColor(const QColor& color)
{
    faceColor_ = color;
    dialChanged();
}

void AngularGauge::setTickColor(const QColor& color)
{
    tickColor_ = color;
    dialChanged();
}

void AngularGauge::setNeedleColor(const QColor& color)
{
    needleColor_ = color;
    dialChanged();
}

QPointF AngularGauge::center() const
{
    return {width() / 2.0, height() / 2.0};
}

double AngularGauge::radius() const
{
    // One pixel short of half the smaller side, so the 1-pixel face outline stays inside the
    // widget; the result is never below 1.
    return std::max(1.0, std::min(width(), height()) / 2.0 - 1);
}

QSize AngularGauge::sizeHint() const
{
    return {kDefaultSide, kDefaultSide};
}

void AngularGauge::dialChanged()
{
    // A null image makes the next paintEvent draw the dial again.
    dial_ = QImage();
    update();
}

void AngularGauge::resizeEvent(QResizeEvent*)
{
    // The dial image has the widget's size, so any resize invalidates it.
    dialChanged();
}

QImage AngularGauge::drawDial(qreal pixelRatio) const
{
    // The image is sized in device pixels and tagged with the ratio, so it is drawn at logical
    // size without scaling blur.
    QImage image(size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = center();
    const double r = radius();

    p.setPen(QPen(tickColor_.darker(250), 1));
    p.setBrush(faceColor_);
    p.drawEllipse(c, r, r);

    if (rangesVisible_) {
        const double rr = r * kRangeRadius;
        const QRectF arcRect(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr);
        p.setBrush(Qt::NoBrush);
        for (const TGaugeRange& range : ranges_) {
            const double a0 = GaugeAngle(scale_, range.from);
            const double a1 = GaugeAngle(scale_, range.to);
            p.setPen(QPen(range.color, r * kRangeWidth, Qt::SolidLine, Qt::FlatCap));
            // The span a1 - a0 is signed, so a range turns in the scale's own direction; a range
            // reversed relative to the scale draws the same band the other way.
            p.drawArc(arcRect, RoundToInt(a0 * 16), RoundToInt((a1 - a0) * 16));  // in 1/16 degree
        }
    }

    QFont labelFont = font();
    labelFont.setPixelSize(std::max(6, static_cast<int>(r * kLabelSize)));
    p.setFont(labelFont);
    const QFontMetricsF labelMetrics(labelFont);
    for (const TGaugeTick& tick : GaugeTicks(scale_)) {
        p.setPen(QPen(tickColor_, tick.major ? 2 : 1, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(GaugeNeedlePoint(c, r * (tick.major ? kMajorInner : kMinorInner), tick.angle),
                   GaugeNeedlePoint(c, r * kTickOuter, tick.angle));
        if (tick.major && labelsVisible_) {
            const QString text = GaugeTickLabel(tick.value);
            const QPointF at = GaugeNeedlePoint(c, r * kLabelRadius, tick.angle);
            const double w = labelMetrics.horizontalAdvance(text);
            const double h = labelMetrics.height();
            // Centres the label on its point at kLabelRadius, with a pixel of slack on each side
            // so the text is not clipped.
            p.drawText(QRectF(at.x() - w / 2 - 1, at.y() - h / 2, w + 2, h), Qt::AlignCenter, text);
        }
    }

    if (!caption_.isEmpty()) {
        QFont captionFont = font();
        captionFont.setPixelSize(std::max(6, static_cast<int>(r * kCaptionSize)));
        p.setFont(captionFont);
        p.setPen(tickColor_);
        const double h = QFontMetricsF(captionFont).height();
        p.drawText(QRectF(c.x() - r, c.y() - r * kCaptionOffset - h / 2, 2 * r, h), Qt::AlignCenter, caption_);
    }
    return image;
}

void AngularGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    // Redrawn after a change, or when the widget lands on a screen with another pixel ratio.
    if (dial_.isNull() || dial_.devicePixelRatio() != ratio)
        dial_ = drawDial(ratio);
    p.drawImage(QPoint(0, 0), dial_);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = center();
    const double r = radius();

    const double angle = GaugeAngle(scale_, value_);
    const double half = std::max(1.5, r * kNeedleBase);
    QPolygonF needle;
    // The needle is a kite: the tip at kNeedleLength, two side points half a base width out at
    // right angles, and the tail opposite the tip.
    needle << GaugeNeedlePoint(c, r * kNeedleLength, angle) << GaugeNeedlePoint(c, half, angle + 90)
           << GaugeNeedlePoint(c, r * kNeedleTail, angle + 180) << GaugeNeedlePoint(c, half, angle - 90);
    p.setPen(Qt::NoPen);
    p.setBrush(needleColor_);
    p.drawPolygon(needle);
    p.setBrush(needleColor_.darker(160));
    // The hub is drawn last so it covers the needle's base.
    p.drawEllipse(c, std::max(2.0, r * kHubRadius), std::max(2.0, r * kHubRadius));
}
