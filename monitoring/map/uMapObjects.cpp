/*
 * Map objects that sit at a coordinate, are painted by an exchangeable painter object and can
 * glide to a new coordinate in steps, plus a captioned kind that adds a draggable balloon caption
 * and a popup menu. SetPaint must store the painter, origin, scale and rectangles before Paint,
 * since Paint, getXY and the caption layout read those fields rather than taking arguments. getXY
 * caches the screen position and advances one movement step per call; Inside and the caption read
 * that cached position. Captions are drawn once into a cropped picture that is reused while its
 * inputs stay the same, and every picture's size is summed in one counter. Menu items are bound to
 * handlers by action name, and the standard items by position.
 */
#include "monitoring/map/uMapObjects.h"

#include "monitoring/map/G32_Interface.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/MapPixels.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapStructure.h"
#include "monitoring/map/uMapViewInterface.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Steps of a MoveTo.
constexpr int kMoveSteps = 20;
// Size of a new object's plain painter.
constexpr int kDefaultGlyphSize = 5;
// The hit box of an object without a painter reaches this far.
constexpr int kBareObjectReach = 10;
// The caption counts as on screen when it meets the client area widened by this.
constexpr int kCaptionScreenMargin = 100;
// Caption balloon: corner radius, fill and outline alphas, outline flags.
constexpr int kBalloonRadius = 3;
constexpr int kBalloonFillAlpha = 230;
constexpr int kBalloonOutlineAlpha = 200;
constexpr int kBalloonFillAndOutline = 15;
constexpr int kBalloonOutlineOnly = 3;
constexpr int kConnectionAlpha = 100;

// The positions of the standard object menu.
constexpr std::size_t kItemRemove = 0;
constexpr std::size_t kItemProtect = 1;
constexpr std::size_t kItemZoomIn = 3;
constexpr std::size_t kItemZoomOut = 4;
constexpr std::size_t kItemBestMap = 5;
constexpr std::size_t kItemWorstMap = 6;

// Whether two map rectangles place every coordinate alike.
bool SamePlacement(const TMapRect& a, const TMapRect& b)
{
    // Every field takes part, down to the width, height, scales and errors, so that the cached
    // screen position in getXY is reused only for a rectangle that maps coordinates exactly as the
    // cached one did.
    return a.tl_lat == b.tl_lat && a.tl_lon == b.tl_lon && a.tr_lat == b.tr_lat && a.tr_lon == b.tr_lon &&
           a.bl_lat == b.bl_lat && a.bl_lon == b.bl_lon && a.br_lat == b.br_lat && a.br_lon == b.br_lon &&
           a.width == b.width && a.height == b.height && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
           a.errX == b.errX && a.errY == b.errY;
}

const TMapTexts& DefaultTexts()
{
    // Used for the labels of an object without a view; built once on first use and shared by every
    // such object.
    static const TMapTexts texts;
    return texts;
}

}  // namespace

const QFont& CaptionDrawFont()
{
    // Never destroyed: a font freed by a static destructor would outlive
    // the application's font engines.
    static const QFont* const font = [] {
        auto* made = new QFont(QString::fromLatin1(kCaptionFontName));
        made->setPointSize(kCaptionFontSize);
        return made;
    }();
    return *font;
}

// --- TMapObject -----------------------------------------------------------------

TMapObject::TMapObject(TMapViewInterface* par, bool /*flstate*/)
    : parent(par)
{
    // A new object starts with a visible plain painter of size 5, so it has a glyph and a hit box
    // before any painter is set.
    auto painter = std::make_unique<TPaintableObject>();
    painter->visible = true;
    painter->size = kDefaultGlyphSize;
    pobj_ = std::move(painter);
}

TMapObject::~TMapObject() = default;

void TMapObject::SetCoord(const TMapPoint& newCoord)
{
    coord_ = newCoord;
    updated = true;
}

void TMapObject::MoveTo(double lat, double lon)
{
    // Any movement still under way is dropped, so the new one starts from the current coordinate,
    // not from where the old one would have ended.
    moveList_.clear();
    // Each point becomes one step, and getXY takes one step per call, so the glide lasts as many
    // placements as there are points: 21 for 20 steps.
    for (const TPointClass& step : InterpolateMovePoints(kMoveSteps, coord_.latuide, coord_.longtuide, lat, lon))
        moveList_.push_back(step);
}

