/*
 * Paints the lamp as a bordered disc in its current colour with a translucent white highlight,
 * both sized from the widget's shorter side. Every setter asks for a repaint.
 */
#include "platform/widgets/RoundLed.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kDefaultLedSide = 14;
// The highlight: centre and radius as fractions of the side; it stays clear of the centre.
constexpr double kHighlightCenter = 0.34;
constexpr double kHighlightRadius = 0.13;
constexpr int kHighlightAlpha = 110;

}  // namespace

RoundLed::RoundLed(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultLedSide, kDefaultLedSide);
}

void RoundLed::setActive(bool active)
{
    // Setting the state it already has causes no repaint.
    if (active == active_)
        return;
    active_ = active;
    update();
}

void RoundLed::setColors(const QColor& active, const QColor& inactive)
{
    activeColor_ = active;
    inactiveColor_ = inactive;
    update();
}

void RoundLed::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

QSize RoundLed::sizeHint() const
{
    return {kDefaultLedSide, kDefaultLedSide};
}

void RoundLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size, so a widget that is not square shows a circle at its upper
    // left.
    const double side = std::min(width(), height());
    // The half-pixel inset puts the 1-pixel border on pixel centres, so the whole stroke stays
    // inside the widget.
    const QRectF disc(0.5, 0.5, side - 1, side - 1);
    p.setPen(QPen(borderColor_, 1));
    p.setBrush(currentColor());
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, kHighlightAlpha));
    // At the default side of 14, the highlight is centred at (4.76, 4.76) with a radius of 1.82.
    const QPointF at(side * kHighlightCenter, side * kHighlightCenter);
    p.drawEllipse(at, side * kHighlightRadius, side * kHighlightRadius);
}
