/*
 * Implements the shapes a user draws on the map (a point with a radius, a region polygon, a line
 * corridor and a rectangle) on top of a common base that builds their popup menu and runs their
 * property dialog through the view. Each shape writes itself as a pipe-separated text in toString
 * and reads it back through the InitFromString chain, where each subclass's reader calls its
 * parent's reader first. Paint converts each shape's coordinates to pixels for the current pass
 * and stores them, and Inside and MouseMove test against those stored pixels, so they reflect the
 * last paint. Distances in metres become degrees through one fixed reference rectangle.
 */
#include "monitoring/map/uUserMapObjects.h"

#include "core/routes/RouteObjects.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapObjectText.h"
#include "monitoring/map/uMultiMapObjects.h"
#include "platform/Numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The reference rectangle's corners and size.
constexpr double kRefTopLat = 42.08433;
constexpr double kRefBottomLat = 42.06917;
constexpr double kRefLeftLon = 24.45567;
constexpr double kRefRightLon = 24.47617;
constexpr int kRefPixels = 3000;

}  // namespace

TMapRect RadiusReferenceRect()
{
    // The four corners as latitude, longitude pairs (top-left, top-right, bottom-left,
    // bottom-right), then a square pixel size; the rectangle spans 0.0205 degrees of longitude and
    // 0.01516 of latitude over 3000 pixels.
    return TMapRect(kRefTopLat, kRefLeftLon, kRefTopLat, kRefRightLon, kRefBottomLat, kRefLeftLon,
                    kRefBottomLat, kRefRightLon, kRefPixels, kRefPixels);
}

TDegreeExtents MetresToDegreeExtents(const TMapPoint& coord, int metres)
{
    // A function-local static, built once on the first call and shared by every later call.
    static const TMapRect reference = RadiusReferenceRect();
    const QPoint p = reference.LL2XY(coord);
    const double d = reference.DistanceToPixels(metres);
    // The corner lies d pixels right of and below coord's pixel, so one pixel length of the
    // distance measures both extents.
    const TMapPoint corner = reference.XY2LonLat(p.x() + d, p.y() + d);
    TDegreeExtents e;
    // Pixel y grows downward, so the corner's latitude is below coord's; the absolute values make
    // both extents unsigned.
    e.lon = std::abs(corner.longtuide - coord.longtuide);
    e.lat = std::abs(corner.latuide - coord.latuide);
    return e;
}

QString LinePathCaption(const TMapPointsArray& points)
{
    // With zero or one point the loop never runs and the sum stays 0.
    double km = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        km += PointsDistanceKm(points[i - 1], points[i]);
    // For legs of 1.234 and 2.5 km the sum is 3.734, written with two decimals.
    return FloatToStrF(km, 2) + QStringLiteral(" km");
}

// --- drawing helpers ---------------------------------------------------------

