/*
 * Parses the route objects in the server's route-list items and tests positions against them in
 * whole-number units. CreateRouteObject takes the id and class off an item and passes the rest to
 * the matching InitFromString. Points and rectangles read positional tokens. Polygons, corridors
 * and vehicles read "|key=value|" texts through TPipeKeyValues, whose single pass indexes vertex
 * fields by number and every other key by text. Polygon and corridor readers take their vertex
 * count from ReadObjectsCount, convert degrees with DegreesToUnits and build bRECT, which each
 * Inside checks with PointStrictlyInRect before the even-odd test; a vehicle instead picks a time
 * sample with IndexOf and compares degrees directly.
 */
#include "core/routes/RouteObjects.h"

#include "core/base/String_Routines.h"
#include "core/records/DeviceRecordParser.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <cstdint>
#include <limits>

int DegreesToUnits(double degrees)
{
    // Scales by kUnitsPerDegree before rounding, so 45.123456 degrees gives 4512345.6 and rounds
    // to a whole unit. Every geofence test here except the vehicle's compares these units, never
    // raw degrees.
    return RoundToInt(degrees * kUnitsPerDegree);
}

bool PointInPolygonEvenOdd(TUnitPoint p, const TUnitPoint* vertices, std::size_t count)
{
    bool inside = false;
    if (count == 0)
        return inside;
    // j starts at the last vertex, so the first edge examined is the closing one from the last
    // vertex back to the first; after that j trails i by one.
    std::size_t j = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const TUnitPoint a = vertices[i];
        const TUnitPoint b = vertices[j];
        // An edge counts only when p.Y lies in its half-open Y range, so horizontal edges never
        // count. Example: a=(0,0), b=(10,10), p=(3,5) gives a crossing of 0 + 10*5/10 = 5, which
        // is right of p.X, so inside flips.
        if ((a.Y <= p.Y && p.Y < b.Y) || (b.Y <= p.Y && p.Y < a.Y)) {
            // Two differences of 33 bits each: their product needs more than
            // 64 bits for shapes of hostile size. The quotient is smaller
            // than b.X - a.X, as |p.Y - a.Y| < |b.Y - a.Y|.
            const __int128 product = static_cast<__int128>(std::int64_t{b.X} - a.X) *
                                     (std::int64_t{p.Y} - a.Y);
            // Never zero: the condition above excludes edges with a.Y == b.Y.
            const std::int64_t divisor = std::int64_t{b.Y} - a.Y;
            const std::int64_t crossing = a.X + static_cast<std::int64_t>(product / divisor);
            if (crossing > p.X)
                inside = !inside;
        }
        j = i;
    }
    return inside;
}

bool PointInPolygonEvenOdd(TUnitPoint p, const TMyPointArray& vertices)
{
    return PointInPolygonEvenOdd(p, vertices.data(), vertices.size());
}

bool PointStrictlyInRect(TUnitPoint p, const TUnitRect& r)
{
    return r.Left < p.X && p.X < r.Right && r.Top < p.Y && p.Y < r.Bottom;
}

QStringView ExtractTokenView(QStringView& rest, QStringView sep)
{
    // Example: rest "a,b" with sep "," gives token "a" and leaves rest "b". The next call gives
    // "b" and sets rest to a null view, which ends a caller's isEmpty loop.
    const qsizetype p = rest.indexOf(sep);
    QStringView token = rest;
    if (p >= 0) {
        token = rest.first(p);
        rest = rest.sliced(p + sep.size());
    } else {
        rest = QStringView();
    }
    return token;
}

QString GetPipeKeyValue(const QString& text, const QString& key)
{
    // The leading '|' keeps a key from matching the tail of a longer one: looking up "b" in
    // "|ab=1|b=2|" skips "ab" and returns "2".
    const QString needle = u'|' + key + u'=';
    const qsizetype p = text.indexOf(needle);
    if (p < 0)
        return QString();
    const qsizetype start = p + needle.size();
    const qsizetype end = text.indexOf(u'|', start);
    // A value not closed by '|' gives a null string, the same result as an absent key.
    if (end < 0)
        return QString();
    return text.sliced(start, end - start);
}