void TMapObject::SetColor(TColor fgCol, TColor bgCol)
{
    fgColor_ = fgCol;
    bgColor_ = bgCol;
    // Both the object and its painter keep the colours; the caption reads the object's copy even
    // when there is no painter.
    if (pobj_) {
        pobj_->fgColor = fgCol;
        pobj_->bgColor = bgCol;
    }
    updated = true;
}

void TMapObject::SetPaintObject(std::unique_ptr<TPaintableObject> npobj)
{
    pobj_ = std::move(npobj);
    updated = true;
}

void TMapObject::SetPaint(QPainter* my_ca, int my_mapX, int my_mapY, double my_scale, const TMapRect& my_calc_rect,
                          const TMapRect& my_visible_rect, const TPaintMethod& my_paintmethod,
                          TBezierFlattener* flattener)
{
    ca = my_ca;
    mapX = my_mapX;
    mapY = my_mapY;
    scale = my_scale;
    calc_rect = my_calc_rect;
    visible_rect = my_visible_rect;
    paintmethod = my_paintmethod;
    passFlattener_ = flattener;
}

QPoint TMapObject::Place(const TMapPoint& mp, int originX, int originY, double s, const TMapRect& rect)
{
    const QPoint p = rect.LL2XY(mp);
    // The cached position is updated here, so Inside and the caption follow whatever was placed
    // last, including a movement step.
    _oldXY = QPoint(ScaledFromOrigin(p.x(), originX, s), ScaledFromOrigin(p.y(), originY, s));
    return _oldXY;
}

QPoint TMapObject::getXY(int originX, int originY, double s, const TMapRect& rect)
{
    // The coordinate takes part too: a text read into the object changes it
    // without marking the object updated.
    if (placed_ && !updated && moveList_.empty() && originX == _oldMapXY.x() && originY == _oldMapXY.y() &&
        s == _oldSCALE && SamePlacement(rect, _oldRECT) && coord_ == _oldMapPoint)
        return _oldXY;
    // The cache key is stored before a step is taken, so the next call with the same view only
    // reuses the position once the movement is over.
    _oldSCALE = s;
    _oldRECT = rect;
    _oldMapXY = QPoint(originX, originY);
    placed_ = true;
    if (!moveList_.empty()) {
        const TPointClass step = moveList_.front();
        moveList_.pop_front();
        const TMapPoint at{step.x, step.y};
        const bool ended = moveList_.empty();
        if (ended)
            SetCoord(at);
        Place(at, originX, originY, s, rect);
        _oldMapPoint = coord_;
        // SetCoord above sets updated; it is cleared here so that the next call with the same view
        // hits the cache.
        updated = false;
        // The handlers may start another movement; this step is done.
        if (OnMoveStep)
            OnMoveStep(this, at);
        if (ended && OnMoveEnd)
            OnMoveEnd(this, at);
        return _oldXY;
    }
    Place(coord_, originX, originY, s, rect);
    _oldMapPoint = coord_;
    updated = false;
    return _oldXY;
}

bool TMapObject::haveToPaint()
{
    // Only the glyph's coordinate is tested, so an object whose painter reaches into the view from
    // outside it is not drawn.
    return visible && visible_rect.inrect(coord_.latuide, coord_.longtuide);
}

const TMapRect* TMapObject::ViewMapRect() const
{
    // Null without a view; PainterMethod then leaves the painter with no map rectangle.
    return parent ? &parent->currentMapRect : nullptr;
}

QRect TMapObject::ClientRect() const
{
    // Empty without a painter or device, which makes the captioned object's screen test fall back
    // to the coordinate test.
    if (!ca || !ca->device())
        return QRect();
    return QRect(0, 0, ca->device()->width(), ca->device()->height());
}

TPaintMethod TMapObject::PainterMethod() const
{
    TPaintMethod pm = paintmethod;
    // Flashing of the main part is allowed only while this object is flashing, whatever the paint
    // method asks.
    if (!flashing)
        pm.main_flash = false;
    if (!pm.mapRect)
        pm.mapRect = ViewMapRect();
    return pm;
}

TBezierFlattener& TMapObject::Flattener()
{
    // A flattener handed in by SetPaint is shared; without one the object makes its own once and
    // keeps it.
    if (passFlattener_)
        return *passFlattener_;
    if (!ownFlattener_)
        ownFlattener_ = std::make_unique<TBezierFlattener>();
    return *ownFlattener_;
}

