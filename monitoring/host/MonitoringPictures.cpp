/*
 * Draws at run time all the pictures the monitoring windows use: status icons on a 20-unit plan,
 * service discs on a 16-unit plan, vehicle side views on a 32-unit plan, and the dashboard lamp.
 * MakeList calls an index-to-picture function once for each index from 0 to count minus 1. For the
 * status, service and vehicle lists, that function goes through Drawn, which scales its painter so
 * every drawing function works in plan units whatever the pixel side. Each public list accessor
 * keeps its list in a function-local static, so the drawing runs on the first call and later calls
 * return the same list. Lamp pictures are drawn afresh on each call, into an opaque image whose
 * corners carry a colour key.
 */
#include "monitoring/host/MonitoringPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <functional>

namespace {

using TDrawing = std::function<void(QPainter&)>;

// A transparent square picture drawn with antialiasing by `draw`, in a
// coordinate system of `plan` units a side.
QImage Drawn(int side, qreal plan, const TDrawing& draw)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so this fill is what keeps everything outside the
    // drawing clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The factor maps plan units to pixels: a side of 20 on a plan of 20 gives 1, and a side of 40
    // on that plan would double every coordinate and pen width.
    p.scale(side / plan, side / plan);
    draw(p);
    return image;
}

// kOutline edges most shapes, kOffGrey marks an off or missing state and is also level 0 in
// LevelColor, and kOnGreen marks a running engine and the full charge level.
const QColor kOutline(60, 60, 70);
const QColor kOffGrey(150, 150, 155);
const QColor kOnGreen(30, 170, 40);

// Status icons are drawn on a 20 x 20 plan.
constexpr qreal kStatusPlan = 20;

// A key seen flat: a round bow at the left, a shaft to the right and one bit hanging below it, all
// filled with `color`; the white hole is drawn last so it lies over the bow.
void DrawKey(QPainter& p, const QColor& color)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(2, 6, 8, 8));
    p.drawRect(QRectF(9.5, 8.5, 8, 3));
    p.drawRect(QRectF(14, 11.5, 2, 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 8.5, 3, 3));
}

// An engine block as one closed outline plus a cap on top, both filled with `color`.
void DrawEngine(QPainter& p, const QColor& color)
{
    QPainterPath block;
    block.moveTo(3, 8);
    block.lineTo(6, 8);
    block.lineTo(6, 6);
    block.lineTo(12, 6);
    block.lineTo(12, 8);
    block.lineTo(15, 8);
    block.lineTo(15, 10);
    block.lineTo(18, 10);
    block.lineTo(18, 15);
    block.lineTo(15, 15);
    block.lineTo(15, 16);
    block.lineTo(5, 16);
    block.lineTo(3, 13);
    block.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(color);
    p.drawPath(block);
    p.drawRect(QRectF(7, 3.5, 4, 2.5));
}

// A satellite turned 45 degrees about the plan's centre: a square body between two panels, with
// both greyed when not valid.
void DrawSatellite(QPainter& p, bool valid)
{
    const QColor body = valid ? QColor(40, 110, 200) : kOffGrey;
    p.setPen(QPen(kOutline, 1));
    p.setBrush(body);
    // The rotation is undone by restore before the cross is drawn, so the cross runs from corner
    // to corner of the plan; drawn rotated, it would stand upright as a plus.
    p.save();
    p.translate(10, 10);
    p.rotate(-45);
    p.drawRect(QRectF(-2.5, -2.5, 5, 5));
    p.setBrush(valid ? QColor(120, 180, 240) : QColor(200, 200, 205));
    p.drawRect(QRectF(-9, -2, 5.5, 4));
    p.drawRect(QRectF(3.5, -2, 5.5, 4));
    p.restore();
    if (!valid) {
        // Round caps keep the ends of the 2-unit-wide red strokes rounded.
        p.setPen(QPen(QColor(220, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
    }
}

// The colour of a charge level, from 1 (empty, red) to 6 (full, green);
// 0 draws grey (no band).
QColor LevelColor(int level)
{
    // Entry 0 is grey, and entries 1 to 6 run from red through orange and yellow to green.
    static const std::array<QColor, 7> colours = {
        kOffGrey,
        QColor(220, 30, 30),
        QColor(240, 110, 30),
        QColor(240, 190, 30),
        QColor(200, 220, 40),
        QColor(120, 200, 40),
        kOnGreen,
    };
    // The clamp keeps the index inside the array: a level of -3 draws grey and a level of 9 draws
    // the full green.
    return colours[size_t(std::clamp(level, 0, 6))];
}

// A standing battery cell filled to `level` sixths.
void DrawBattery(QPainter& p, int level)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3.5, 8, 14));
    p.setBrush(kOutline);
    p.drawRect(QRectF(8.5, 1.5, 3, 2));
    // With no level, an empty cell gets a grey slash and no fill.
    if (level <= 0) {
        p.setPen(QPen(kOffGrey, 1.5));
        p.drawLine(QPointF(7.5, 16), QPointF(12.5, 5));
        return;
    }
    // The fill rises from the cell's inner bottom at 16.5: level 3 of 6 gives h = 6, so it spans
    // 10.5 to 16.5, and level 6 gives h = 12, reaching 4.5, just inside the cell's top edge.
    // StatusImage only passes levels 1 to kVoltageBands here.
    const qreal h = 12.0 * level / kVoltageBands;
    // Without the pen, the fill gets no outline of its own over the cell's border.
    p.setPen(Qt::NoPen);
    p.setBrush(LevelColor(level));
    p.drawRect(QRectF(7, 16.5 - h, 6, h));
}

