#pragma once
// The route objects of an account's routes (geofences): circular points,
// polygons, corridors along a line, rectangles and a moving vehicle, read
// from the items of the server's route-list reply, and the whole-number
// geometry they are tested with. The route checker (core/routes/TrackChecker.h)
// owns them.

#include "core/base/Geo.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// Route geometry counts degrees in units of 1/100000, rounded half to even:
// the server derives its box sizes and corridor widths in the same units.
constexpr int kUnitsPerDegree = 100000;

// Degrees in units; a value beyond the whole-number range is clamped and one
// that is no number gives 0, so no input reaches undefined arithmetic.
int DegreesToUnits(double degrees);

// A position in units. X is the longitude and Y the latitude, except in the
// rectangle object, whose X is the latitude.
struct TUnitPoint {
    int X = 0;
    int Y = 0;

    bool operator==(const TUnitPoint&) const = default;
};
using TMyPointArray = std::vector<TUnitPoint>;

// A box in units: Left and Right on X, Top and Bottom on Y, Left <= Right and
// Top <= Bottom once set.
struct TUnitRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const TUnitRect&) const = default;
};

// Even-odd crossing count. The crossing abscissa is computed exactly (its
// product in 128 bits, the division cut toward zero), so shapes of any size
// give the geometric answer. A point on a lower edge may count inside, on an
// upper edge outside.
bool PointInPolygonEvenOdd(TUnitPoint p, const TUnitPoint* vertices, std::size_t count);
bool PointInPolygonEvenOdd(TUnitPoint p, const TMyPointArray& vertices);
// Left < X < Right and Top < Y < Bottom: a point on the border is outside.
bool PointStrictlyInRect(TUnitPoint p, const TUnitRect& r);

// The value of `key` in a map-object text of "|key=value|" items: the text
// after the first "|" + key + "=" up to the next "|". A key without a "|"
// before it is not found, and a last value without a "|" after it reads as
// empty; either gives "". Keys compare case-sensitively.
QString GetPipeKeyValue(const QString& text, const QString& key);

// A real number as map-object texts store it: at most 15 significant digits,
// "." as the separator, fixed notation for 1E-4 <= |value| < 1E15 and "1E-5"
// style outside it ("1.5E20", "-2E-7"); 0 and -0 give "0". A single-precision
// value is widened first, so (float)45.3 gives "45.2999992370605". Non-finite
// values give "NAN", "INF" and "-INF", which the readers take as unreadable.
QString ObjectTextReal(double value);

// A caption as map-object texts store it, made readable again: "<SEP>" gives
// "|", and "<CR><LF>", "<CR>", "<LF>" (the writers' escapes of a line break)
// as well as a raw CR or CR LF give the caption markup's "<br>". A lone raw LF
// is kept. Every reader of a caption ("lbl.capt") goes through this.
QString UnescapeObjectCaption(const QString& text);

// ExtractToken (core/base/String_Routines.h) over a view: the text before the
// first `sep`, which is taken off `rest` with the separator; without one the
// whole rest. The route-list reader takes many tokens from one long line and
// never copies its rest.
QStringView ExtractTokenView(QStringView& rest, QStringView sep);

// The two fields of a vertex in a map-object text: "coord.<i>.lat" and
// "coord.<i>.lon".
enum class TVertexAxis { Lat, Lon };

// Every key of a map-object text with the value GetPipeKeyValue gives for it,
// read in one pass, so an object of many vertices is read in linear time. The
// vertex fields spelt as the writers spell them (no sign, no leading zero) are
// held by number in a table, every other key by its text. The reader keeps a
// shared copy of the text (a QString copies no characters) and holds views
// into it.
class TPipeKeyValues {
public:
    explicit TPipeKeyValues(const QString& text);

    bool Contains(QStringView key) const { return Find(key).has_value(); }
    // GetPipeKeyValue of the text.
    QString Value(QStringView key) const;
    double Real(QStringView key, double def) const;
    int Integer(QStringView key, int def) const;

    // The value of the writers' key "coord.<index>.lat" or ".lon" without
    // making the key; nothing when the text lacks it.
    std::optional<QStringView> Vertex(int index, TVertexAxis axis) const;
    double VertexReal(int index, TVertexAxis axis, double def) const;
    // How many vertex numbers have both their fields, in the writers' spelling.
    qsizetype CompleteVertices() const;

    // Every key found, in no particular order, the vertex keys spelt out: for
    // checks of the reader against GetPipeKeyValue, not for reading objects.
    QStringList Keys() const;

private:
    // A part of text_; a value without a "|" after it has size -1 and reads
    // as a null text, as GetPipeKeyValue gives it.
    struct TSpan {
        qsizetype start = -1;  // -1: the field is absent
        qsizetype size = 0;
    };
    struct TVertexSpans {
        TSpan lat;
        TSpan lon;
    };

    std::optional<QStringView> Find(QStringView key) const;
    std::optional<QStringView> Text(TSpan span) const;

    QString text_;
    // Vertex numbers below vertexBound_ (a share of the text's length), so a
    // huge number in a short text never sizes the table; the writers' keys of
    // larger numbers are kept with the other keys.
    qsizetype vertexBound_ = 0;
    std::vector<TVertexSpans> vertices_;
    QHash<QStringView, TSpan> others_;
};