namespace {

// Alphas of a shape's fill, of the hovered point's square and of a caption
// box's pointer.
constexpr int kShapeFillAlpha = 30;
constexpr int kHoverAlpha = 100;
constexpr int kPointerAlpha = 100;
// A line point's caption box lies this far right of and below the point.
constexpr int kLineCaptionOffset = 10;

// The one-pixel frame of the pixels left .. right - 1, top .. bottom - 1.
void FramePixels(QPainter& ca, int left, int top, int right, int bottom, const QColor& color)
{
    // With an aliased one-pixel pen, drawRect covers width + 1 by height + 1 pixels, so the
    // rectangle is one smaller: left 10, right 20 gives width 9 and a frame on x 10 through 19.
    ca.setRenderHint(QPainter::Antialiasing, false);
    ca.setBrush(Qt::NoBrush);
    ca.setPen(QPen(color, 1));
    ca.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

const TMapTexts& TextsOf(const TMapViewInterface* view)
{
    // A view of null gets default texts, so callers always receive a reference that outlives the
    // call.
    static const TMapTexts defaults;
    return view ? view->map_labels : defaults;
}

QString CoordKey(int i, const char* axis)
{
    // CoordKey(3, "lon") gives "coord.3.lon", the key PolygonObjectText writes for a point.
    return QStringLiteral("coord.") + QString::number(i) + QLatin1Char('.') + QLatin1String(axis);
}

// The text without its "|coord.<i>.lat=…" and "|coord.<i>.lon=…" fields:
// what the captioned reader needs of a polygon's text, so that a polygon of
// many points is parsed for its points once only.
QString WithoutVertexFields(const QString& text)
{
    static const QString kPrefix = QStringLiteral("|coord.");
    QString out;
    out.reserve(text.size() / 4);
    qsizetype from = 0;
    // Example: "a=1|coord.0.lat=42|coord.0.lon=24|name=x" becomes "a=1|name=x"; keys such as
    // "|coord.rx=" or "|coord2.lat=" do not match and are kept.
    qsizetype at = text.indexOf(kPrefix);
    while (at >= 0) {
        qsizetype p = at + kPrefix.size();
        const qsizetype digits = p;
        while (p < text.size() && text[p].isDigit())
            ++p;
        const QStringView rest = QStringView(text).mid(p, 5);
        // At least one digit is required, so "|coord..lat=" is not taken for a point field.
        if (p > digits && (rest == u".lat=" || rest == u".lon=")) {
            out += QStringView(text).mid(from, at - from);
            // The next '|' begins the following field, which is kept; when the point field is the
            // last one, nothing after it is copied.
            const qsizetype next = text.indexOf(u'|', p);
            from = next < 0 ? text.size() : next;
            at = next < 0 ? -1 : text.indexOf(kPrefix, next);
        } else {
            // A "|coord." that is not a point field is left in place and the search resumes one
            // character later.
            at = text.indexOf(kPrefix, at + 1);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

// How much darker than the chosen colour an edited shape's second colour is.
constexpr int kEditedShadeStep = 32;

// The handlers of the user-object menu, by item position.
const char* const kUserMenuActions[] = {
    "MenuOnEditEventClick", "MenuOnRemoveEventClick", "",
    "MenuOnZoomInClick", "MenuOnZoomOutClick", "MenuOnBestMapClick", "MenuOnWorstMapClick",
};
// These positions match the action table: index 3 holds the zoom-in handler and index 4 the
// zoom-out handler.
constexpr int kZoomInItem = 3;
constexpr int kZoomOutItem = 4;

}  // namespace

// --- TUserObjects ------------------------------------------------------------

TUserObjects::TUserObjects(TMapViewInterface* par, bool flstate) : TLabeledMapObject(par, flstate) {}

void TUserObjects::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadUserObjectText(labels, data);
}

void TUserObjects::ReadUserObjectText(const TMapTexts& labels, const QString& data)
{
    try {
        // Every exception is swallowed, so the fields read before the failure stay set.
        TLabeledMapObject::InitFromString(labels, data);
    } catch (...) {
        // A stored text that cannot be read leaves the object as far as read.
    }
}

void TUserObjects::setEditable(bool value)
{
    // The flag is kept even without a menu; ShowMenu applies it again each time the menu opens.
    FEditable = value;
    if (!menu)
        return;
    // The bounds check covers a menu built from fewer labels than these positions.
    for (const int item : {kEditItem, kRemoveItem})
        if (item < int(menu->items.size()))
            menu->items[std::size_t(item)].visible = value;
}

void TUserObjects::MenuAddMapItems()
{
    // The menu is created on first use.
    if (!menu)
        MenuCreate();
    const TMapTexts& texts = TextsOf(parent);
    for (int i = 0; i < texts.label_ObjUserObjItems.size(); ++i) {
        TMapMenuItem item;
        item.caption = texts.label_ObjUserObjItems[i];
        // A label without a matching tag gets tag 0.
        item.tag = i < texts.label_ObjUserObjItemsTags.size() ? StrToIntDef(texts.label_ObjUserObjItemsTags[i], 0) : 0;
        // Labels beyond the action table get an item with no action name; index 2's name is empty.
        if (i < int(std::size(kUserMenuActions)))
            item.action = QString::fromLatin1(kUserMenuActions[i]);
        MenuItemAdd(item);
    }
}

TMenuHandler TUserObjects::MenuHandler(const QString& name) const
{
    // Only the edit handler is resolved here; every other name goes to the base class.
    if (name == QLatin1String("MenuOnEditEventClick"))
        return static_cast<TMenuHandler>(&TUserObjects::MenuOnEditEventClick);
    return TLabeledMapObject::MenuHandler(name);
}

void TUserObjects::ShowMenu(int /*X*/, int /*Y*/)
{
    // The X and Y arguments are ignored; the menu opens at the bottom-left corner of the caption
    // rectangle FCaptionR.
    if (!menu || !parent)
        return;
    std::vector<TMapMenuItem>& items = menu->items;
    const int count = int(items.size());
    // Each item is touched only when the menu has it, so a short menu is left as built.
    if (count > kEditItem) {
        items[kEditItem].enabled = true;
        items[kEditItem].visible = FEditable;
    }
    if (count > kRemoveItem)
        items[kRemoveItem].visible = FEditable;
    if (count > kZoomInItem)
        items[kZoomInItem].enabled = ZoomInAvailable();
    if (count > kZoomOutItem)
        items[kZoomOutItem].enabled = ZoomOutAvailable();
    const int chosen = parent->PopupObjectMenu(*menu, QPoint(FCaptionR.Left, FCaptionR.Bottom));
    // A negative answer from the view means no item was chosen, and nothing runs.
    if (chosen >= 0)
        RunMenuItem(chosen);
}

bool TUserObjects::EditEvent()
{
    // With no dialog of its own, the base always reports that nothing was confirmed.
    return false;
}

void TUserObjects::MenuOnEditEventClick()
{
    // The confirmation result is not used by the menu click.
    EditEvent();
}

bool TUserObjects::EditThroughView(TObjectDialogKind kind, int& size)
{
    if (!parent)
        return false;
    TObjectProperties values;
    values.caption = Caption();
    // A point shows its outline colour, the other shapes their fill.
    const bool point = kind == TObjectDialogKind::Point;
    values.color = point ? fgColor_ : bgColor_;
    values.size = size;
    // On cancel nothing changes, including size.
    if (!parent->EditObjectProperties(kind, values))
        return false;
    SetCaption(values.caption);
    const TColor chosen = values.color;
    // The second colour is the chosen one darkened by kEditedShadeStep (32).
    const TColor darker = DarkenColor(chosen, kEditedShadeStep);
    if (point) {
        // A point takes the chosen colour as fgColor_ and the darker one as bgColor_.
        SetColor(chosen, darker);
        if (pobj_)
            pobj_->bgColor = chosen;  // the circle takes the chosen colour on both sides
    } else {
        // The painter's outline is read before SetColor and written back after it, so the painter
        // keeps its outline whatever SetColor does to it.
        const TColor painterFg = pobj_ ? pobj_->fgColor : darker;
        SetColor(darker, chosen);
        if (pobj_)
            pobj_->fgColor = painterFg;  // the painter keeps its outline
    }
    // The edited size reaches the caller only after the dialog was confirmed.
    size = values.size;
    return true;
}

// --- TUserPointMapObject -----------------------------------------------------

void TUserPointMapObject::SetRadius(int value)
{
    // The radius is stored even without a sector painter; in that case gRadiusX and gRadiusY keep
    // their old values.
    FRadius = value;
    auto* sector = dynamic_cast<TSectorPObject*>(pobj_.get());
    if (!sector)
        return;
    sector->distance = float(value);
    sector->Invalidate();
    // The extents are measured at the current Coord; ReadPointObjectText reads the captioned
    // fields before calling this.
    const TDegreeExtents e = MetresToDegreeExtents(Coord(), value);
    gRadiusX = e.lon;
    gRadiusY = e.lat;
}

QString TUserPointMapObject::toString(bool includeType) const
{
    // The text opens with '|', and the type pair is written only when includeType is set.
    QString out = QStringLiteral("|");
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    return out + PointObjectText();
}

QString TUserPointMapObject::PointObjectText() const
{
    // Field order: radius, coord.rx, coord.ry, then the captioned fields without type.
    return ObjectTextPair(u"radius", IntToStr(FRadius)) + ObjectTextPair(u"coord.rx", ObjectTextReal(gRadiusX))
        + ObjectTextPair(u"coord.ry", ObjectTextReal(gRadiusY)) + TLabeledMapObject::toString(false);
}

void TUserPointMapObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadPointObjectText(labels, data);
}

void TUserPointMapObject::ReadPointObjectText(const TMapTexts& labels, const QString& data)
{
    ReadUserObjectText(labels, data);
    // A missing or unreadable radius gives 0. The stored coord.rx and coord.ry are not read back;
    // SetRadius computes them again from the radius.
    SetRadius(StrToIntDef(ObjectTextField(data, QStringLiteral("radius")), 0));
    if (auto* sector = dynamic_cast<TSectorPObject*>(pobj_.get())) {
        // The sector is drawn with the fill colour on both sides.
        sector->fgColor = bgColor_;
        sector->bgColor = bgColor_;
    }
}

bool TUserPointMapObject::EditEvent()
{
    int radius = FRadius;
    // The dialog edits a copy of the radius; SetRadius runs only after confirmation.
    if (!EditThroughView(TObjectDialogKind::Point, radius))
        return false;
    SetRadius(radius);
    return true;
}

// --- TUserRegionMapObject ----------------------------------------------------

TUserRegionMapObject::TUserRegionMapObject(TMapViewInterface* par, bool flstate) : TUserObjects(par, flstate) {}

TUserRegionMapObject::~TUserRegionMapObject() = default;

void TUserRegionMapObject::AppendVertex(const TMapPoint& mp, std::unique_ptr<TPaintableObject> po)
{
    TAddObjectsRecord record;
    // A null painter becomes a plain TPaintableObject, so every record has a painter;
    // TUserLineObject::PointsChanged calls into each one without checking.
    record.obj = po ? std::move(po) : std::make_unique<TPaintableObject>();
    record.coord = mp;
    objects.push_back(std::move(record));
}

void TUserRegionMapObject::AddVertex(const TMapPoint& mp, std::unique_ptr<TPaintableObject> po)
{
    // AppendVertex skips PointsChanged; ReadPolygonObjectText appends every point first and calls
    // PointsChanged once at the end.
    AppendVertex(mp, std::move(po));
    PointsChanged();
}

void TUserRegionMapObject::DeletePoint(int index)
{
    if (index >= 0 && index < objectsCount()) {
        // After the erase, the following points sit at new indices, so the pixels stored from the
        // last pass no longer belong to them.
        objects.erase(objects.begin() + index);
        for (std::size_t i = std::size_t(index); i < objects.size(); ++i)
            objects[i].xy = kNotPlaced;
    }
    // The object is marked updated even when index is out of range.
    updated = true;
}

void TUserRegionMapObject::ChangePoint(int index, double lat, double lon)
{
    if (index >= 0 && index < objectsCount())
        objects[std::size_t(index)].coord = MapPoint(lat, lon);
    updated = true;
}

QPoint TUserRegionMapObject::getPointXY(int mapX, int mapY, double scale, const TMapRect& calc_rect, int ob) const
{
    // ob must lie in 0 .. objectsCount() - 1; no range check is made here.
    return PlacePixel(objects[std::size_t(ob)].coord, mapX, mapY, scale, calc_rect);
}

void TUserRegionMapObject::PlacePoints()
{
    // Uses the pass values mapX, mapY, scale and calc_rect that the object currently holds.
    for (int i = 0; i < objectsCount(); ++i)
        objects[std::size_t(i)].xy = getPointXY(mapX, mapY, scale, calc_rect, i);
}

void TUserRegionMapObject::Paint()
{
    if (!ca)
        return;
    QPainter& canvas = *ca;
    // The points are placed before drawing, so Inside and MouseMove later test against this pass's
    // pixels.
    PlacePoints();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const QColor line = TColorToQColor(fgColor_);
    // Drawn through its points thinned as a track's are: an imported track
    // of many thousand points costs what its pixels do.
    std::vector<QPoint> pixels;
    pixels.reserve(objects.size());
    for (const TAddObjectsRecord& record : objects)
        pixels.push_back(record.xy);
    // The outline and the fill use only the thinned points, while Inside tests against all of
    // them.
    const std::vector<int> drawn = ThinnedPointIndices(pixels);
    QPolygon polygon;
    polygon.reserve(qsizetype(drawn.size()));
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const QPoint p = pixels[std::size_t(drawn[k])];
        // Each thinned point is joined to the one before it with an antialiased line of the
        // outline colour.
        if (k > 0)
            LineWithLastPixel(canvas, p, polygon.constLast(), line);
        polygon << p;
    }
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(TColorToQColor(bgColor_, kShapeFillAlpha));
    // With odd-even filling, areas that a self-crossing polygon covers twice are left unfilled.
    canvas.drawPolygon(polygon, Qt::OddEvenFill);
    canvas.restore();

    // The caption is drawn after restore, with the painter's earlier state back in place.
    drawCaption();

    if (mouseOverPoint >= 0 && mouseOverPoint < objectsCount()) {
        const QPoint p = objects[std::size_t(mouseOverPoint)].xy;
        canvas.save();
        // Unblended: the square's pixels take the colour and its alpha.
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        // With kHoverSquareHalf 5 the square is 10 by 10, spanning p - 5 to p + 4 on each axis.
        canvas.fillRect(QRect(p.x() - kHoverSquareHalf, p.y() - kHoverSquareHalf, 2 * kHoverSquareHalf,
                              2 * kHoverSquareHalf),
                        TColorToQColor(bgColor_, kHoverAlpha));
        canvas.restore();
    }
}

bool TUserRegionMapObject::Inside(int X, int Y)
{
    std::vector<QPoint> polygon;
    polygon.reserve(objects.size());
    for (const TAddObjectsRecord& record : objects)
        polygon.push_back(record.xy);
    return PointInPolygonXY(QPoint(X, Y), polygon);
}

bool TUserRegionMapObject::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    // The hover index is cleared before each move and is set again only when a point is found.
    mouseOverPoint = -1;
    const bool served = TUserObjects::MouseMove(shift, x, y);
    // While a point is being dragged, no hover point is searched for.
    if (clickedPoint == -1) {
        for (int i = 0; i < objectsCount(); ++i) {
            const QPoint p = objects[std::size_t(i)].xy;
            // The values are widened to 64 bits so the subtraction cannot overflow. A point at
            // (100, 100) is hit from (107, 93), since 7 < 8 on both axes, but not from (108, 100).
            // The first point that matches wins.
            if (std::abs(std::int64_t(p.x()) - x) < kPointHoverPixels
                && std::abs(std::int64_t(p.y()) - y) < kPointHoverPixels) {
                mouseOverPoint = i;
                break;
            }
        }
    }
    return served;
}

