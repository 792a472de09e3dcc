#pragma once
// The shapes a user draws on the map: a point with a radius, a region, a
// corridor along a line and a rectangle, with their menu, property dialogs
// and texts; and the helpers that turn their metres into degrees and their
// points into a length caption.

#include "core/base/Geo.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMapRect.h"
#include "monitoring/map/uMapViewInterface.h"

#include <QString>

#include <memory>
#include <vector>

// The rectangle that turns metres into degrees around a user object: 3000 x
// 3000 pixels near 42.08 N 24.46 E. Stored texts hold extents computed with
// it, so it stays as it is even far from there, where it is only an
// approximation.
TMapRect RadiusReferenceRect();

// A distance in metres around `coord` as extents in degrees (through the
// reference rectangle): the pixel p of coord, d the pixel length of the
// distance, and the position of (p.x + d, p.y + d) measured from coord.
struct TDegreeExtents {
    double lon = 0;  // |longitude difference|
    double lat = 0;  // |latitude difference|
};
TDegreeExtents MetresToDegreeExtents(const TMapPoint& coord, int metres);

// The length caption of a line object: the sum of the great-circle distances
// between consecutive points, "%.2f km".
QString LinePathCaption(const TMapPointsArray& points);

// The base of the shapes a user draws: the user-object menu (edit, remove,
// zoom), the `editable` switch the view sets, and the property dialog.
class TUserObjects : public TLabeledMapObject {
public:
    static constexpr const char* kClassName = "TUserObjects";
    // Positions of the edit and remove items in the user-object menu.
    static constexpr int kEditItem = 0;
    static constexpr int kRemoveItem = 1;

    TUserObjects(TMapViewInterface* par, bool flstate);

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    // The captioned reader; a text it cannot read leaves what it read so far.
    void InitFromString(const TMapTexts& labels, const QString& data) override;
    // Items 0 (edit) and 1 (remove) shown as the object is editable, 0
    // enabled; zoom items 3 and 4 enabled as the catalogue has a more
    // detailed or coarser map at Coord; the view shows the menu below the
    // caption and the chosen item's handler runs.
    void ShowMenu(int X, int Y) override;
    // The user-object menu from the view's texts, bound by position.
    void MenuAddMapItems() override;
    TMenuHandler MenuHandler(const QString& name) const override;

    // Opens the class's property dialog through the view and answers whether
    // the user confirmed it; this base class has no dialog.
    virtual bool EditEvent();
    void MenuOnEditEventClick();

    bool editable() const { return FEditable; }
    // Shows or hides menu items 0 and 1 where they exist.
    void setEditable(bool value);

protected:
    // The dialog of a kind filled with the object's caption, colour and
    // `size`; after OK the caption and colours are taken over and the edited
    // size handed back.
    bool EditThroughView(TObjectDialogKind kind, int& size);
    // Reads the captioned fields, ignoring any failure.
    void ReadUserObjectText(const TMapTexts& labels, const QString& data);

    bool FEditable = false;
};

// A point with a radius in metres, drawn by a sector painter as a circle.
class TUserPointMapObject : public TUserObjects {
public:
    static constexpr const char* kClassName = "TUserPointMapObject";
    using TUserObjects::TUserObjects;

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;
    bool EditEvent() override;

    int Radius() const { return FRadius; }
    // Stores the radius; with a sector painter, makes it the sector's reach
    // and the degree extents gRadiusX/gRadiusY (reference rectangle).
    void SetRadius(int value);

    double gRadiusX = 0;  // the radius as a longitude extent, degrees
    double gRadiusY = 0;  // the radius as a latitude extent, degrees

protected:
    // Writes the point's fields and the captioned text (without type).
    QString PointObjectText() const;
    void ReadPointObjectText(const TMapTexts& labels, const QString& data);

    int FRadius = 0;  // metres
};

// A polygon the user draws and edits point by point.
class TUserRegionMapObject : public TUserObjects {
public:
    static constexpr const char* kClassName = "TUserRegionMapObject";
    // A point is under the mouse closer than this on both axes.
    static constexpr int kPointHoverPixels = 8;
    // Half side of the square on the point under the mouse.
    static constexpr int kHoverSquareHalf = 5;

    TUserRegionMapObject(TMapViewInterface* par, bool flstate);
    ~TUserRegionMapObject() override;

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint() override;
    bool haveToPaint() override { return visible; }
    // The polygon of the points' pixels of the last paint.
    bool Inside(int X, int Y) override;
    bool MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;
    bool EditEvent() override;

    // Appends a point with its painter (owned; none gives a plain painter),
    // not placed yet.
    virtual void AddVertex(const TMapPoint& mp, std::unique_ptr<TPaintableObject> po = nullptr);
    // Removes point `index` when there is one; the points after it move one
    // place down and are placed again. Marks the object updated either way.
    void DeletePoint(int index);
    // Moves point `index` when there is one; marks the object updated
    // either way.
    void ChangePoint(int index, double lat, double lon);
    // The pixel of point ob in a pass, computed afresh.
    QPoint getPointXY(int mapX, int mapY, double scale, const TMapRect& calc_rect, int ob) const;

    int objectsCount() const { return int(objects.size()); }
    const TAddObjectsRecord& point(int i) const { return objects[std::size_t(i)]; }
    TPaintableObject* pointPainter(int i) const { return objects[std::size_t(i)].obj.get(); }

    int mouseOverPoint = -1;  // point under the mouse; -1 none
    int clickedPoint = -1;    // point being dragged; -1 none

protected:
    // Appends without the after-change work of AddVertex.
    void AppendVertex(const TMapPoint& mp, std::unique_ptr<TPaintableObject> po);
    // Runs after points were added: a line renews its length caption.
    virtual void PointsChanged() {}
    // Stores every point's pixel of the pass in its record.
    void PlacePoints();
    // "objectsCount=n" and the points, then the captioned text (without type).
    QString PolygonObjectText() const;
    void ReadPolygonObjectText(const TMapTexts& labels, const QString& data);

    std::vector<TAddObjectsRecord> objects;
};

// A corridor of a width in metres along a line of points, with the line's
// length shown at its last point.
class TUserLineObject : public TUserRegionMapObject {
public:
    static constexpr const char* kClassName = "TUserLineObject";
    // A corridor that names no width is this wide, metres.
    static constexpr double kDefaultWidth = 100;

    using TUserRegionMapObject::TUserRegionMapObject;

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint() override;
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;
    bool EditEvent() override;

    double size() const { return FSize; }
    void setSize(double metres) { FSize = metres; }

protected:
    // Every painter's caption but the last is cleared; the last shows the
    // length of the line.
    void PointsChanged() override;

    double FSize = kDefaultWidth;  // corridor width, metres
};

// A rectangle between Coord and a second corner.
class TUserRectObject : public TUserPointMapObject {
public:
    static constexpr const char* kClassName = "TUserRectObject";
    using TUserPointMapObject::TUserPointMapObject;

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint() override;
    // Strictly inside the rectangle of the last paint, whichever corner was
    // drawn first.
    bool Inside(int X, int Y) override;
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;
    bool EditEvent() override;

    const TMapPoint& Coord2() const { return FCoord2; }
    // Sets the opposite corner and marks the object updated.
    void SetCoord2(const TMapPoint& value);
    // The corners' pixels of the last paint: xy top-left, xy2 bottom-right.
    QPoint xy;
    QPoint xy2;

private:
    // gRadiusX/gRadiusY as the signed extents from Coord to Coord2.
    void ExtentsFromCorners();

    TMapPoint FCoord2;
};