// The vertex count of a map-object text: `objectsCount` (0 when absent or
// unreadable), clamped to 0 .. the number of vertices i whose keys
// "coord.<i>.lat" and "coord.<i>.lon" are both present, so a count from the
// server never sizes an array beyond what the text holds. Every reader of
// map-object texts with vertices (route objects and drawn map objects) takes
// its count from here.
int ReadObjectsCount(const TPipeKeyValues& keys);

// A circular point geofence, and the base of every route object.
class TTrUserPointMapObject {
public:
    virtual ~TTrUserPointMapObject() = default;

    // Reads the object's data: for a point "cLat|cLon|rLat|rLon|title|
    // rSpeedMin|rSpeedMax|rSpeedAlert".
    virtual void InitFromString(const QString& data);
    virtual bool Inside(double lat, double lon) const;
    // Whether the object holds the position at time dt: Inside, and for a
    // vehicle InsideDT.
    virtual bool InsideAt(double lat, double lon, TDateTime dt) const;
    // A position that stands for the object at time dt.
    virtual TMapPoint getLatLon(TDateTime dt) const;
    // The mean half-width in degrees, or with `meters` in metres.
    double getRadius(bool meters) const;

    double cLat = -1;  // centre, degrees
    double cLon = -1;
    // Half-widths in degrees. The quick box takes rLat along the longitude
    // and rLon along the latitude: the server sizes its points for that.
    double rLat = -1;
    double rLon = -1;
    int rSpeedMin = 0;    // km/h; the route's band replaces the item's
    int rSpeedMax = 0;    // km/h
    int rSpeedAlert = 0;  // 0: no speed alerts
    TUnitRect bRECT;      // quick box of Inside, X = longitude
    QString title;        // "route title|object title" once in a checker
    int in_status = 0;      // 1 when the previous point was inside
    int new_in_status = 0;  // the status at the current point
    int reports = -1;       // 0 entering only, 1 leaving only, 2 both
    int route_id = 0;
    int pnt_id = 0;
};

// A polygon geofence read from a map-object text.
class TTrUserPolygonObject : public TTrUserPointMapObject {
public:
    // Keys objectsCount, lbl.capt (unescaped like a map object's caption),
    // coord.<i>.lat and coord.<i>.lon.
    void InitFromString(const QString& data) override;
    // Fewer than three vertices contain nothing.
    bool Inside(double lat, double lon) const override;
    // The first vertex, (0, 0) without vertices.
    TMapPoint getLatLon(TDateTime dt) const override;
    const TMyPointArray& getPoints() const { return prgrtVertice; }

    TMyPointArray prgrtVertice;  // units, X = longitude
    int cVertices = 0;           // the vertex count the text gave, clamped

protected:
    void SetBoxFromVertices();
};

// A corridor along a line: one quad per segment, the segment lengthened at
// both ends by the half-width, the half-widths `sizeLX` (degrees of
// longitude) and `sizeLY` (degrees of latitude) 100 when absent.
class TTrUserLineObject : public TTrUserPolygonObject {
public:
    void InitFromString(const QString& data) override;
    // The first quad that holds the point decides; fewer than two points
    // make no quads and contain nothing.
    bool Inside(double lat, double lon) const override;
    bool InsideQuad(std::size_t quad, TUnitPoint p) const;
};

// A rectangle "a|b|c|d|title" with a and c latitudes, b and d longitudes of
// two opposite corners. Its X is the latitude.
class TTrUserRectObject : public TTrUserPolygonObject {
public:
    void InitFromString(const QString& data) override;
    bool Inside(double lat, double lon) const override;

    TUnitRect myRect;  // Left and Right on latitude, Top and Bottom on longitude
};

using TDateTimeArray = std::vector<TDateTime>;

// Another vehicle as a moving geofence: its positions at given times, and a
// radius around them. The checker tests it with InsideDT, never with Inside.
class TTrCarObject : public TTrUserPointMapObject {
public:
    // Keys name, radius (metres), user_id and points.
    void InitFromString(const QString& data) override;
    // The sample IndexOf finds, (0, 0) without samples.
    TMapPoint getLatLon(TDateTime dt) const override;
    // Samples "yymmdd,hhmmss,NMEA latitude,NMEA longitude" separated by ";",
    // ascending in time; an empty piece is no sample.
    void InitPoints(const QString& text);
    // Within rLat and rLon of the sample for dt; never without samples.
    bool InsideDT(TDateTime dt, double lat, double lon) const;
    bool InsideAt(double lat, double lon, TDateTime dt) const override;

    // The sample for dt: the first when dt is before it, the last when dt is
    // after it, an equal time, or else where the halving narrows to (one of
    // the two neighbours of dt). -1 for no samples or a dt that is no number.
    static int IndexOf(const TDateTimeArray& dates, TDateTime dt);

    TDateTimeArray dates;  // ascending sample times
    TMapPointsArray points;
    int Fuser_id = 0;      // the vehicle's object id
};

// Metres to degrees of latitude and of longitude for a vehicle's radius.
constexpr double kDegreesLatPerMetre = 8.9e-6;
constexpr double kDegreesLonPerMetre = 1.24e-5;

// One route object from an item "pnt_id|class|data", or none for a class
// outside "TUserPointMapObject"/"PNT", "TUserRegionMapObject",
// "TUserLineObject", "TUserRectObject" and "TUserCarObject".
std::unique_ptr<TTrUserPointMapObject> CreateRouteObject(const QString& item);