QString TUserRegionMapObject::toString(bool includeType) const
{
    QString out = QStringLiteral("|");
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    return out + PolygonObjectText();
}

QString TUserRegionMapObject::PolygonObjectText() const
{
    // Example for two points:
    // "objectsCount=2|coord.0.lat=…|coord.0.lon=…|coord.1.lat=…|coord.1.lon=…", then '|' and the
    // captioned fields. There is no leading '|'; toString adds it.
    QString out = QStringLiteral("objectsCount=") + IntToStr(objectsCount());
    for (int i = 0; i < objectsCount(); ++i) {
        const TMapPoint& c = objects[std::size_t(i)].coord;
        out += QLatin1Char('|') + CoordKey(i, "lat") + QLatin1Char('=') + ObjectTextReal(c.latuide);
        out += QLatin1Char('|') + CoordKey(i, "lon") + QLatin1Char('=') + ObjectTextReal(c.longtuide);
    }
    return out + QLatin1Char('|') + TLabeledMapObject::toString(false);
}

void TUserRegionMapObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadPolygonObjectText(labels, data);
}

void TUserRegionMapObject::ReadPolygonObjectText(const TMapTexts& labels, const QString& data)
{
    // One pass over the text for the points, and the captioned fields read
    // from the text without them: a polygon of many points reads in linear
    // time.
    ReadUserObjectText(labels, WithoutVertexFields(data));
    // The key table is built from the full text, because the point fields were removed only from
    // the copy given to the captioned reader.
    const TPipeKeyValues keys(data);
    const int count = ReadObjectsCount(keys);
    // Any earlier points are dropped, and the hover index is cleared because it may no longer
    // exist.
    objects.clear();
    objects.reserve(std::size_t(count));
    mouseOverPoint = -1;
    // The coordinates by number from the reader's vertex table, without
    // making a key per field.
    for (int i = 0; i < count; ++i)
        AppendVertex(MapPoint(keys.VertexReal(i, TVertexAxis::Lat, 0), keys.VertexReal(i, TVertexAxis::Lon, 0)), nullptr);
    // One PointsChanged call for all points, so a line's length is computed once.
    PointsChanged();
    updated = true;
}