void TMapObject::Paint()
{
    if (!haveToPaint())
        return;
    // Calling getXY here advances any movement, so an object skipped by haveToPaint does not move
    // on.
    const QPoint xy = getXY(mapX, mapY, scale, calc_rect);
    if (pobj_ && ca)
        pobj_->Paint(*ca, xy.x(), xy.y(), PainterMethod(), float(scale));
}

bool TMapObject::Inside(int X, int Y)
{
    // The box is around the last placed position, so hits follow what was last painted; without a
    // painter it is 20 by 20 pixels centred on it.
    const QRect box = pobj_ ? pobj_->GetObjectRect(_oldXY.x(), _oldXY.y())
                            : QRect(_oldXY.x() - kBareObjectReach, _oldXY.y() - kBareObjectReach,
                                    2 * kBareObjectReach, 2 * kBareObjectReach);
    return box.contains(X, Y);
}

bool TMapObject::MouseUp(Qt::MouseButton, int, int)
{
    return false;
}

bool TMapObject::MouseDown(Qt::MouseButton, int, int)
{
    return false;
}

bool TMapObject::MouseMove(Qt::KeyboardModifiers, int, int)
{
    return false;
}

bool TMapObject::MouseLeftClick(int X, int Y)
{
    // Only the left and right click handlers see a hit test here; the base object reports every
    // click to its handler and lets it decide.
    return OnMouseClick ? OnMouseClick(this, Qt::LeftButton, Qt::NoModifier, X, Y) : false;
}

bool TMapObject::MouseRightClick(int X, int Y)
{
    return OnMouseClick ? OnMouseClick(this, Qt::RightButton, Qt::NoModifier, X, Y) : false;
}

bool TMapObject::MouseDoubleClick(int X, int Y)
{
    if (!OnDblClick)
        return false;
    // A double click has always reported the right button; handlers rely on it.
    OnDblClick(this, Qt::RightButton, Qt::NoModifier, X, Y);
    // True whenever a handler exists, whatever the handler does.
    return true;
}

// --- TLabeledMapObject ---------------------------------------------------------

TLabeledMapObject::TLabeledMapObject(TMapViewInterface* par, bool flstate)
    : TMapObject(par, flstate)
{
}

namespace {

// The bytes of every caption picture kept (GUI thread only).
std::size_t captionPictureBytes = 0;

}  // namespace

TLabeledMapObject::~TLabeledMapObject()
{
    // The destroyed object's picture leaves the shared byte count; its bytes were added by
    // MakeCaptionPicture.
    captionPictureBytes -= static_cast<std::size_t>(captionPicture_.image.sizeInBytes());
}

std::size_t TLabeledMapObject::CaptionPictureBytes()
{
    return captionPictureBytes;
}

const TMapTexts& TLabeledMapObject::Labels() const
{
    return parent ? parent->map_labels : DefaultTexts();
}

void TLabeledMapObject::SetCaption(const QString& caption)
{
    caption_ = caption;
    // A zero size makes drawCaption measure and wrap the new text before its next draw.
    lblSize = QPoint();
    if (parent)
        parent->OnObjectChange(this);
}

void TLabeledMapObject::SetCaptionColor(TColor color)
{
    captionColor_ = color;
}

void TLabeledMapObject::SetCaptionTextColor(TColor color)
{
    captionTextColor_ = color;
}

QPoint TLabeledMapObject::layoutCaption()
{
    const QPoint xy = getXY(mapX, mapY, scale, calc_rect);
    // The drag offset is kept in unscaled pixels and scaled here. Example: offset (10,-20), scale
    // 2, glyph at (100,100), size (50,14) gives the rectangle 120,60 to 172,79.
    const int left = ClampPixel(Round(lblDiff.x() * scale) + xy.x());
    const int top = ClampPixel(Round(lblDiff.y() * scale) + xy.y());
    // The sums are widened to 64 bits before clamping, so a caption near the pixel limit is pinned
    // instead of wrapping round.
    FCaptionR = TEdgeRect{left, top, ClampPixel(std::int64_t{left} + lblSize.x() + 2),
                          ClampPixel(std::int64_t{top} + lblSize.y() + 5)};
    return xy;
}

