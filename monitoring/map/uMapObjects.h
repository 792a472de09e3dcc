#pragma once
// The things drawn over a map: the base map object (a point with a painter,
// placed through its view's map rectangle and cached while nothing changes),
// the captioned object with its balloon caption and popup menu, the factories
// that make objects from the class names stored in object texts, and the
// shared drawing constants.

#include "core/base/Geo.h"
#include "monitoring/map/MapMenuModel.h"
#include "monitoring/map/uMapPainters.h"
#include "monitoring/map/uMapRect.h"
#include "monitoring/map/uTextRender.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TBezierFlattener;
class TMapObject;
class TMapTexts;
class TMapViewInterface;

// One step of a movement: x is the latitude, y the longitude.
struct TPointClass {
    double x = 0;
    double y = 0;
};

// A pixel position that has not been placed yet.
constexpr QPoint kNotPlaced(-99999, -99999);

// A rectangle by its edges as the caption rules state them: Right and Bottom
// lie just outside it.
struct TEdgeRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // The pixels of the rectangle as Qt's rectangle.
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    bool operator==(const TEdgeRect&) const = default;
};

// One point of a multi-point object: its painter (owned, may be absent), its
// position and its pixel at the last paint.
struct TAddObjectsRecord {
    std::unique_ptr<TPaintableObject> obj;
    TMapPoint coord;
    QPoint xy = kNotPlaced;
};