// A car accumulator: a wide box with two poles, its face showing the level
// as a bar.
void DrawAccumulator(QPainter& p, int level)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 75, 85));
    p.drawRect(QRectF(4, 4, 3, 2.5));
    p.drawRect(QRectF(13, 4, 3, 2.5));
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(2, 6.5, 16, 10));
    // With no level, the face gets a grey slash and neither bar nor pole signs.
    if (level <= 0) {
        p.setPen(QPen(kOffGrey, 1.5));
        p.drawLine(QPointF(4, 14.5), QPointF(16, 8.5));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(LevelColor(level));
    // The bar's width grows with the level from x = 3.5: level 2 gives about 4.3 units, and level
    // 6 gives 13, ending at 16.5, inside the box's right edge at 18.
    p.drawRect(QRectF(3.5, 12, 13.0 * level / kVoltageBands, 3));
    // The outline pen comes back for the pole signs: a minus under the left pole and a plus under
    // the right one.
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(4, 9), QPointF(7, 9));
    p.drawLine(QPointF(13, 9), QPointF(16, 9));
    p.drawLine(QPointF(14.5, 7.5), QPointF(14.5, 10.5));
}

// A round lamp of a digital input.
void DrawLamp(QPainter& p, const QColor& color)
{
    // The gradient's centre at (8, 8) lies up and to the left of the disc's centre at (10, 10), so
    // the lighter tint reads as a highlight. Its radius of 9 stretches past the disc, so the far
    // edge shows the base colour.
    QRadialGradient glass(QPointF(8, 8), 9);
    glass.setColorAt(0, color.lighter(160));
    glass.setColorAt(1, color);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(glass);
    p.drawEllipse(QRectF(3, 3, 14, 14));
}

// Maps a status index to its drawing. Named indexes are handled by the switch, and the rest go to
// the band ranges below.
QImage StatusImage(int index)
{
    return Drawn(kStatusImageSide, kStatusPlan, [index](QPainter& p) {
        switch (index) {
        case kIgnitionOffImage: DrawKey(p, kOffGrey); return;
        case kIgnitionOnImage: DrawKey(p, QColor(240, 200, 40)); return;
        case kEngineOffImage: DrawEngine(p, kOffGrey); return;
        case kEngineOnImage: DrawEngine(p, kOnGreen); return;
        case kGpsValidImage: DrawSatellite(p, true); return;
        case kGpsInvalidImage: DrawSatellite(p, false); return;
        case kAccumulatorNoBandImage: DrawAccumulator(p, 0); return;
        case kBatteryNoBandImage: DrawBattery(p, 0); return;
        case kInputGreenImage: DrawLamp(p, QColor(0, 200, 0)); return;
        case kInputBlueImage: DrawLamp(p, QColor(30, 60, 230)); return;
        case kInputUnusedImage: DrawLamp(p, QColor(160, 120, 80)); return;
        case kInputYellowImage: DrawLamp(p, QColor(240, 220, 0)); return;
        case kInputRedImage: DrawLamp(p, QColor(230, 20, 20)); return;
        case kInputMagentaImage: DrawLamp(p, QColor(220, 0, 220)); return;
        case kInputCyanImage: DrawLamp(p, QColor(0, 210, 220)); return;
        case kInputWhiteImage: DrawLamp(p, QColor(235, 235, 235)); return;
        default: break;
        }
        // The strict lower bound keeps the base indexes, which are named icons, out of the ranges.
        // Battery levels take 6 to 11 and accumulator levels 12 to 17: index 8 draws a battery at
        // level 3, and index 14 draws an accumulator at level 3. An index matching nothing stays a
        // blank picture.
        if (index > kBatteryBandImage && index <= kBatteryBandImage + kVoltageBands)
            DrawBattery(p, index - kBatteryBandImage);
        else if (index > kAccumulatorBandImage && index <= kAccumulatorBandImage + kVoltageBands)
            DrawAccumulator(p, index - kAccumulatorBandImage);
    });
}