void TLabeledMapObject::updateCaptionSize()
{
    strCaption = WrapText(CaptionDrawFont(), caption_, kCaptionWrapWidth);
    // Five pixels are added to the wrapped width; layoutCaption then adds 2 more across and 5
    // down.
    lblSize = QPoint(strCaption.Width + 5, strCaption.Height);
}

namespace {

// Room around a caption's picture for the outline's anti-aliasing and the
// glyphs' overhang; the picture is cropped to what was drawn.
constexpr int kCaptionPictureMargin = 8;
// A pointer reaching farther from its caption's corner is drawn directly
// rather than widen the caption's picture.
constexpr int kCaptionPointerReach = 64;

// The balloon, then the wrapped text in the window-text colour, of a caption
// whose rectangle is `r` and whose measured size is `size`.
void DrawBalloonAndText(QPainter& painter, TBezierFlattener& flattener, const TEdgeRect& r, QPoint size,
                        const TWrapRecord& text, TColor captionColor, TColor fgColor)
{
    // Half sizes round down: a size of (50,14) makes half sizes 26 and 9, so the centre is 26 to
    // the right of and 9 below the rectangle's corner.
    const int hw = (size.x() + 2) / 2;
    const int hh = (size.y() + 5) / 2;
    const TFixedPoint centre = FixedPoint(double(r.Left) + hw, double(r.Top) + hh);
    // Two passes: the filled balloon at alpha 230, then the outline alone at alpha 200 in the
    // glyph's foreground colour.
    BalloonOutline(flattener, painter, centre, ToFixed(hw), ToFixed(hh), ToFixed(kBalloonRadius), 0,
                   Color32(captionColor, kBalloonFillAlpha), kBalloonFillAndOutline);
    BalloonOutline(flattener, painter, centre, ToFixed(hw), ToFixed(hh), ToFixed(kBalloonRadius), 0,
                   Color32(fgColor, kBalloonOutlineAlpha), kBalloonOutlineOnly);
    // The text is drawn in the window-text colour; CaptionTextColor is only
    // stored.
    const int lines = int(text.Lines.size());
    // The text rectangle starts one pixel higher for each wrapped line.
    const QRect textRect(QPoint(r.Left + 1, r.Top + 2 - lines), QPoint(r.Right - 1, r.Bottom - 1));
    DrawWrappedText(painter, textRect, text, clNone, clNone, clWindowText, false, 0);
}

}  // namespace

void TLabeledMapObject::drawCaption()
{
    // A label-like caption is shown only while the mouse is over the object; an empty caption and
    // a missing painter draw nothing.
    if ((label_like_hint && !mouse_here) || caption_.isEmpty() || !ca)
        return;
    ca->setFont(CaptionDrawFont());
    if (lblSize.x() == 0 || lblSize.y() == 0)
        updateCaptionSize();
    // This also places the glyph, so a movement step can be taken here before the glyph itself is
    // painted.
    const QPoint xy = layoutCaption();
    // A caption pushed against the pixel limits is not of its measured size,
    // a pointer reaching far from its balloon would make a large picture, and
    // a painter that scales, fades or mixes otherwise than by covering would
    // not lay the picture's pixels as it draws: drawn as it is then.
    const QPoint pointer = xy - QPoint(FCaptionR.Left, FCaptionR.Top);
    if (!PaintsPlainly(*ca) || FCaptionR.Right - FCaptionR.Left != lblSize.x() + 2 ||
        FCaptionR.Bottom - FCaptionR.Top != lblSize.y() + 5 || std::abs(pointer.x()) > kCaptionPointerReach ||
        std::abs(pointer.y()) > kCaptionPointerReach) {
        drawConnections(xy);
        DrawBalloonAndText(*ca, Flattener(), FCaptionR, lblSize, strCaption, captionColor_, fgColor_);
        return;
    }
    // The picture is remade only when one of its inputs changed; otherwise the cached image is
    // blitted.
    if (!CaptionPictureCurrent(pointer))
        MakeCaptionPicture(pointer);
    if (!captionPicture_.image.isNull())
        ca->drawImage(QPoint(FCaptionR.Left, FCaptionR.Top) + captionPicture_.offset, captionPicture_.image);
}