bool TUserRegionMapObject::EditEvent()
{
    int unused = 0;
    return EditThroughView(TObjectDialogKind::Region, unused);
}

// --- TUserLineObject ---------------------------------------------------------

void TUserLineObject::PointsChanged()
{
    // With fewer than two points, the existing captions are left unchanged.
    if (objectsCount() < 2)
        return;
    TMapPointsArray points;
    points.reserve(objects.size());
    for (TAddObjectsRecord& record : objects) {
        points.push_back(record.coord);
        // Every caption is cleared, including the last, which is set again just below.
        record.obj->setCaption(QString());
    }
    objects.back().obj->setCaption(LinePathCaption(points));
}

void TUserLineObject::Paint()
{
    if (!ca)
        return;
    QPainter& canvas = *ca;
    const TMapRect* mapRect = ViewMapRect();
    // The width in metres is rounded and converted to pixels through the view's map rectangle;
    // without one it is 0.
    const double widthPixels = mapRect ? mapRect->DistanceToPixels(RoundToInt(FSize)) : 0;
    const int w = CorridorHalfWidth(widthPixels, scale);
    const QColor line = TColorToQColor(fgColor_);
    const QColor corridor = TColorToQColor(bgColor_, kShapeFillAlpha);
    const QFont& font = CaptionDrawFont();

    canvas.save();
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    for (int i = 0; i < objectsCount(); ++i) {
        TAddObjectsRecord& record = objects[std::size_t(i)];
        // Each point is placed just before use, so point i - 1 already has this pass's pixel when
        // segment i is drawn.
        record.xy = getPointXY(mapX, mapY, scale, calc_rect, i);
        const QPoint b = record.xy;
        if (i > 0) {
            const QPoint a = objects[std::size_t(i - 1)].xy;
            canvas.setRenderHint(QPainter::Antialiasing, true);
            // Each segment gets its line, antialiased, then its own translucent corridor quad.
            LineWithLastPixel(canvas, b, a, line);
            const std::array<QPointF, 4> quad = CorridorQuad(QPointF(a), QPointF(b), w);
            canvas.setRenderHint(QPainter::Antialiasing, false);
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(corridor);
            canvas.drawPolygon(quad.data(), int(quad.size()), Qt::OddEvenFill);
        }
        const QString caption = record.obj ? record.obj->caption() : QString();
        // After PointsChanged, only the last point has a caption.
        if (caption.isEmpty())
            continue;
        const int left = b.x() + kLineCaptionOffset;
        const int top = b.y() + kLineCaptionOffset;
        // The box is the text advance plus 4 wide and the font height plus 2 tall. For a point at
        // (200, 100), a caption 40 px wide and a font height of 15, the box runs from (210, 110)
        // to (254, 127).
        const int right = b.x() + metrics.horizontalAdvance(caption) + 14;
        const int bottom = b.y() + metrics.height() + 12;
        canvas.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(kPainterCaptionFill));
        FramePixels(canvas, left, top, right, bottom, line);
        canvas.setPen(QColor(Qt::black));
        canvas.drawText(left + 2, top + 1 + metrics.ascent(), caption);
        // A translucent triangle from the box's top-left corner, 10 pixels down its left edge, to
        // the point.
        const QPoint pointer[3] = {QPoint(left, top), b, QPoint(left, top + 10)};
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(QColor(0, 0, 0, kPointerAlpha));
        canvas.drawPolygon(pointer, 3);
    }
    canvas.restore();
    drawCaption();
}