// Service icons are drawn on a 16 x 16 plan: a coloured disc with a sign.
constexpr qreal kServicePlan = 16;

// The disc colour is the index modulo 8, so index 9 would take the second colour. The sign is
// chosen by the switch, and indexes 7 and above draw a cross.
QImage ServiceImage(int index)
{
    static const std::array<QColor, 8> discs = {
        QColor(40, 110, 200), QColor(30, 150, 60),  QColor(220, 120, 20), QColor(200, 40, 40),
        QColor(120, 70, 170), QColor(20, 140, 150), QColor(90, 90, 100),  QColor(200, 170, 20),
    };
    return Drawn(kServiceImageSide, kServicePlan, [index](QPainter& p) {
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(discs[size_t(index) % discs.size()]);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        // A single white, round-capped pen draws every sign. The brush is cleared so open signs
        // stay outlines, except where a case sets a white brush: the drop and the thermometer
        // bulb.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (index) {
        case 0:  // route: a bent line with its ends
            p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(7, 6), QPointF(12, 4)}));
            break;
        case 1: {  // fuel: a drop
            QPainterPath drop;
            drop.moveTo(8, 3);
            drop.cubicTo(11, 7, 12, 9, 8, 13);
            drop.cubicTo(4, 9, 5, 7, 8, 3);
            p.setBrush(Qt::white);
            p.drawPath(drop);
            break;
        }
        case 2:  // temperature: a thermometer
            p.drawLine(QPointF(8, 3), QPointF(8, 10));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 11.5), 2, 2);
            break;
        case 3:  // alarm: an exclamation mark
            p.drawLine(QPointF(8, 3.5), QPointF(8, 9));
            // With a 1.6-unit round-capped pen, the single point becomes a dot under the stroke.
            p.drawPoint(QPointF(8, 12));
            break;
        case 4:  // schedule: a clock
            p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
            p.drawPolyline(QPolygonF({QPointF(8, 5.5), QPointF(8, 8), QPointF(10, 9)}));
            break;
        case 5:  // messages: an envelope
            p.drawRect(QRectF(3.5, 5, 9, 6));
            p.drawPolyline(QPolygonF({QPointF(3.5, 5), QPointF(8, 8.5), QPointF(12.5, 5)}));
            break;
        case 6:  // maintenance: a spanner
            p.drawLine(QPointF(5, 11), QPointF(10, 6));
            p.drawEllipse(QRectF(9, 3.5, 3.5, 3.5));
            break;
        default:  // any other service: a star point
            p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
            p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        }
    });
}
// Eight service icons are built, one for each disc colour; index 7 is the first to take the
// default cross.
constexpr int kServiceImageCount = 8;

// Object icons are drawn on a 32 x 32 plan, seen from the side, facing right.
constexpr qreal kCarPlan = 32;

// The silhouettes DrawVehicle can draw; kVehicles picks one for each object icon.
enum TVehicleShape { vsCar, vsVan, vsTruck, vsReefer, vsBus, vsTractor, vsTanker, vsPickup };

// One entry of the object icon catalogue: a silhouette and its body colour.
struct TVehiclePicture {
    TVehicleShape shape;
    QColor body;
};

// Every wheel stands on the axle line y = 24, with a light hub at 40% of its radius.
void DrawWheels(QPainter& p, std::initializer_list<qreal> xs, qreal r)
{
    for (const qreal x : xs) {
        p.setPen(QPen(QColor(20, 20, 25), 1));
        p.setBrush(QColor(45, 45, 50));
        p.drawEllipse(QPointF(x, 24), r, r);
        p.setBrush(QColor(190, 195, 200));
        p.drawEllipse(QPointF(x, 24), r * 0.4, r * 0.4);
    }
}