bool TLabeledMapObject::CaptionPictureCurrent(QPoint pointer) const
{
    const TCaptionPicture& p = captionPicture_;
    // The caption's position is not part of the key, only the pointer relative to it, so a panned
    // map reuses the picture.
    return p.size == lblSize && p.pointer == pointer && p.captionColor == captionColor_ && p.fgColor == fgColor_ &&
           p.hints == ca->renderHints() && p.lines == strCaption.Lines;
}

void TLabeledMapObject::MakeCaptionPicture(QPoint pointer)
{
    TCaptionPicture& p = captionPicture_;
    p.size = lblSize;
    p.pointer = pointer;
    p.captionColor = captionColor_;
    p.fgColor = fgColor_;
    p.hints = ca->renderHints();
    p.lines = strCaption.Lines;
    // The text may start above the rectangle by a pixel a line; the pointer
    // may reach beyond the rectangle on any side.
    const int width = lblSize.x() + 2;
    const int height = lblSize.y() + 5;
    // The picture grows to the left and upward when the pointer reaches that way. Example: pointer
    // (-20,30), two lines, size (50,14): left 28, top 10, and the image is 88 by 49 before
    // cropping.
    const int left = kCaptionPictureMargin + std::max(0, -pointer.x());
    const int top = kCaptionPictureMargin + std::max(int(strCaption.Lines.size()), -pointer.y());
    const TEdgeRect r{left, top, left + width, top + height};
    QImage image(left + std::max(width, pointer.x() + 1) + kCaptionPictureMargin,
                 top + std::max(height, pointer.y() + 1) + kCaptionPictureMargin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(p.hints);
        painter.setFont(CaptionDrawFont());
        // The pointer to the glyph lies under the balloon, as drawConnections
        // draws it.
        const QPoint triangle[] = {QPoint(r.Left, r.Top + 3), QPoint(r.Left, r.Top) + pointer,
                                   QPoint(r.Left, r.Top + 10)};
        // The pointer triangle is drawn without anti-aliasing, as drawConnections draws it; the
        // caller's hints come back for the balloon.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TColorToQColor(fgColor_, kConnectionAlpha));
        painter.drawPolygon(triangle, 3);
        painter.setRenderHints(p.hints);
        // A default pen and an empty brush are set before the balloon is drawn.
        painter.setPen(QPen());
        painter.setBrush(QBrush());
        DrawBalloonAndText(painter, Flattener(), r, lblSize, strCaption, captionColor_, fgColor_);
    }
    // Cropped to the pixels drawn.
    captionPictureBytes -= static_cast<std::size_t>(p.image.sizeInBytes());
    QPoint drawnTopLeft;
    p.image = CroppedToDrawn(image, drawnTopLeft);
    captionPictureBytes += static_cast<std::size_t>(p.image.sizeInBytes());
    // The offset moves the cropped image back, so that drawing it at the caption's corner plus the
    // offset lines up with the uncropped layout.
    p.offset = drawnTopLeft - QPoint(left, top);
}

void TLabeledMapObject::drawConnections(QPoint xy)
{
    if ((label_like_hint && !mouse_here) || !ca)
        return;
    // The triangle runs from the caption's left edge, 3 and 10 pixels below its top, to the
    // glyph's point.
    const QPoint triangle[] = {QPoint(FCaptionR.Left, FCaptionR.Top + 3), xy,
                               QPoint(FCaptionR.Left, FCaptionR.Top + 10)};
    const TPenBrushKeeper keeper(*ca);
    ca->setRenderHint(QPainter::Antialiasing, false);
    ca->setPen(Qt::NoPen);
    ca->setBrush(TColorToQColor(fgColor_, kConnectionAlpha));
    ca->drawPolygon(triangle, 3);
}

bool TLabeledMapObject::haveToPaint()
{
    if (!visible)
        return false;
    // Before the first layout the caption rectangle is all zero, so the object is painted once to
    // place its caption.
    if (FCaptionR.Left == 0 && FCaptionR.Right == 0)
        return true;
    // A caption within 100 pixels of the client area keeps the object painted even when its
    // coordinate is outside the visible rectangle.
    const QRect client = ClientRect().adjusted(-kCaptionScreenMargin, -kCaptionScreenMargin, kCaptionScreenMargin,
                                               kCaptionScreenMargin);
    if (!client.isEmpty() && FCaptionR.toQRect().intersects(client))
        return true;
    return TMapObject::haveToPaint();
}

