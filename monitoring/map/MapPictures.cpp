/*
 * Paints the map view's toolbar pictures and the two tile placeholders with QPainter instead of
 * loading image files. MapToolPicture starts from a transparent 24-pixel square and dispatches on
 * the resource number to a small drawing routine. Each routine assumes a fresh painter on that
 * square and may translate or rotate it freely. TileSign frames an opaque 256-pixel square and
 * lets a lambda draw the sign.
 */
#include "monitoring/map/MapPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

const QColor kInk(0x20, 0x30, 0x60);      // navy outlines
const QColor kGlass(0xC8, 0xE0, 0xF8);    // a magnifier's glass
const QColor kGreen(0x20, 0x90, 0x30);    // "more"
const QColor kRed(0xC0, 0x20, 0x20);      // "less", the clean-up
const QColor kYellow(0xF0, 0xC8, 0x30);   // the ruler, the pencil

// The picture is filled with transparent pixels so that everything a routine leaves unpainted
// shows the toolbar behind it.
QImage Blank(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A magnifier whose glass holds `mark`: 0 nothing, 1 plus, -1 minus.
void Magnifier(QPainter& p, int mark)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(kGlass);
    p.drawEllipse(QRectF(3, 3, 13, 13));
    // The handle runs from the glass's lower right edge outwards, and its round cap softens the
    // end.
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    if (mark != 0) {
        p.setPen(QPen(mark > 0 ? kGreen : kRed, 2));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // A mark of -1 draws only the horizontal bar; +1 adds the vertical bar to make a plus.
        if (mark > 0)
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    }
}

// A stack of map sheets with an arrow up (more detail) or down.
void Sheets(QPainter& p, bool up)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xF4, 0xF0, 0xE0));
    // The half-pixel offsets with a 1-pixel pen put the edges on pixel centres, so the outlines
    // stay sharp.
    p.drawRect(QRectF(2.5, 8.5, 13, 13));
    p.drawRect(QRectF(5.5, 5.5, 13, 13));
    QPainterPath arrow;
    if (up) {
        arrow.moveTo(19, 2);
        arrow.lineTo(23, 8);
        arrow.lineTo(15, 8);
    } else {
        arrow.moveTo(19, 10);
        arrow.lineTo(23, 4);
        arrow.lineTo(15, 4);
    }
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(up ? kGreen : kRed);
    p.drawPath(arrow);
}

void Gear(QPainter& p)
{
    // Drawing happens around the picture's centre. Eight 45° turns add up to a full turn, so the
    // rotation ends where it began before the body is drawn.
    p.translate(12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2, -11, 4, 6));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 7.5, 7.5);
    p.setBrush(kGlass);
    p.drawEllipse(QPointF(0, 0), 3, 3);
}

void Ruler(QPainter& p)
{
    p.translate(12, 12);
    p.rotate(-45);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kYellow);
    p.drawRect(QRectF(-11, -4, 22, 8));
    // The ticks lie at x = -8, -4, 0, 4 and 8. Those with x % 8 == 0 (-8, 0 and 8) reach y = 1,
    // and the others stop at -1.
    for (int x = -8; x <= 8; x += 4)
        p.drawLine(QPointF(x, -4), QPointF(x, x % 8 == 0 ? 1 : -1));
}

void Pencil(QPainter& p)
{
    p.translate(12, 12);
    p.rotate(45);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kYellow);
    // The body ends at y = 5, where the tip triangle starts and runs to its point at y = 11. The
    // 45° turn makes the pencil point down to the left.
    p.drawRect(QRectF(-3, -10, 6, 15));
    QPainterPath tip;
    tip.moveTo(-3, 5);
    tip.lineTo(3, 5);
    tip.lineTo(0, 11);
    tip.closeSubpath();
    p.setBrush(QColor(0xF0, 0xD8, 0xB0));
    p.drawPath(tip);
}

void Trash(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xD8, 0xD8, 0xD8));
    p.drawRect(QRectF(6.5, 7.5, 11, 14));
    p.drawRect(QRectF(4.5, 4.5, 15, 3));
    p.drawRect(QRectF(9.5, 2.5, 5, 2));
    p.setPen(QPen(kRed, 1));
    // The three red lines on the bin's body are spaced 2.5 pixels apart.
    for (double x : {9.5, 12.0, 14.5})
        p.drawLine(QPointF(x, 10), QPointF(x, 19));
}

// A tile-sized square with a grey ground, a frame and a sign in the middle.
QImage TileSign(const QColor& ground, const std::function<void(QPainter&)>& sign)
{
    // The picture is tile-sized and filled with an opaque ground, so no map underneath shows
    // through.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
    // The half-pixel offset puts the 1-pixel frame exactly on the outermost pixel ring.
    p.drawRect(QRectF(0.5, 0.5, 255, 255));
    sign(p);
    return image;
}

}  // namespace

QImage MapToolPicture(int resource)
{
    QImage image = Blank(kToolPictureSide);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        switch (resource) {
        case 1000:
            Gear(p);
            break;
        case 1001:
            Magnifier(p, 0);
            break;
        case 1003:
            Magnifier(p, 1);
            break;
        case 1004:
            Magnifier(p, -1);
            break;
        case 1005:
            Sheets(p, true);
            break;
        case 1006:
            Sheets(p, false);
            break;
        case 1007:
            Ruler(p);
            break;
        case 1008:
            Pencil(p);
            break;
        case 1009:
            Trash(p);
            break;
        default:
            // An unknown number returns an empty, null QImage, and the painter is destroyed on the
            // way out.
            return {};
        }
    }
    return image;
}

QImage TileNotAvailablePicture()
{
    return TileSign(QColor(0xEE, 0xEE, 0xEE), [](QPainter& p) {
        p.setPen(QPen(QColor(0xB0, 0x40, 0x40), 10, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(128, 128), 40, 40);
        // A circle crossed by a diagonal forms a "no entry" sign at the tile's centre.
        p.drawLine(QPointF(100, 156), QPointF(156, 100));
    });
}

QImage TileLoadingPicture()
{
    return TileSign(QColor(0xF4, 0xF4, 0xF4), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x90, 0xA0, 0xB8));
        // Three dots at x = 98, 128 and 158, 30 pixels apart, are centred on the tile.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(98 + 30 * i, 128), 9, 9);
    });
}