// Sets the outline pen and the body brush first, then each case draws the body, then glass, then
// wheels last, so the wheels overlap the body's lower edge.
void DrawVehicle(QPainter& p, const TVehiclePicture& v)
{
    const QPen outline(QColor(30, 35, 45), 1);
    const QColor glass(190, 225, 250);
    p.setPen(outline);
    p.setBrush(v.body);
    switch (v.shape) {
    case vsCar: {
        QPainterPath body;
        body.moveTo(2, 23);
        body.lineTo(2, 17);
        body.lineTo(9, 15.5);
        body.lineTo(13, 10);
        body.lineTo(22, 10);
        body.lineTo(26, 15.5);
        body.lineTo(30, 17);
        body.lineTo(30, 23);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(glass);
        p.drawPolygon(QPolygonF(
            {QPointF(11, 15.5), QPointF(14, 11.5), QPointF(21, 11.5), QPointF(24, 15.5)}));
        DrawWheels(p, {8.5, 23.5}, 3.5);
        break;
    }
    case vsPickup:
        p.drawRect(QRectF(2, 16, 28, 7));
        p.drawPolygon(
            QPolygonF({QPointF(16, 16), QPointF(18, 10), QPointF(25, 10), QPointF(28, 16)}));
        p.setBrush(glass);
        p.drawPolygon(
            QPolygonF({QPointF(19, 15), QPointF(20, 11.5), QPointF(24, 11.5), QPointF(26, 15)}));
        DrawWheels(p, {8, 24}, 3.5);
        break;
    case vsVan: {
        QPainterPath body;
        body.moveTo(2, 23);
        body.lineTo(2, 8);
        body.lineTo(22, 8);
        body.lineTo(29, 15);
        body.lineTo(30, 23);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(glass);
        p.drawPolygon(
            QPolygonF({QPointF(21, 10), QPointF(23, 10), QPointF(28, 15), QPointF(21, 15)}));
        DrawWheels(p, {8, 24.5}, 3.5);
        break;
    }
    case vsTruck:
    case vsReefer:
    case vsTanker: {
        // Truck, reefer and tanker share a cab, chassis and wheels and differ only in the load.
        // The tanker gets a round-ended grey tank, the reefer a white box with a blue cross, and
        // the truck a box in a lighter shade of its body colour.
        if (v.shape == vsTanker) {
            p.setBrush(QColor(210, 215, 222));
            p.drawRoundedRect(QRectF(1.5, 9, 20, 11), 5, 5);
        } else {
            p.setBrush(v.shape == vsReefer ? QColor(245, 248, 252) : v.body.lighter(130));
            p.drawRect(QRectF(1.5, 6, 20, 15));
            if (v.shape == vsReefer) {
                p.setPen(QPen(QColor(40, 120, 200), 1.2));
                p.drawLine(QPointF(11.5, 9), QPointF(11.5, 18));
                p.drawLine(QPointF(7.5, 13.5), QPointF(15.5, 13.5));
                // The usual outline pen comes back after the reefer's mark so the cab is edged
                // like the others.
                p.setPen(outline);
            }
        }
        // The brush returns to the body colour so the cab does not take the load's colour.
        p.setBrush(v.body);
        p.drawPolygon(QPolygonF({QPointF(22.5, 21), QPointF(22.5, 9), QPointF(27, 9),
                                 QPointF(30.5, 15), QPointF(30.5, 21)}));
        p.setBrush(glass);
        p.drawPolygon(QPolygonF(
            {QPointF(24, 14), QPointF(24, 10.5), QPointF(26.5, 10.5), QPointF(28.5, 14)}));
        p.setBrush(QColor(40, 40, 45));
        p.drawRect(QRectF(1.5, 21, 29, 1.5));
        // Three wheels of radius 3: two under the load and one under the cab.
        DrawWheels(p, {6, 11, 26.5}, 3);
        break;
    }
    case vsBus:
        p.drawRoundedRect(QRectF(1.5, 7, 29, 15), 2.5, 2.5);
        p.setBrush(glass);
        // The loop puts side windows at x = 4, 9.5, 15 and 20.5; the next step, 26, fails the
        // test, leaving room for the driver's window at the front.
        for (qreal x = 4; x < 26; x += 5.5)
            p.drawRect(QRectF(x, 9.5, 4, 5));
        p.drawRect(QRectF(26.5, 9.5, 3, 7));
        DrawWheels(p, {7.5, 24.5}, 3.5);
        break;
    // The tractor draws its own wheels instead of calling DrawWheels, since its rear wheel is
    // larger and sits off the shared axle line; the rear hub is drawn in yellow.
    case vsTractor:
        p.drawRect(QRectF(12, 14, 17, 6));
        p.drawRect(QRectF(6, 6, 9, 11));
        p.setBrush(glass);
        p.drawRect(QRectF(7.5, 7.5, 6, 5));
        p.setPen(QPen(QColor(20, 20, 25), 1));
        p.setBrush(QColor(45, 45, 50));
        p.drawEllipse(QPointF(9, 22), 7, 7);
        p.drawEllipse(QPointF(25, 25), 4, 4);
        p.setBrush(QColor(200, 170, 40));
        p.drawEllipse(QPointF(9, 22), 2.5, 2.5);
        break;
    }
}