// A click handler: answers whether it served the click.
using TMyMouseEvent =
    std::function<bool(TMapObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMapObjectMoveEvent = std::function<void(TMapObject* sender, const TMapPoint& pnt)>;
// Draws something at point i of a multi-point object, at its pixel xy.
using TPaintItem = std::function<void(QPainter& ca, int i, QPoint xy)>;


// The caption font of map objects.
inline constexpr const char* kCaptionFontName = "Verdana";
constexpr int kCaptionFontSize = 8;
// The captions' font (kCaptionFontName at kCaptionFontSize points), made at
// its first use, after the application started, and shared by every paint.
const QFont& CaptionDrawFont();
// Captions wrap at this width in pixels.
constexpr int kCaptionWrapWidth = 180;
// Default caption colour (red 196, green 255, blue 255) and text colour.
constexpr TColor kDefaultCaptionColor = 0x00FFFFC4;
constexpr TColor kDefaultCaptionTextColor = 0;

// A point on the map with a painter. Objects belong to a view, which hands
// each object the parameters of every paint pass.
class TMapObject {
public:
    static constexpr const char* kClassName = "TMapObject";

    // Visible, removable and flashing, with a plain painter of size 5 at (0, 0).
    // `flstate` is kept for the callers that pass it; it changes nothing.
    TMapObject(TMapViewInterface* par, bool flstate);
    virtual ~TMapObject();
    TMapObject(const TMapObject&) = delete;
    TMapObject& operator=(const TMapObject&) = delete;

    virtual QString ClassName() const { return QString::fromLatin1(kClassName); }

    // Draws the glyph at the placed position of the pass set by SetPaint.
    virtual void Paint();
    // Visible and inside the pass's visible rectangle.
    virtual bool haveToPaint();
    virtual bool MouseUp(Qt::MouseButton button, int x, int y);
    virtual bool MouseDown(Qt::MouseButton button, int x, int y);
    virtual bool MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual bool MouseLeftClick(int X, int Y);
    virtual bool MouseRightClick(int X, int Y);
    virtual bool MouseDoubleClick(int X, int Y);
    // The painter's hit box around the last placed position (a 20 x 20 box
    // without a painter), right and bottom edges excluded.
    virtual bool Inside(int X, int Y);
    // The parameters of a paint pass. `my_ca` paints on the pass's picture;
    // `flattener` draws the captions' outlines (none: the object's own).
    virtual void SetPaint(QPainter* my_ca, int my_mapX, int my_mapY, double my_scale,
                          const TMapRect& my_calc_rect, const TMapRect& my_visible_rect,
                          const TPaintMethod& my_paintmethod, TBezierFlattener* flattener = nullptr);
    virtual QString toString(bool includeType) const;
    virtual QString toKML(const QString& descr) const;
    virtual void InitFromString(const TMapTexts& labels, const QString& data);

    // Stores the coordinate and marks the object updated.
    void SetCoord(const TMapPoint& newCoord);
    const TMapPoint& Coord() const { return coord_; }
    // Starts a movement of 21 steps to the target, one step per placement.
    void MoveTo(double lat, double lon);
    bool IsMoving() const { return !moveList_.empty(); }
    void SetColor(TColor fgCol, TColor bgCol);
    // Takes the painter (none allowed) and frees the old one.
    void SetPaintObject(std::unique_ptr<TPaintableObject> npobj);
    TPaintableObject* pobj() const { return pobj_.get(); }
    // The pixel of the object in a pass, cached while nothing changed; during
    // a movement each call takes the next step.
    QPoint getXY(int mapX, int mapY, double scale, const TMapRect& calc_rect);
    // The screen position of the last placement.
    QPoint lastXY() const { return _oldXY; }
    TColor fgColor() const { return fgColor_; }
    TColor bgColor() const { return bgColor_; }

    QString grp_name;   // a group name the view gives; a layer text's route name
    QString obj_name;   // the object's name in its layer
    bool can_be_removed = true;
    TMapViewInterface* parent = nullptr;
    bool updated = false;  // position or painter changed since the last placement
    bool flashing = true;
    QVariant data;      // the owner's
    double timestamp = 0;  // TDateTime of the position, local time; 0 = none
    QString kml_style;
    bool mouse_here = false;
    bool visible = true;
    TMyMouseEvent OnMouseClick;
    TMyMouseEvent OnDblClick;
    TMapObjectMoveEvent OnMoveStep;
    TMapObjectMoveEvent OnMoveEnd;

    // The pass set by SetPaint.
    QPainter* ca = nullptr;
    int mapX = 0;
    int mapY = 0;
    double scale = 1;
    TMapRect calc_rect;
    TMapRect visible_rect;
    TPaintMethod paintmethod;

protected:
    // The object's paint method for its painter: main_flash cleared when the
    // object does not flash, the view's map rectangle filled in.
    TPaintMethod PainterMethod() const;
    // The view's current map rectangle, or none.
    const TMapRect* ViewMapRect() const;
    // The client area of the pass's picture; empty without one.
    QRect ClientRect() const;
    TBezierFlattener& Flattener();
    // Writes the fields of TMapObject (without type).
    QString MapObjectText() const;
    // Reads the fields of TMapObject.
    void ReadMapObjectText(const TMapTexts& labels, const QString& data);

    TMapPoint coord_;
    TColor fgColor_ = 0;
    TColor bgColor_ = 0;
    std::unique_ptr<TPaintableObject> pobj_;
    TBezierFlattener* passFlattener_ = nullptr;
    std::unique_ptr<TBezierFlattener> ownFlattener_;

    // The placement cache.
    TMapPoint _oldMapPoint;
    TMapRect _oldRECT;
    QPoint _oldMapXY;
    QPoint _oldXY;
    double _oldSCALE = 0;
    bool placed_ = false;
    std::deque<TPointClass> moveList_;

private:
    QPoint Place(const TMapPoint& mp, int mapX, int mapY, double scale, const TMapRect& calc_rect);
};

class TLabeledMapObject;
// A menu handler of a captioned object (or of a descendant, cast to this).
using TMenuHandler = void (TLabeledMapObject::*)();
// Handler names to handlers, one table per class.
using TMenuHandlerTable = std::vector<std::pair<QString, TMenuHandler>>;

// A map object with a balloon caption, caption dragging and a popup menu.
class TLabeledMapObject : public TMapObject {
public:
    static constexpr const char* kClassName = "TLabeledMapObject";

    // Caption offset (10, -20), caption colour kDefaultCaptionColor, no menu.
    TLabeledMapObject(TMapViewInterface* par, bool flstate);
    ~TLabeledMapObject() override;
    // The pixels of all captions' kept pictures, in bytes.
    static std::size_t CaptionPictureBytes();

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint() override;
    bool haveToPaint() override;
    bool MouseUp(Qt::MouseButton button, int x, int y) override;
    bool MouseDown(Qt::MouseButton button, int x, int y) override;
    bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    bool MouseLeftClick(int X, int Y) override;
    bool MouseRightClick(int X, int Y) override;
    bool MouseDoubleClick(int X, int Y) override;
    QString toString(bool includeType) const override;
    QString toKML(const QString& descr) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;

    // Strictly inside the caption rectangle of the last paint.
    virtual bool inLabel(int x, int y);
    // mouse_here from Inside, then a paint; answers mouse_here.
    virtual bool ServeMouseHereOnClick(int x, int y);
    // Enables the items for the object's state and has the view show the
    // menu; runs the handler of the item chosen.
    virtual void ShowMenu(int X, int Y);
    // The balloon's pointer from the caption to the glyph.
    virtual void drawConnections(QPoint xy);
    // The standard object menu from the view's texts.
    virtual void MenuAddMapItems();
    // The handler bound to an action name, or none. Descendants with handlers
    // of their own look in their table first, then here.
    virtual TMenuHandler MenuHandler(const QString& name) const;

    // The name, description and time-stamp lines of the object's placemark.
    QString getKMLCaptionAndDescription(const QString& descr) const;

    const QString& Caption() const { return caption_; }
    // Clears the measured size and tells the view.
    void SetCaption(const QString& caption);
    TColor CaptionColor() const { return captionColor_; }
    TColor CaptionTextColor() const { return captionTextColor_; }
    void SetCaptionColor(TColor color);
    void SetCaptionTextColor(TColor color);
    void drawCaption();
    void updateCaptionSize();
    QPoint layoutCaption();

    // The menu, absent until made or read.
    TMapMenuModel* Menu() const { return menu.get(); }
    void MenuClear();
    void MenuCreate();
    TMapMenuItem& MenuItemAdd(const TMapMenuItem& mi);
    void MenuSet(std::unique_ptr<TMapMenuModel> nm);
    // Runs the handler of a menu item, when it has one.
    void RunMenuItem(int index);

    void MenuOnRemoveEventClick();
    void MenuOnProtectClick();
    void MenuOnZoomInClick();
    void MenuOnZoomOutClick();
    void MenuOnBestMapClick();
    void MenuOnWorstMapClick();

    std::unique_ptr<TMapMenuModel> menu;
    QString Description;  // the placemark's description
    QPoint lblDiff{10, -20};  // caption offset from the point, unscaled pixels
    QPoint lblSize;           // caption size; 0 means measure again
    bool label_like_hint = false;  // the caption shows only while the mouse is on the object
    TEdgeRect FCaptionR;      // the caption's screen rectangle of the last paint
    bool dragged = false;
    TWrapRecord strCaption;
    QPoint leftXY;            // where the drag of the caption started
    QPoint lblDiffAtPress;    // lblDiff when it started

protected:
    // The menu handlers of this class.
    static const TMenuHandlerTable& LabeledMenuHandlers();
    // Whether the view's catalogue has a more detailed / coarser map at Coord.
    bool ZoomInAvailable() const;
    bool ZoomOutAvailable() const;
    // The view's texts, or the defaults without a view.
    const TMapTexts& Labels() const;
    // Writes the fields of TLabeledMapObject (without type).
    QString LabeledObjectText() const;
    // Reads the fields of TLabeledMapObject.
    void ReadLabeledObjectText(const TMapTexts& labels, const QString& data);

    QString caption_;
    TColor captionColor_ = kDefaultCaptionColor;
    TColor captionTextColor_ = kDefaultCaptionTextColor;

private:
    // The balloon and text of the caption as drawn last, on a transparent
    // picture, with what they were drawn from: kept until the wrapped text,
    // the caption size or a colour changes. Where the caption sits (the map's
    // origin, the scale, the caption offset) is not part of it.
    struct TCaptionPicture {
        QImage image;
        QPoint offset;  // the picture's top-left from the caption rectangle's
        QPoint pointer; // the glyph from the caption rectangle's top-left
        QStringList lines;
        QPoint size;
        TColor captionColor = 0;
        TColor fgColor = 0;
        QFlags<QPainter::RenderHint> hints;
    };
    TCaptionPicture captionPicture_;
    // Whether captionPicture_ shows the caption as it is now, its pointer
    // ending at `pointer` from the caption rectangle's top-left.
    bool CaptionPictureCurrent(QPoint pointer) const;
    // Draws the pointer (as this class's drawConnections draws it), the
    // balloon and the text into captionPicture_ afresh.
    void MakeCaptionPicture(QPoint pointer);
};

// "TPaintableObject", "TGPSPObject" or "TSectorPObject"; none for any other name.
std::unique_ptr<TPaintableObject> CreatePaintableByType(const QString& className);

// The steps of a movement: with n = 2 when steps < 3, else steps - 1, the
// points from + k (to - from) / n for k = 0..n, then the end point once more.
std::vector<TPointClass> InterpolateMovePoints(int steps, double fromLat, double fromLon, double toLat,
                                               double toLon);

// Even-odd crossing test over pixel vertices: an edge (i, j), j the previous
// vertex, counts when y lies in [yi, yj) or [yj, yi) and x lies left of the
// crossing. A point on a left or top edge is inside, on a right or bottom
// edge outside.
bool PointInPolygonXY(QPoint p, const std::vector<QPoint>& polygon);

// The local offset from UTC at a local time (TDateTime), from the time-zone
// database, in minutes and in hours (5.5 in a zone half an hour off).
int UtcOffsetMinutes(double localTime);
double UtcOffsetHours(double localTime);