QString TUserLineObject::toString(bool includeType) const
{
    QString out;
    if (includeType)
        out += QStringLiteral("|type=") + ClassName();
    // The corridor's half width in degrees, for the server's route checker.
    const TDegreeExtents e = MetresToDegreeExtents(Coord(), RoundToInt(FSize));
    out += QStringLiteral("|size=") + ObjectTextReal(FSize);
    out += QStringLiteral("|sizeLX=") + ObjectTextReal(e.lon / 2);
    out += QStringLiteral("|sizeLY=") + ObjectTextReal(e.lat / 2);
    // The polygon text follows "||", that is an empty field after the size fields.
    return out + QStringLiteral("||") + PolygonObjectText();
}

void TUserLineObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadPolygonObjectText(labels, data);
    // Read after the polygon; a missing or unreadable size gives kDefaultWidth (100 m).
    FSize = StrToFloatDef(ObjectTextField(data, QStringLiteral("size")), kDefaultWidth);
}

bool TUserLineObject::EditEvent()
{
    // The dialog works in whole metres, so FSize is whole after a confirmed edit.
    int width = RoundToInt(FSize);
    if (!EditThroughView(TObjectDialogKind::Line, width))
        return false;
    FSize = width;
    return true;
}

// --- TUserRectObject ---------------------------------------------------------