void TLabeledMapObject::Paint()
{
    if (!haveToPaint())
        return;
    // The caption lies under the glyph.
    drawCaption();
    TMapObject::Paint();
}

bool TLabeledMapObject::inLabel(int x, int y)
{
    // The bounds are exclusive, so a press on the caption's border does not count as inside it.
    return FCaptionR.Left < x && x < FCaptionR.Right && FCaptionR.Top < y && y < FCaptionR.Bottom;
}

bool TLabeledMapObject::MouseDown(Qt::MouseButton, int x, int y)
{
    const bool inside = inLabel(x, y);
    if (inside) {
        // The press point and the offset at the press are kept, so that every move recomputes the
        // offset from them instead of adding small steps.
        dragged = true;
        leftXY = QPoint(x, y);
        lblDiffAtPress = lblDiff;
    }
    return inside;
}

bool TLabeledMapObject::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (dragged) {
        // The offset is kept unscaled, and measured from where the drag
        // started: steps of a pixel or two, each less than a picture pixel
        // at a scale above 1, would round away one by one.
        const double s = scale > 0 ? scale : 1;
        // Example: at scale 2 a drag of 40 pixels to the right moves the offset by 20 unscaled
        // pixels, from whatever it was at the press.
        lblDiff = QPoint(ClampPixel(lblDiffAtPress.x() + Round((double(x) - leftXY.x()) / s)),
                         ClampPixel(lblDiffAtPress.y() + Round((double(y) - leftXY.y()) / s)));
    }
    // Always false, so other objects still see the move.
    return false;
}

bool TLabeledMapObject::MouseUp(Qt::MouseButton, int, int)
{
    // True only when the release ends a drag that this object started.
    const bool wasDragged = dragged;
    dragged = false;
    return wasDragged;
}

bool TLabeledMapObject::ServeMouseHereOnClick(int x, int y)
{
    // Repainting right away shows or hides a label-like caption before the click is handled.
    mouse_here = Inside(x, y);
    Paint();
    return mouse_here;
}

bool TLabeledMapObject::MouseLeftClick(int X, int Y)
{
    // For a label-like caption a hit on the glyph is enough and the caption test is skipped;
    // otherwise only a click inside the caption counts.
    const bool hit = (label_like_hint && ServeMouseHereOnClick(X, Y)) || inLabel(X, Y);
    if (!hit)
        return false;
    // A handler takes the place of the menu, and its result is the click's result.
    if (OnMouseClick)
        return OnMouseClick(this, Qt::LeftButton, Qt::NoModifier, X, Y);
    ShowMenu(X, Y);
    return true;
}

bool TLabeledMapObject::MouseRightClick(int X, int Y)
{
    const bool hit = (label_like_hint && ServeMouseHereOnClick(X, Y)) || inLabel(X, Y);
    if (!hit)
        return false;
    // On a right click the menu is shown after the handler, whatever it returned; without a
    // handler the click counts as handled.
    const bool served = OnMouseClick ? OnMouseClick(this, Qt::RightButton, Qt::NoModifier, X, Y) : true;
    ShowMenu(X, Y);
    return served;
}

bool TLabeledMapObject::MouseDoubleClick(int X, int Y)
{
    const bool hit = (label_like_hint && ServeMouseHereOnClick(X, Y)) || inLabel(X, Y);
    if (!hit || !OnDblClick)
        return false;
    // Unlike the base object, the result is the handler's own.
    return OnDblClick(this, Qt::RightButton, Qt::NoModifier, X, Y);
}

bool TLabeledMapObject::ZoomInAvailable() const
{
    return parent && parent->ms && parent->ms->isThereZoomInMap(coord_.latuide, coord_.longtuide);
}

bool TLabeledMapObject::ZoomOutAvailable() const
{
    return parent && parent->ms && parent->ms->isThereZoomOutMap(coord_.latuide, coord_.longtuide);
}

