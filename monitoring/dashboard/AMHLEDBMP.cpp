/*
 * Draws and shows a two-state warning light. DrawLedBitmap paints a lamp disc over its state's key
 * colour, and LedTransparentCopy masks that colour out. TAMHLEDBMP stores each assigned picture
 * together with a masked copy, made once in its setter, so painting only picks the copy for the
 * current state.
 */
#include "monitoring/dashboard/AMHLEDBMP.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr QSize kDefaultSize(16, 16);
const QColor kDarkLamp(0x40, 0x40, 0x40);
const QColor kRim(0x20, 0x20, 0x20);
// The highlight of a lit lamp: centre and radius as fractions of its side.
constexpr double kHighlightCenter = 0.36;
constexpr double kHighlightRadius = 0.14;

}  // namespace

QPixmap LedTransparentCopy(const QPixmap& picture, const QColor& key)
{
    if (picture.isNull())
        return {};
    QPixmap copy = picture;
    // Only pixels exactly of the key colour become transparent, so the background fill from
    // DrawLedBitmap disappears around the disc.
    copy.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
    return copy;
}

QPixmap DrawLedBitmap(QSize size, const QColor& lamp, bool on)
{
    QPixmap picture(size);
    picture.fill(on ? kLedOnKeyColor : kLedOffKeyColor);
    QPainter p(&picture);
    const QRect disc = QRect(QPoint(0, 0), size).adjusted(1, 1, -2, -2);
    p.setPen(kRim);
    p.setBrush(on ? lamp : kDarkLamp);
    p.drawEllipse(disc);
    if (on) {
        const int side = std::min(size.width(), size.height());
        // For a 16 x 16 picture the highlight is centred at (5, 5) with radius 2, because 16 *
        // 0.14 = 2.24 truncates; the max keeps the radius at least one pixel.
        const QPoint at(static_cast<int>(side * kHighlightCenter), static_cast<int>(side * kHighlightCenter));
        const int r = std::max(1, static_cast<int>(side * kHighlightRadius));
        p.setPen(Qt::NoPen);
        p.setBrush(lamp.lighter(160));
        p.drawEllipse(at, r, r);
    }
    return picture;
}

TAMHLEDBMP::TAMHLEDBMP(QWidget* parent) : QWidget(parent)
{
    resize(kDefaultSize);
}

void TAMHLEDBMP::SetLEDActive(bool active)
{
    // Setting the state it already has skips the repaint.
    if (active == fLEDActive)
        return;
    fLEDActive = active;
    update();
}

void TAMHLEDBMP::SetLEDBMPOn(const QPixmap& picture)
{
    fLEDBMPOn = picture;
    shownOn_ = LedTransparentCopy(picture, kLedOnKeyColor);
    update();
}

void TAMHLEDBMP::SetLEDBMPOff(const QPixmap& picture)
{
    fLEDBMPOff = picture;
    shownOff_ = LedTransparentCopy(picture, kLedOffKeyColor);
    update();
}

void TAMHLEDBMP::paintEvent(QPaintEvent*)
{
    const QPixmap& shown = fLEDActive ? shownOn_ : shownOff_;
    if (shown.isNull())
        return;
    // Both pictures take the size of the "on" one; without it, their own.
    const QSize size = shownOn_.isNull() ? shown.size() : shownOn_.size();
    QPainter p(this);
    p.drawPixmap(QRect(QPoint(0, 0), size), shown);
}

void TAMHLEDBMP::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged out of the widget before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}