// An entry's position here is its picture's index in CarImages32x32x256, so reordering the entries
// changes which vehicle each icon number shows: 0 is a blue car, and 11 a grey pickup.
const std::array<TVehiclePicture, 12> kVehicles = {{
    {vsCar, QColor(40, 100, 200)},
    {vsCar, QColor(200, 40, 40)},
    {vsCar, QColor(235, 235, 235)},
    {vsVan, QColor(245, 245, 245)},
    {vsVan, QColor(230, 180, 30)},
    {vsTruck, QColor(200, 40, 40)},
    {vsTruck, QColor(40, 100, 200)},
    {vsReefer, QColor(40, 100, 200)},
    {vsTanker, QColor(230, 120, 20)},
    {vsBus, QColor(240, 200, 30)},
    {vsTractor, QColor(40, 150, 60)},
    {vsPickup, QColor(90, 90, 100)},
}};

// Calls `draw` for 0 to count minus 1 in order, so images[i] is draw(i). `size` is stored for
// callers and is not checked against the pictures.
TImageList MakeList(QSize size, int count, const std::function<QImage(int)>& draw)
{
    TImageList list;
    list.size = size;
    list.images.reserve(count);
    for (int i = 0; i < count; ++i)
        list.images.append(draw(i));
    return list;
}

// The lamp's pictures are drawn on a 16 x 16 plan.
constexpr qreal kLedPlan = 16;

// RGB32 has no alpha, so the `transparent` colour is an ordinary pixel colour that the lamp treats
// as see-through.
QImage LedPicture(const QColor& glass, QRgb transparent, int side, bool lit)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(transparent);
    // Drawn without antialiasing: outside the lamp the transparent colour
    // must stay exact.
    QPainter p(&image);
    // The plan is scaled to the pixel side: a side of 32 doubles every coordinate.
    p.scale(side / kLedPlan, side / kLedPlan);
    QRadialGradient g(QPointF(6, 6), 9);
    // A dark lamp ignores `glass` and uses fixed greys, which is why LedOffPicture can pass an
    // empty QColor.
    g.setColorAt(0, lit ? glass.lighter(170) : QColor(150, 150, 150));
    g.setColorAt(1, lit ? glass : QColor(70, 70, 70));
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(g);
    // The disc spans 1 to 14 with a 1-unit pen, so the corners keep the key colour.
    p.drawEllipse(QRectF(1, 1, 13, 13));
    return image;
}

}  // namespace

const TImageList& TabloWhiteImages()
{
    // Built on the first call; every later call returns the same list.
    static const TImageList list =
        MakeList(QSize(kStatusImageSide, kStatusImageSide), kStatusImageCount, StatusImage);
    return list;
}

const TImageList& ServiceModuleImages()
{
    static const TImageList list =
        MakeList(QSize(kServiceImageSide, kServiceImageSide), kServiceImageCount, ServiceImage);
    return list;
}

const TImageList& CarImages32x32x256()
{
    static const TImageList list =
        MakeList(QSize(kCarImageSide, kCarImageSide), int(kVehicles.size()), [](int i) {
            return Drawn(kCarImageSide, kCarPlan,
                         [i](QPainter& p) { DrawVehicle(p, kVehicles[size_t(i)]); });
        });
    return list;
}

QImage ImageListBitmap(const TImageList& list, int index)
{
    // An index of -1, or one equal to Count(), gives a null image.
    if (index < 0 || index >= list.Count())
        return QImage();
    // copy() makes a deep copy, so a caller that paints on the result leaves the shared list
    // unchanged.
    return list.images[index].copy();
}

QImage LedOnPicture(const QColor& color, int side)
{
    return LedPicture(color, kLedOnTransparent, side, true);
}

QImage LedOffPicture(int side)
{
    // Not lit, so the colour argument goes unused.
    return LedPicture(QColor(), kLedOffTransparent, side, false);
}