void TLabeledMapObject::ShowMenu(int /*X*/, int /*Y*/)
{
    if (!menu || !parent)
        return;
    std::vector<TMapMenuItem>& items = menu->items;
    auto item = [&items](std::size_t i) { return i < items.size() ? &items[i] : nullptr; };
    // Items found missing from a short menu are skipped; the item at position 2 is left as it is.
    if (TMapMenuItem* remove = item(kItemRemove)) {
        remove->visible = true;
        remove->enabled = can_be_removed;
    }
    if (TMapMenuItem* protect = item(kItemProtect))
        protect->visible = false;
    const bool zoomIn = ZoomInAvailable();
    const bool zoomOut = ZoomOutAvailable();
    // The best map follows zoom in and the worst map follows zoom out.
    for (auto [index, enabled] : {std::pair{kItemZoomIn, zoomIn}, std::pair{kItemZoomOut, zoomOut},
                                  std::pair{kItemBestMap, zoomIn}, std::pair{kItemWorstMap, zoomOut}}) {
        if (TMapMenuItem* i = item(index))
            i->enabled = enabled;
    }
    // The menu pops up at the caption's bottom-left corner, whatever point was clicked.
    const int chosen = parent->PopupObjectMenu(*menu, QPoint(FCaptionR.Left, FCaptionR.Bottom));
    RunMenuItem(chosen);
}

void TLabeledMapObject::RunMenuItem(int index)
{
    // A negative index, or one past the end, runs nothing.
    if (!menu || index < 0 || std::size_t(index) >= menu->items.size())
        return;
    const TMapMenuItem& item = menu->items[std::size_t(index)];
    // A disabled item, or one without an action, is ignored, as is a name that MenuHandler does
    // not know.
    if (!item.enabled || item.action.isEmpty())
        return;
    // The handler may replace the menu; the name is all it needs.
    const QString action = item.action;
    if (const TMenuHandler handler = MenuHandler(action))
        (this->*handler)();
}

const TMenuHandlerTable& TLabeledMapObject::LabeledMenuHandlers()
{
    static const TMenuHandlerTable table = {
        {QStringLiteral("MenuOnRemoveEventClick"), &TLabeledMapObject::MenuOnRemoveEventClick},
        {QStringLiteral("MenuOnProtectClick"), &TLabeledMapObject::MenuOnProtectClick},
        {QStringLiteral("MenuOnZoomInClick"), &TLabeledMapObject::MenuOnZoomInClick},
        {QStringLiteral("MenuOnZoomOutClick"), &TLabeledMapObject::MenuOnZoomOutClick},
        {QStringLiteral("MenuOnBestMapClick"), &TLabeledMapObject::MenuOnBestMapClick},
        {QStringLiteral("MenuOnWorstMapClick"), &TLabeledMapObject::MenuOnWorstMapClick},
    };
    return table;
}

TMenuHandler TLabeledMapObject::MenuHandler(const QString& name) const
{
    // A linear search by name; null for a name no handler has.
    for (const auto& [handlerName, handler] : LabeledMenuHandlers()) {
        if (handlerName == name)
            return handler;
    }
    return nullptr;
}

void TLabeledMapObject::MenuAddMapItems()
{
    if (!menu)
        MenuCreate();
    // Bound by position in the standard menu.
    static const char* const kActions[] = {"MenuOnRemoveEventClick", "MenuOnProtectClick", "",
                                           "MenuOnZoomInClick",      "MenuOnZoomOutClick", "MenuOnBestMapClick",
                                           "MenuOnWorstMapClick"};
    const TMapTexts& texts = Labels();
    // The items are appended, so calling this again adds a second set. A missing or non-numeric
    // tag becomes 0, and items past the seventh get no action.
    for (qsizetype i = 0; i < texts.label_ObjMenuItems.size(); ++i) {
        TMapMenuItem item;
        item.caption = texts.label_ObjMenuItems[i];
        item.tag = i < texts.label_ObjMenuItemTags.size() ? StrToIntDef(texts.label_ObjMenuItemTags[i], 0) : 0;
        if (std::size_t(i) < std::size(kActions))
            item.action = QString::fromLatin1(kActions[i]);
        MenuItemAdd(item);
    }
}

void TLabeledMapObject::MenuClear()
{
    menu.reset();
}

void TLabeledMapObject::MenuCreate()
{
    menu = std::make_unique<TMapMenuModel>();
}

TMapMenuItem& TLabeledMapObject::MenuItemAdd(const TMapMenuItem& mi)
{
    if (!menu)
        MenuCreate();
    // The returned reference lasts only until the next item is added, which may move the items.
    menu->items.push_back(mi);
    return menu->items.back();
}