QString ObjectTextReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // The 15 significant digits and the exponent after rounding, so a value
    // that rounds up to 1E15 is written as 1E15.
    char buffer[40];
    // Scientific notation with 14 digits after the point yields 15 significant digits, already
    // rounded; 123.45 becomes "1.23450000000000e+02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits;
    // Collects only the mantissa digits, dropping the sign and the point.
    for (char c : text.substr(0, ePos))
        if (c >= '0' && c <= '9')
            digits += c;
    int exponent = 0;
    // std::from_chars for int accepts a leading '-' but not '+', so a '+' after the 'e' is skipped
    // first.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // Trailing zeros are dropped but at least one digit is kept: "123450000000000" becomes
    // "12345".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    constexpr int kLowestFixedExponent = -4;
    constexpr int kFirstScientificExponent = 15;
    std::string out = negative ? "-" : "";
    if (exponent >= kLowestFixedExponent && exponent < kFirstScientificExponent) {
        // Example: 0.00012 has digits "12" and exponent -4, giving "0." plus three zeros plus
        // "12", which is "0.00012".
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // whole is the number of digits before the point. 123.45 has exponent 2, so "12345"
            // splits into "123" and "45"; 1500 has digits "15" and exponent 3, padded to "1500".
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += '.';
                out += digits.substr(whole);
            }
        }
    } else {
        // Example: 1.5e20 has digits "15" and exponent 20 and is written "1.5E20"; a single digit
        // gets no point, as in "1E20".
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString UnescapeObjectCaption(const QString& text)
{
    static const QString kBreak = QStringLiteral("<br>");
    struct TEscape {
        QStringView mark;
        QStringView replacement;
    };
    // Longest first, so an escaped CR LF is one break.
    const TEscape escapes[] = {
        {u"<CR><LF>", kBreak}, {u"<CR>", kBreak}, {u"<LF>", kBreak},
        {u"<SEP>", u"|"},      {u"\r\n", kBreak}, {u"\r", kBreak},
    };
    QString out;
    out.reserve(text.size());
    const QStringView rest(text);
    qsizetype i = 0;
    while (i < rest.size()) {
        bool replaced = false;
        // Only '<' and CR can begin an escape, so other characters skip the table. An unmatched
        // '<', as in "<b>", is copied as it stands.
        if (rest[i] == u'<' || rest[i] == u'\r') {
            for (const TEscape& e : escapes) {
                // Example: "a<CR><LF>b" matches "<CR><LF>" at i = 1 and gives "a<br>b", a single
                // break.
                if (rest.sliced(i).startsWith(e.mark)) {
                    out += e.replacement;
                    i += e.mark.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += rest[i++];
    }
    return out;
}

namespace {

constexpr QStringView kCoordPrefix = u"coord.";
constexpr QStringView kLatSuffix = u".lat";
constexpr QStringView kLonSuffix = u".lon";
// Both suffixes have the same length, so VertexKeyIndex can find the index digits by subtraction
// alone.
constexpr qsizetype kAxisSuffixSize = kLatSuffix.size();
static_assert(kLonSuffix.size() == kAxisSuffixSize);
constexpr qsizetype kMostIndexDigits = 10;  // as many as INT_MAX has
constexpr std::int64_t kDecimalBase = 10;
// Vertex numbers below the text's length divided by this are held in the
// table. Each vertex field takes more characters ("|coord.0.lat=|"), so the
// vertices 0 .. k-1 of any text fit, while a large number in a short text
// never sizes the table beyond a share of the text.
constexpr qsizetype kCharsPerTableVertex = 8;

// Spells the key the way the writers do: index 3 with Lon gives "coord.3.lon".
QString CoordKey(int index, TVertexAxis axis)
{
    QString key = kCoordPrefix.toString();
    key += IntToStr(index);
    key += axis == TVertexAxis::Lat ? kLatSuffix : kLonSuffix;
    return key;
}

// The vertex number of "coord.<i>.lat" or "coord.<i>.lon" as the writers
// spell it (digits only, no leading zero, within int), or -1.
int VertexKeyIndex(QStringView key, TVertexAxis& axis)
{
    // The digits lie between prefix and suffix: "coord.12.lat" has 12 - 6 - 4 = 2 of them. At most
    // ten digits keep the std::int64_t accumulator from overflowing before the int range check.
    const qsizetype digits = key.size() - kCoordPrefix.size() - kAxisSuffixSize;
    if (digits < 1 || digits > kMostIndexDigits || !key.startsWith(kCoordPrefix))
        return -1;
    const QStringView suffix = key.last(kAxisSuffixSize);
    if (suffix == kLatSuffix)
        axis = TVertexAxis::Lat;
    else if (suffix == kLonSuffix)
        axis = TVertexAxis::Lon;
    else
        return -1;
    const QStringView number = key.sliced(kCoordPrefix.size(), digits);
    // A leading zero, as in "coord.01.lat", is not the writers' spelling; such keys return -1 and
    // are kept as ordinary keys by text.
    if (digits > 1 && number[0] == u'0')
        return -1;
    std::int64_t index = 0;
    for (QChar c : number) {
        if (c < u'0' || c > u'9')
            return -1;
        index = index * kDecimalBase + (c.unicode() - u'0');
    }
    // Example: "coord.4294967296.lat" has ten digits but exceeds int, so it gives -1.
    return index <= std::numeric_limits<int>::max() ? static_cast<int>(index) : -1;
}

}  // namespace

// vertexBound_ is fixed before scanning: an 80-character text keeps vertex numbers 0 .. 9 in the
// table.
TPipeKeyValues::TPipeKeyValues(const QString& text)
    : text_(text), vertexBound_(text.size() / kCharsPerTableVertex)
{
    // Each "|" may begin a key: the text up to the next "=" when no "|" comes
    // first. Every character is looked at a bounded number of times.
    const QStringView all(text_);
    const qsizetype n = all.size();
    qsizetype p = all.indexOf(u'|');
    while (p >= 0) {
        qsizetype e = p + 1;
        while (e < n && all[e] != u'=' && all[e] != u'|')
            ++e;
        // A key with no '=' before the end of the text is dropped, as GetPipeKeyValue would not
        // find it either.
        if (e >= n)
            break;
        // A '|' before any '=' means the piece was no key, and that '|' is retried as the next
        // key's start: "|junk|a=1|" yields only a.
        if (all[e] == u'|') {
            p = e;
            continue;
        }
        qsizetype q = e + 1;
        while (q < n && all[q] != u'|')
            ++q;
        const QStringView key = all.sliced(p + 1, e - p - 1);
        // An unterminated last value is stored with size -1, so Text gives a null view, matching
        // GetPipeKeyValue's empty result.
        const TSpan value{e + 1, q < n ? q - e - 1 : -1};
        TVertexAxis axis = TVertexAxis::Lat;
        const int index = VertexKeyIndex(key, axis);
        if (index >= 0 && index < vertexBound_) {
            if (static_cast<std::size_t>(index) >= vertices_.size())
                vertices_.resize(static_cast<std::size_t>(index) + 1);
            TSpan& slot = axis == TVertexAxis::Lat ? vertices_[std::size_t(index)].lat : vertices_[std::size_t(index)].lon;
            // Only the first occurrence of a key is kept, in the table and in others_ alike,
            // because GetPipeKeyValue finds the first "|key=" in the text.
            if (slot.start < 0)
                slot = value;
        } else if (!others_.contains(key)) {
            others_.insert(key, value);
        }
        if (q >= n)
            break;
        p = q;
    }
}

std::optional<QStringView> TPipeKeyValues::Text(TSpan span) const
{
    // Three outcomes: start < 0 is an absent field (nothing), size < 0 is a present but
    // unterminated value (a null view), and anything else is its slice of text_.
    if (span.start < 0)
        return std::nullopt;
    if (span.size < 0)
        return QStringView();
    return QStringView(text_).sliced(span.start, span.size);
}

std::optional<QStringView> TPipeKeyValues::Find(QStringView key) const
{
    TVertexAxis axis = TVertexAxis::Lat;
    const int index = VertexKeyIndex(key, axis);
    // Keys in the writers' spelling below the bound go to the table. Every other key, including
    // vertex keys spelt otherwise or numbered higher, is looked up by text.
    if (index >= 0 && index < vertexBound_)
        return Vertex(index, axis);
    const auto it = others_.constFind(key);
    return it == others_.cend() ? std::nullopt : Text(*it);
}

QString TPipeKeyValues::Value(QStringView key) const
{
    const std::optional<QStringView> value = Find(key);
    return value ? value->toString() : QString();
}

double TPipeKeyValues::Real(QStringView key, double def) const
{
    const std::optional<QStringView> value = Find(key);
    return value ? StrToFloatDef(*value, def) : def;
}

int TPipeKeyValues::Integer(QStringView key, int def) const
{
    const std::optional<QStringView> value = Find(key);
    return value ? StrToIntDef(*value, def) : def;
}

std::optional<QStringView> TPipeKeyValues::Vertex(int index, TVertexAxis axis) const
{
    if (index < 0)
        return std::nullopt;
    // Numbers at or past the bound were never put in the table, so their key is built and looked
    // up in others_.
    if (index >= vertexBound_) {
        const auto it = others_.constFind(CoordKey(index, axis));
        return it == others_.cend() ? std::nullopt : Text(*it);
    }
    // A number below the bound but past the highest one seen is absent.
    if (static_cast<std::size_t>(index) >= vertices_.size())
        return std::nullopt;
    const TVertexSpans& spans = vertices_[std::size_t(index)];
    return Text(axis == TVertexAxis::Lat ? spans.lat : spans.lon);
}

double TPipeKeyValues::VertexReal(int index, TVertexAxis axis, double def) const
{
    const std::optional<QStringView> value = Vertex(index, axis);
    return value ? StrToFloatDef(*value, def) : def;
}

qsizetype TPipeKeyValues::CompleteVertices() const
{
    qsizetype complete = 0;
    for (const TVertexSpans& spans : vertices_)
        if (spans.lat.start >= 0 && spans.lon.start >= 0)
            ++complete;
    // The writers' keys of numbers beyond the table.
    for (auto it = others_.cbegin(); it != others_.cend(); ++it) {
        // Only Lat keys are counted, each with its Lon partner, so no number counts twice. A
        // writer-spelt key in others_ is always at or past the bound, so these never overlap the
        // table.
        TVertexAxis axis = TVertexAxis::Lat;
        const int index = VertexKeyIndex(it.key(), axis);
        if (index >= 0 && axis == TVertexAxis::Lat && Vertex(index, TVertexAxis::Lon))
            ++complete;
    }
    return complete;
}

QStringList TPipeKeyValues::Keys() const
{
    QStringList keys;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        if (vertices_[i].lat.start >= 0)
            keys.append(CoordKey(static_cast<int>(i), TVertexAxis::Lat));
        if (vertices_[i].lon.start >= 0)
            keys.append(CoordKey(static_cast<int>(i), TVertexAxis::Lon));
    }
    for (auto it = others_.cbegin(); it != others_.cend(); ++it)
        keys.append(it.key().toString());
    return keys;
}

namespace {

// Sorts each axis so that Left <= Right and Top <= Bottom, whichever two corners were given.
TUnitRect OrderedRect(int x1, int y1, int x2, int y2)
{
    return TUnitRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

double ReadReal(QString& rest)
{
    // Takes the next token off rest and reads it with 0 as the default.
    return StrToFloatDef(ExtractToken(rest), 0);
}

int ReadInteger(QString& rest)
{
    return StrToIntDef(ExtractToken(rest), 0);
}

}  // namespace

int ReadObjectsCount(const TPipeKeyValues& keys)
{
    // Example: objectsCount 5 with only three numbers having both fields gives 3; a negative or
    // missing count gives 0.
    const int count = keys.Integer(u"objectsCount", 0);
    if (count <= 0)
        return 0;
    // Complete numbers are counted wherever they lie, so readers take indices 0 .. count-1 and
    // read any missing field with its default.
    return static_cast<int>(std::min<qsizetype>(count, keys.CompleteVertices()));
}

// --- point -------------------------------------------------------------------

void TTrUserPointMapObject::InitFromString(const QString& data)
{
    // The fields come in a fixed order; each read takes one token off the front of this copy.
    QString rest = data;
    cLat = ReadReal(rest);
    cLon = ReadReal(rest);
    rLat = ReadReal(rest);
    rLon = ReadReal(rest);
    title = ExtractToken(rest);
    rSpeedMin = ReadInteger(rest);
    rSpeedMax = ReadInteger(rest);
    rSpeedAlert = ReadInteger(rest);
    // Example for the box below: cLat 50, cLon 10, rLat 0.01 and rLon 0.02 give X 999000 ..
    // 1001000 and Y 4998000 .. 5002000.
    in_status = 0;
    // rLat spans the longitude and rLon the latitude: the server sizes its
    // points for this box.
    bRECT = OrderedRect(DegreesToUnits(cLon - rLat), DegreesToUnits(cLat - rLon),
                        DegreesToUnits(cLon + rLat), DegreesToUnits(cLat + rLon));
}

bool TTrUserPointMapObject::Inside(double lat, double lon) const
{
    // The strict box rejects most positions before any multiplication; a position on the box
    // border is outside.
    if (!PointStrictlyInRect(TUnitPoint{DegreesToUnits(lon), DegreesToUnits(lat)}, bRECT))
        return false;
    // Squared degrees against the mean half-width itself, not its square:
    // for the sizes the server writes the box alone decides.
    const double dLon = cLon - lon;
    const double dLat = cLat - lat;
    return dLon * dLon + dLat * dLat <= (rLon + rLat) / 2;
}

bool TTrUserPointMapObject::InsideAt(double lat, double lon, TDateTime) const
{
    return Inside(lat, lon);
}

TMapPoint TTrUserPointMapObject::getLatLon(TDateTime) const
{
    return MapPoint(cLat, cLon);
}

double TTrUserPointMapObject::getRadius(bool meters) const
{
    if (meters)
        return (rLat / kDegreesLatPerMetre + rLon / kDegreesLonPerMetre) / 2;
    return (rLat + rLon) / 2;
}

// --- polygon -----------------------------------------------------------------

void TTrUserPolygonObject::InitFromString(const QString& data)
{
    // The reader is local, so its views into data end here; only converted units are kept.
    const TPipeKeyValues keys(data);
    cVertices = ReadObjectsCount(keys);
    title = UnescapeObjectCaption(keys.Value(QStringLiteral("lbl.capt")));
    // Sized from the clamped count before filling, so cVertices and prgrtVertice.size() agree.
    prgrtVertice.assign(static_cast<std::size_t>(cVertices), TUnitPoint{});
    for (int i = 0; i < cVertices; ++i) {
        // A vertex field absent from the text reads as 0 degrees.
        const double lat = keys.VertexReal(i, TVertexAxis::Lat, 0);
        const double lon = keys.VertexReal(i, TVertexAxis::Lon, 0);
        prgrtVertice[static_cast<std::size_t>(i)] = TUnitPoint{DegreesToUnits(lon), DegreesToUnits(lat)};
    }
    SetBoxFromVertices();
}

void TTrUserPolygonObject::SetBoxFromVertices()
{
    if (prgrtVertice.empty()) {
        // An all-zero box holds nothing under the strict test, so every position is rejected.
        bRECT = TUnitRect{};
        return;
    }
    bRECT = TUnitRect{prgrtVertice[0].X, prgrtVertice[0].Y, prgrtVertice[0].X, prgrtVertice[0].Y};
    for (const TUnitPoint& v : prgrtVertice) {
        bRECT.Left = std::min(bRECT.Left, v.X);
        bRECT.Right = std::max(bRECT.Right, v.X);
        bRECT.Top = std::min(bRECT.Top, v.Y);
        bRECT.Bottom = std::max(bRECT.Bottom, v.Y);
    }
}

bool TTrUserPolygonObject::Inside(double lat, double lon) const
{
    constexpr std::size_t kFewestVertices = 3;
    if (prgrtVertice.size() < kFewestVertices)
        return false;
    const TUnitPoint p{DegreesToUnits(lon), DegreesToUnits(lat)};
    // The box test is a quick reject and also a border rule: positions on the outermost vertex
    // lines are outside even where the even-odd test would count them.
    return PointStrictlyInRect(p, bRECT) && PointInPolygonEvenOdd(p, prgrtVertice);
}

TMapPoint TTrUserPolygonObject::getLatLon(TDateTime) const
{
    if (prgrtVertice.empty())
        return TMapPoint{};
    // Units go back to degrees by division, so the result has the precision of the stored units.
    return MapPoint(static_cast<double>(prgrtVertice[0].Y) / kUnitsPerDegree,
                    static_cast<double>(prgrtVertice[0].X) / kUnitsPerDegree);
}

// --- corridor ----------------------------------------------------------------

namespace {

constexpr double kDefaultCorridorHalfWidth = 100;  // degrees, when the text names none
constexpr std::size_t kQuadCorners = 4;

struct TRealPoint {
    double x = 0;
    double y = 0;
};

double LengthOrOne(double x, double y)
{
    const double length = std::sqrt(x * x + y * y);
    return length == 0 ? 1 : length;
}

TUnitPoint RoundedPoint(double x, double y)
{
    return TUnitPoint{RoundToInt(x), RoundToInt(y)};
}

}  // namespace

void TTrUserLineObject::InitFromString(const QString& data)
{
    const TPipeKeyValues keys(data);
    cVertices = ReadObjectsCount(keys);
    // The half-widths are converted to units once; sizeLX scales the X (longitude) offsets and
    // sizeLY the Y (latitude) offsets separately.
    const double wx = keys.Real(QStringLiteral("sizeLX"), kDefaultCorridorHalfWidth) * kUnitsPerDegree;
    const double wy = keys.Real(QStringLiteral("sizeLY"), kDefaultCorridorHalfWidth) * kUnitsPerDegree;
    title = UnescapeObjectCaption(keys.Value(QStringLiteral("lbl.capt")));

    // Each vertex is rounded to units first and then held as doubles for the offset arithmetic.
    auto unitsOf = [&keys](int i) {
        return TRealPoint{static_cast<double>(DegreesToUnits(keys.VertexReal(i, TVertexAxis::Lon, 0))),
                          static_cast<double>(DegreesToUnits(keys.VertexReal(i, TVertexAxis::Lat, 0)))};
    };
    prgrtVertice.clear();
    // Each segment between consecutive vertices adds one quad of four corners, so n vertices give
    // 4(n-1) corners.
    if (cVertices >= 2)
        prgrtVertice.reserve(kQuadCorners * static_cast<std::size_t>(cVertices - 1));
    for (int k = 1; k < cVertices; ++k) {
        TRealPoint a = unitsOf(k - 1);
        TRealPoint b = unitsOf(k);
        // Lengthen the segment at both ends by the half-width.
        double dx = b.x - a.x;
        double dy = b.y - a.y;
        // Example: vertices (0,0) and (100000,0) with both half-widths 10000 units give ux = 10000
        // and uy = 0, so the ends move to -10000 and 110000. Coincident vertices get length 1,
        // zero offsets, and a quad collapsed to one point that holds nothing.
        double length = LengthOrOne(dx, dy);
        const double ux = dx / length * wx;
        const double uy = dy / length * wy;
        a = TRealPoint{a.x - ux, a.y - uy};
        b = TRealPoint{b.x + ux, b.y + uy};
        // The normal, scaled by the half-widths.
        dx = b.x - a.x;
        dy = b.y - a.y;
        // Continuing the example: dx = 120000 and dy = 0 give nx = 0 and ny = -10000, so the
        // corners are (-10000, 10000), (110000, 10000), (110000, -10000) and (-10000, -10000).
        length = LengthOrOne(dy, -dx);
        const double nx = dy / length * wx;
        const double ny = -dx / length * wy;
        // The corners run a-n, b-n, b+n, a+n, one loop around the quad, which is the order the
        // even-odd test needs.
        prgrtVertice.push_back(RoundedPoint(a.x - nx, a.y - ny));
        prgrtVertice.push_back(RoundedPoint(b.x - nx, b.y - ny));
        prgrtVertice.push_back(RoundedPoint(b.x + nx, b.y + ny));
        prgrtVertice.push_back(RoundedPoint(a.x + nx, a.y + ny));
    }
    SetBoxFromVertices();
}

bool TTrUserLineObject::InsideQuad(std::size_t quad, TUnitPoint p) const
{
    // A quad number past the built quads holds nothing.
    if (quad >= prgrtVertice.size() / kQuadCorners)
        return false;
    return PointInPolygonEvenOdd(p, prgrtVertice.data() + quad * kQuadCorners, kQuadCorners);
}

bool TTrUserLineObject::Inside(double lat, double lon) const
{
    const std::size_t quads = prgrtVertice.size() / kQuadCorners;
    if (quads == 0)
        return false;
    const TUnitPoint p{DegreesToUnits(lon), DegreesToUnits(lat)};
    if (!PointStrictlyInRect(p, bRECT))
        return false;
    // Quads of adjacent segments overlap at the joints, so the first one that holds the point is
    // enough.
    for (std::size_t q = 0; q < quads; ++q)
        if (InsideQuad(q, p))
            return true;
    return false;
}

// --- rectangle ---------------------------------------------------------------

void TTrUserRectObject::InitFromString(const QString& data)
{
    QString rest = data;
    // The four numbers are converted in text order: a and c are latitudes, b and d are longitudes.
    const int a = DegreesToUnits(ReadReal(rest));
    const int b = DegreesToUnits(ReadReal(rest));
    const int c = DegreesToUnits(ReadReal(rest));
    const int d = DegreesToUnits(ReadReal(rest));
    title = ExtractToken(rest);
    in_status = 0;
    // Latitudes a and c become Left and Right, and longitudes b and d become Top and Bottom, in
    // either corner order.
    myRect = OrderedRect(a, b, c, d);
}

bool TTrUserRectObject::Inside(double lat, double lon) const
{
    // The rectangle's X is the latitude.
    return PointStrictlyInRect(TUnitPoint{DegreesToUnits(lat), DegreesToUnits(lon)}, myRect);
}

// --- moving vehicle ----------------------------------------------------------

void TTrCarObject::InitFromString(const QString& data)
{
    const TPipeKeyValues keys(data);
    title = keys.Value(QStringLiteral("name"));
    const double radius = keys.Real(QStringLiteral("radius"), 0);
    Fuser_id = keys.Integer(QStringLiteral("user_id"), 0);
    InitPoints(keys.Value(QStringLiteral("points")));
    // Example: a radius of 100 metres gives rLat 0.00089 and rLon 0.00124 degrees.
    rLat = radius * kDegreesLatPerMetre;
    rLon = radius * kDegreesLonPerMetre;
}

void TTrCarObject::InitPoints(const QString& text)
{
    dates.clear();
    points.clear();
    QStringView rest(text);
    // Each pass takes one ';' piece; the loop ends once ExtractTokenView nulls rest after the last
    // piece.
    while (!rest.isEmpty()) {
        QStringView sample = ExtractTokenView(rest, u";");
        // An empty piece, as from ";;" or a trailing ";", adds no sample to either array.
        if (sample.isEmpty())
            continue;
        const QStringView date = ExtractTokenView(sample, u",");
        const QStringView time = ExtractTokenView(sample, u",");
        const QStringView lat = ExtractTokenView(sample, u",");
        const QStringView lon = ExtractTokenView(sample, u",");
        // Each sample pushes one date and one point, keeping the two arrays aligned by index.
        dates.push_back(DateTimeFromYymmddHhmmss(date, time, false));
        points.push_back(MapPoint(StrToFloatDef(NmeaToDegreesText(lat, true), 0),
                                  StrToFloatDef(NmeaToDegreesText(lon, true), 0)));
    }
}

int TTrCarObject::IndexOf(const TDateTimeArray& dates, TDateTime dt)
{
    // NaN compares false against every date, so it is turned away before the search.
    if (std::isnan(dt))
        return -1;
    // Not a plain search for the nearest sample: the ends are checked first
    // on every step, and a time between samples gives where the halving stops.
    const auto at = [&dates](qsizetype k) { return dates[static_cast<std::size_t>(k)]; };
    // Example with dates 10, 20, 30: dt 5 gives 0, dt 35 gives 2 and dt 20 gives 1. For dt 25, mid
    // 1 moves lo to 2, and then 30 > 25 returns 2.
    qsizetype lo = 0;
    // Without samples hi is -1, so the loop never runs and -1 is returned.
    qsizetype hi = static_cast<qsizetype>(dates.size()) - 1;
    while (hi >= lo) {
        if (at(lo) > dt)
            return static_cast<int>(lo);
        if (at(hi) < dt)
            return static_cast<int>(hi);
        const qsizetype mid = (lo + hi) / 2;
        if (at(mid) == dt)
            return static_cast<int>(mid);
        if (at(mid) > dt)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

TMapPoint TTrCarObject::getLatLon(TDateTime dt) const
{
    const int i = IndexOf(dates, dt);
    // IndexOf indexes dates; InitPoints keeps points the same length.
    return i < 0 ? TMapPoint{} : points[static_cast<std::size_t>(i)];
}

bool TTrCarObject::InsideAt(double lat, double lon, TDateTime dt) const
{
    return InsideDT(dt, lat, lon);
}

bool TTrCarObject::InsideDT(TDateTime dt, double lat, double lon) const
{
    const int i = IndexOf(dates, dt);
    if (i < 0)
        return false;
    const TMapPoint& at = points[static_cast<std::size_t>(i)];
    // This compares degrees directly and, unlike the unit tests, includes the border (<=).
    return std::abs(lat - at.latuide) <= rLat && std::abs(lon - at.longtuide) <= rLon;
}

// --- items -------------------------------------------------------------------

std::unique_ptr<TTrUserPointMapObject> CreateRouteObject(const QString& item)
{
    QStringView rest(item);
    // The id and class come off the item first; the remainder, with its own '|' separators, is the
    // object's data.
    const QStringView id = ExtractTokenView(rest, u"|");
    const QStringView kind = ExtractTokenView(rest, u"|");
    std::unique_ptr<TTrUserPointMapObject> object;
    if (kind == u"TUserPointMapObject" || kind == u"PNT")
        object = std::make_unique<TTrUserPointMapObject>();
    else if (kind == u"TUserRegionMapObject")
        object = std::make_unique<TTrUserPolygonObject>();
    else if (kind == u"TUserLineObject")
        object = std::make_unique<TTrUserLineObject>();
    else if (kind == u"TUserRectObject")
        object = std::make_unique<TTrUserRectObject>();
    else if (kind == u"TUserCarObject")
        object = std::make_unique<TTrCarObject>();
    else
        return nullptr;
    // An unknown class has already returned, so only known classes read their data.
    object->InitFromString(rest.toString());
    // Set after InitFromString, so the item's id is the value that remains. Example:
    // "7|PNT|50|10|0.01|0.02|Gate|0|90|0" gives a point with pnt_id 7.
    object->pnt_id = StrToIntDef(id, 0);
    return object;
}
