/*
 * Draws the main window's three pictures with QPainter into new pixmaps at run time, so each can
 * be made at any size. The main window draws the magnifier and the truck once while building its
 * widgets, and draws the work area's ground again at every resize of the work area. Every picture
 * is antialiased. The magnifier and the truck start from a transparent fill, while the ground's
 * gradient covers the whole pixmap and needs no fill.
 */
#include "app/shell/MainPictures.h"

#include "platform/widgets/PaintInBands.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kNavy(0, 0, 128);
// Spacing in pixels of the ground's grid lines; it does not scale with the picture.
constexpr int kGridStep = 48;
// The truck is drawn on a 400 by 200 plan and scaled to the width asked for.
constexpr qreal kPlanWidth = 400;
constexpr qreal kPlanHeight = 200;

}  // namespace

QPixmap SearchPicture(int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the side: for side 24 the lens is 12 px across at (2.88,
    // 2.88) with a pen 2.88 wide, and the handle runs from 13.92 to 20.64 with a 4.32 pen, so the
    // round caps stay inside the picture.
    const qreal s = side;
    p.setPen(QPen(kNavy, s * 0.12, Qt::SolidLine, Qt::RoundCap));
    // A pale blue lens, alpha 160 of 255, so what lies under the label shows through.
    p.setBrush(QColor(200, 220, 255, 160));
    p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.5, s * 0.5));
    p.setPen(QPen(kNavy, s * 0.18, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
    return picture;
}

QPixmap WorkAreaPicture(QSize size)
{
    // A 0 by 0 size, such as a work area not yet laid out, is raised to 1 by 1 so the painter has
    // a pixmap to paint on.
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from the top edge to the bottom edge.
    QLinearGradient ground(0, 0, 0, picture.height());
    ground.setColorAt(0, QColor(236, 242, 248));
    ground.setColorAt(1, QColor(214, 226, 238));
    // The ground and its grid of half-transparent lines in bands: drawn at
    // once they took most of the picture's time, drawn again at every
    // resize of the work area.
    PaintInBands(p, picture.rect(), [&](QPainter& band) {
        band.fillRect(picture.rect(), ground);
        band.setPen(QPen(QColor(180, 198, 216, 120), 1));
        // Lines start at 0 and step by 48: a 200 wide picture gets vertical lines at x = 0, 48,
        // 96, 144 and 192.
        for (int x = 0; x <= picture.width(); x += kGridStep)
            band.drawLine(x, 0, x, picture.height());
        for (int y = 0; y <= picture.height(); y += kGridStep)
            band.drawLine(0, y, picture.width(), y);
    });

    // Two roads crossing the map.
    const qreal w = picture.width();
    const qreal h = picture.height();
    // Each road is drawn twice: first a wide white stroke, then a thin dashed line over the same
    // path.
    p.setPen(QPen(QColor(255, 255, 255, 200), 7, Qt::SolidLine, Qt::RoundCap));
    QPainterPath road;
    // The roads' points are fractions of w and h, so the roads stretch with the work area and
    // always run from one edge to another.
    road.moveTo(0, h * 0.78);
    road.cubicTo(w * 0.3, h * 0.62, w * 0.55, h * 0.95, w, h * 0.7);
    p.drawPath(road);
    QPainterPath second;
    second.moveTo(w * 0.2, 0);
    second.cubicTo(w * 0.3, h * 0.3, w * 0.15, h * 0.55, w * 0.35, h);
    p.drawPath(second);
    p.setPen(QPen(QColor(170, 190, 210, 160), 1.5, Qt::DashLine));
    p.drawPath(road);
    p.drawPath(second);
    return picture;
}

QPixmap TruckPicture(int width)
{
    // The pixmap keeps the plan's 2:1 proportion: width 260 gives scale 0.65 and a height of 130
    // pixels. The height is truncated to a whole pixel.
    const qreal scale = width / kPlanWidth;
    QPixmap picture(width, static_cast<int>(kPlanHeight * scale));
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on every coordinate is in plan units; the painter scales them once.
    p.scale(scale, scale);

    // Shadow under the wheels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 80, 100, 50));
    p.drawEllipse(QRectF(20, 172, 360, 18));

    // The insulated box.
    QLinearGradient box(0, 30, 0, 150);
    box.setColorAt(0, QColor(250, 252, 255));
    box.setColorAt(1, QColor(210, 222, 235));
    p.setPen(QPen(QColor(70, 90, 115), 3));
    p.setBrush(box);
    p.drawRoundedRect(QRectF(20, 30, 250, 120), 6, 6);
    p.setPen(QPen(QColor(120, 145, 170), 2));
    // Ribs at x = 70, 120, 170 and 220 inside the box, which spans x 20 to 270.
    for (int x = 70; x < 270; x += 50)
        p.drawLine(QPointF(x, 36), QPointF(x, 144));

    // The cooling unit and a snow crystal on the box.
    p.setPen(QPen(QColor(70, 90, 115), 2));
    p.setBrush(QColor(150, 170, 190));
    p.drawRoundedRect(QRectF(240, 14, 34, 18), 3, 3);
    p.setPen(QPen(QColor(40, 120, 200), 4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(145, 90);
    // Three lines rotated by 0, 60 and 120 degrees about the box's centre (145, 90) give six arms.
    // Save and restore undo each rotation, so the next one starts from the unrotated painter.
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(c);
        p.rotate(60.0 * i);
        p.drawLine(QPointF(-26, 0), QPointF(26, 0));
        // Each tip gets a V of two short strokes, 8 units long, bent away from the arm.
        p.drawLine(QPointF(16, 0), QPointF(24, -8));
        p.drawLine(QPointF(16, 0), QPointF(24, 8));
        p.drawLine(QPointF(-16, 0), QPointF(-24, -8));
        p.drawLine(QPointF(-16, 0), QPointF(-24, 8));
        p.restore();
    }

    // The cab.
    QPainterPath cab;
    // The slanted edge from (335, 58) to (372, 105) forms the sloped front of the cab; the cab
    // starts at x 278, just right of the box.
    cab.moveTo(278, 150);
    cab.lineTo(278, 58);
    cab.lineTo(335, 58);
    cab.lineTo(372, 105);
    cab.lineTo(380, 112);
    cab.lineTo(380, 150);
    cab.closeSubpath();
    QLinearGradient paint(0, 58, 0, 150);
    paint.setColorAt(0, QColor(40, 110, 190));
    paint.setColorAt(1, QColor(20, 70, 140));
    p.setPen(QPen(QColor(15, 45, 90), 3));
    p.setBrush(paint);
    p.drawPath(cab);
    QPainterPath window;
    window.moveTo(292, 70);
    window.lineTo(330, 70);
    window.lineTo(360, 104);
    window.lineTo(292, 104);
    window.closeSubpath();
    p.setPen(QPen(QColor(15, 45, 90), 2));
    p.setBrush(QColor(190, 225, 250));
    p.drawPath(window);
    // The chassis: a dark bar under the box and the cab, drawn with the window's 2 unit pen.
    p.setBrush(QColor(20, 30, 40));
    p.drawRect(QRectF(20, 146, 360, 8));

    // Wheels.
    for (const qreal x : {75.0, 125.0, 335.0}) {
        p.setPen(QPen(QColor(20, 20, 25), 3));
        p.setBrush(QColor(45, 45, 50));
        p.drawEllipse(QPointF(x, 160), 22, 22);
        p.setBrush(QColor(190, 195, 200));
        p.drawEllipse(QPointF(x, 160), 9, 9);
    }
    return picture;
}