void TUserRectObject::SetCoord2(const TMapPoint& value)
{
    // The extents are not updated here; InitFromString and EditEvent do that through
    // ExtentsFromCorners.
    FCoord2 = value;
    updated = true;
}

void TUserRectObject::ExtentsFromCorners()
{
    // Signed: Coord (42.07, 24.46) and Coord2 (42.08, 24.47) give 0.01 and 0.01, and swapping the
    // corners gives -0.01 for both.
    gRadiusX = FCoord2.longtuide - Coord().longtuide;
    gRadiusY = FCoord2.latuide - Coord().latuide;
}

void TUserRectObject::Paint()
{
    if (!ca || !TLabeledMapObject::haveToPaint())
        return;
    QPainter& canvas = *ca;
    drawCaption();
    const QPoint a = getXY(mapX, mapY, scale, calc_rect);
    // The painter is drawn at the pixel of the first corner, Coord.
    if (pobj_)
        pobj_->Paint(canvas, a.x(), a.y(), PainterMethod(), float(scale));
    const QPoint b = PlacePixel(FCoord2, mapX, mapY, scale, calc_rect);
    // Whichever corner was drawn first, xy is the top-left one.
    xy = QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    xy2 = QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
    canvas.save();
    // The fill covers xy through xy2 minus one pixel, the same pixels the frame outlines.
    canvas.fillRect(QRect(xy, QSize(xy2.x() - xy.x(), xy2.y() - xy.y())), TColorToQColor(bgColor_, kShapeFillAlpha));
    FramePixels(canvas, xy.x(), xy.y(), xy2.x(), xy2.y(), TColorToQColor(bgColor_));
    canvas.restore();
}