void TLabeledMapObject::MenuSet(std::unique_ptr<TMapMenuModel> nm)
{
    menu = std::move(nm);
}

void TLabeledMapObject::MenuOnRemoveEventClick()
{
    // The flag is set even for a protected object, so the view's removal is not refused.
    can_be_removed = true;
    // The view takes the object out of its layer now and destroys it once
    // the event loop is back: this handler still runs on it.
    if (parent)
        parent->DeleteObjectByObject(this);
}

void TLabeledMapObject::MenuOnProtectClick()
{
    // Protecting toggles, and the protect item's check mark shows protection as the opposite of
    // removability.
    can_be_removed = !can_be_removed;
    if (menu && menu->items.size() > kItemProtect)
        menu->items[kItemProtect].checked = !can_be_removed;
}

void TLabeledMapObject::MenuOnZoomInClick()
{
    if (parent)
        parent->zoomInMap(coord_);
}

void TLabeledMapObject::MenuOnZoomOutClick()
{
    if (parent)
        parent->zoomOutMap(coord_);
}

void TLabeledMapObject::MenuOnBestMapClick()
{
    if (parent)
        parent->zoomMaxFitMap(coord_);
}

void TLabeledMapObject::MenuOnWorstMapClick()
{
    if (parent)
        parent->zoomMinFitMap(coord_);
}

// --- factories and helpers ---------------------------------------------------------

std::unique_ptr<TPaintableObject> CreatePaintableByType(const QString& className)
{
    // The painter is chosen by class name; an unknown name gives null.
    if (className == QLatin1String(TPaintableObject::kClassName))
        return std::make_unique<TPaintableObject>();
    if (className == QLatin1String(TGPSPObject::kClassName))
        return std::make_unique<TGPSPObject>();
    if (className == QLatin1String(TSectorPObject::kClassName))
        return std::make_unique<TSectorPObject>();
    return nullptr;
}

std::vector<TPointClass> InterpolateMovePoints(int steps, double fromLat, double fromLon, double toLat, double toLon)
{
    // Example: 20 steps make n 19, so points k 0 to 19 (the first being the start) and then the
    // exact target: 21 points. Fewer than 3 steps make n 2 and 4 points.
    const int n = steps < 3 ? 2 : steps - 1;
    std::vector<TPointClass> points;
    points.reserve(std::size_t(n) + 2);
    for (int k = 0; k <= n; ++k)
        points.push_back(TPointClass{fromLat + k * (toLat - fromLat) / n, fromLon + k * (toLon - fromLon) / n});
    // The target is added exactly, so the last step lands on it without the rounding of the
    // division above.
    points.push_back(TPointClass{toLat, toLon});
    return points;
}

bool PointInPolygonXY(QPoint p, const std::vector<QPoint>& polygon)
{
    bool inside = false;
    if (polygon.empty())
        return inside;
    // j trails i, so each pass looks at the edge between a vertex and the one before it, starting
    // with the closing edge from the last vertex.
    std::size_t j = polygon.size() - 1;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const QPoint a = polygon[i];
        const QPoint b = polygon[j];
        // The half-open test counts a vertex shared by two edges once and skips horizontal edges,
        // so the division below never divides by zero.
        if ((a.y() <= p.y() && p.y() < b.y()) || (b.y() <= p.y() && p.y() < a.y())) {
            const double crossing =
                (double(b.x()) - a.x()) * (double(p.y()) - a.y()) / (double(b.y()) - a.y()) + a.x();
            // Crossings to the right of the point toggle the result (even-odd rule). Example:
            // square (0,0),(10,0),(10,10),(0,10) and point (5,5): only the edge at x 10 lies to
            // the right, so the point is inside.
            if (p.x() < crossing)
                inside = !inside;
        }
        j = i;
    }
    return inside;
}

int UtcOffsetMinutes(double localTime)
{
    const TDateTimeParts p = DecodeDateTime(localTime);
    // The decoded parts become a local time with no milliseconds; the offset in force at that
    // local instant is taken, in minutes.
    const QDateTime local(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return local.offsetFromUtc() / 60;
}

double UtcOffsetHours(double localTime)
{
    // Example: a local offset of 330 minutes gives 5.5 hours.
    return UtcOffsetMinutes(localTime) / 60.0;
}