bool TUserRectObject::Inside(int X, int Y)
{
    // The comparisons are strict, so border pixels are outside: with xy (10, 10) and xy2 (20, 20),
    // only x and y from 11 to 19 are inside.
    return std::min(xy.x(), xy2.x()) < X && X < std::max(xy.x(), xy2.x()) && std::min(xy.y(), xy2.y()) < Y
        && Y < std::max(xy.y(), xy2.y());
}

QString TUserRectObject::toString(bool includeType) const
{
    QString out = QStringLiteral("|");
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    // Field order: type, coord2.lat, coord2.lon, then '|' and the point fields.
    out += ObjectTextPair(u"coord2.lat", ObjectTextReal(FCoord2.latuide));
    out += ObjectTextPair(u"coord2.lon", ObjectTextReal(FCoord2.longtuide));
    return out + QLatin1Char('|') + PointObjectText();
}

void TUserRectObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadPointObjectText(labels, data);
    const TPipeKeyValues keys(data);
    // A missing corner coordinate reads as 0.
    FCoord2 = MapPoint(keys.Real(QStringLiteral("coord2.lat"), 0), keys.Real(QStringLiteral("coord2.lon"), 0));
    // This replaces the extents that SetRadius computed from the radius in ReadPointObjectText.
    ExtentsFromCorners();
}

bool TUserRectObject::EditEvent()
{
    int unused = 0;
    const bool ok = EditThroughView(TObjectDialogKind::Rect, unused);
    // The extents follow the corners whether or not the user confirmed.
    ExtentsFromCorners();
    return ok;
}
