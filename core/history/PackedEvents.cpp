/*
 * Decodes packed history lines into track points. SplitPackedLine cuts a line into parts, and
 * ReadPackedLine reads the base position, time, count and hex deltas into a TPackedLine using only
 * the line itself. PackedLineAfter then judges that result against the previous event, and
 * DecodePackedLine runs both steps in order. ParsePackedEvents turns the decoded points into
 * events copied from the previous event through MakePackedEvent.
 */
#include "core/history/PackedEvents.h"

#include "core/records/DeviceRecordParser.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A packed line's base further than this from the previous event (degrees) is dropped.
constexpr double kPackedBaseJumpMax = 2;
// Divisor from millionths to degrees: a delta of 1500 is 0.0015 degrees.
constexpr double kMillionthsPerDegree = 1000000;

// The separator of a packed line's parts at position i, its length or 0:
// TAB, three blanks, and the line breaks CR LF, CR and LF.
qsizetype PackedSeparatorAt(const char16_t* u, qsizetype i, qsizetype n)
{
    switch (u[i]) {
    case u'\t':
    case u'\n': return 1;
    // CR LF is one separator of two units, so no empty part falls between CR and LF.
    case u'\r': return i + 1 < n && u[i + 1] == u'\n' ? 2 : 1;
    // One or two blanks stay inside a part. With four blanks, the first three separate and the
    // fourth begins the next part.
    case u' ': return i + 2 < n && u[i + 1] == u' ' && u[i + 2] == u' ' ? 3 : 0;
    default: return 0;
    }
}

using TPackedParts = std::array<QStringView, pp_Parts>;

// Cuts a packed line into its parts (missing ones stay empty); a separator at
// the very end adds no empty last part. Returns the number of parts found.
int SplitPackedLine(QStringView line, TPackedParts& parts)
{
    const char16_t* u = line.utf16();
    const qsizetype n = line.size();
    int count = 0;
    qsizetype start = 0;
    // Parts beyond pp_Parts are counted but not stored, so the count reports every part the line
    // has.
    const auto add = [&](qsizetype end) {
        if (count < pp_Parts)
            parts[static_cast<size_t>(count)] = line.sliced(start, end - start);
        ++count;
    };
    qsizetype i = 0;
    while (i < n) {
        const qsizetype separator = PackedSeparatorAt(u, i, n);
        if (separator == 0) {
            ++i;
            continue;
        }
        // Every separator closes a part, so two TABs in a row, or a leading separator, yield an
        // empty part.
        add(i);
        i += separator;
        start = i;
    }
    // A trailing separator leaves start equal to n, so no empty last part is added.
    if (start < n)
        add(n);
    return count;
}

bool SameSign(double a, double b)
{
    // Zero has neither sign, so a zero delta never matches.
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

double DegreesNumber(QStringView text)
{
    return NmeaToDegreesNumber(text, false);
}

}  // namespace

TPackedResult DecodePackedLine(QStringView line, const TCarEvent& previous,
                               const TUserInfo& profile, TPackedLine& out)
{
    if (previous.tip == kNotValidTip)
        return TPackedResult::Untouched;
    return PackedLineAfter(previous, ReadPackedLine(line, profile, out), out);
}

TPackedResult PackedLineAfter(const TCarEvent& previous, TPackedResult read, const TPackedLine& line)
{
    if (previous.tip == kNotValidTip || read != TPackedResult::Read)
        return TPackedResult::Untouched;
    // The base is compared with the previous event's position on each axis separately.
    if (std::fabs(line.lat - previous.r_lat) > kPackedBaseJumpMax ||
        std::fabs(line.lon - previous.r_lon) > kPackedBaseJumpMax)
        return TPackedResult::Rejected;
    return TPackedResult::Read;
}

TPackedResult ReadPackedLine(QStringView line, const TUserInfo& profile, TPackedLine& out)
{
    TPackedParts parts;
    // Thirteen parts are needed, and the count part is optional.
    if (SplitPackedLine(line, parts) < kPackedLineMinParts)
        return TPackedResult::Untouched;
    out.lat = DegreesNumber(parts[pp_Latitude]);
    out.lon = DegreesNumber(parts[pp_Longitude]);
    const TDateTime t = DateTimeFromYymmddHhmmss(parts[pp_Date], parts[pp_Time], true);

    // The count is capped at kPackedPointsMax, so a line claiming 9 points reads at most 5.
    const int n = std::min(HexToIntDef(parts[pp_Count], 0), kPackedPointsMax);
    out.count = n;
    out.stored = 1;
    // Point 0 is the base itself, with zero deltas, and is always stored.
    out.points[0] = {{evr_Timer, evr_CompressedBEG}, t, 0, 0, {}, {}};
    if (n <= 1)
        return TPackedResult::Read;

    struct Pair {
        int k;
        TPackedPart lat, lon;
    };
    static constexpr std::array<Pair, 4> kPairs = {{
        {1, pp_Delta1Lat, pp_Delta1Lon},
        {2, pp_Delta2Lat, pp_Delta2Lon},
        {3, pp_Delta3Lat, pp_Delta3Lon},
        {4, pp_Delta4Lat, pp_Delta4Lon},
    }};
    const double lat2 = HexDeltaToDegrees(parts[pp_Delta2Lat]);
    const double lon2 = HexDeltaToDegrees(parts[pp_Delta2Lon]);
    // Points 1 and 2 are tried whenever n is 2 or more. With n = 2, points 1 and 2 are read and 3
    // and 4 are skipped. With n = 4, point 3 is read and point 4 is skipped.
    for (const Pair& p : kPairs) {
        // Point k is in the line only when its count says so (k + 1 points).
        if (p.k >= 3 && n <= p.k)
            continue;
        const QStringView latText = parts[static_cast<size_t>(p.lat)];
        const QStringView lonText = parts[static_cast<size_t>(p.lon)];
        const double dlat = HexDeltaToDegrees(latText);
        const double dlon = HexDeltaToDegrees(lonText);
        // A zero delta on either axis drops the point, so stored can fall below the count.
        bool add = dlat != 0 && dlon != 0;
        // Points three and four continue the direction of point two.
        if (p.k >= 3)
            add = add && SameSign(dlat, lat2) && SameSign(dlon, lon2);
        if (!add)
            continue;
        // Point k lies k intervals after the base: with k = 3 and an interval of 10, that is t +
        // 30 seconds.
        const TDateTime time =
            IncSecond(t, static_cast<std::int64_t>(p.k) * profile.log_time_interval_mnojitel);
        out.points[static_cast<size_t>(out.stored++)] = {
            {evr_Timer, evr_Compressed}, time, dlat, dlon, latText, lonText};
    }
    // The count is reset to what was stored, so dropped points are not counted.
    out.count = out.stored;
    return TPackedResult::Read;
}

bool IsPackedLine(QStringView line)
{
    // Every record holds a "*" early in its first part: a search for the
    // character alone is the quick way past it.
    static constexpr QStringView kMarker = u"*00\t";
    // Every '*' is tried, since an earlier '*' need not begin the marker.
    for (qsizetype i = line.indexOf(u'*'); i >= 0; i = line.indexOf(u'*', i + 1))
        if (line.sliced(i).startsWith(kMarker))
            return true;
    return false;
}

void ParsePackedEvents(QStringView line, const TCarEvent& previous, TCarEvents5& packed, int index,
                       const TUserInfo& profile)
{
    TPackedLine decoded;
    switch (DecodePackedLine(line, previous, profile, decoded)) {
    case TPackedResult::Untouched: return;
    // Rejection is reported only through count -1, and the events stay as they were.
    case TPackedResult::Rejected: packed.count = -1; return;
    case TPackedResult::Read: break;
    }
    packed.count = decoded.count;
    for (int k = 0; k < decoded.stored; ++k) {
        const TPackedPoint& p = decoded.points[static_cast<size_t>(k)];
        TCarEvent& e = packed.events[static_cast<size_t>(k)];
        e = MakePackedEvent(previous, index, p.reasons, p.time, p.dlon, p.dlat, decoded.lat,
                            decoded.lon);
        // Only points after the base carry their delta texts in compSTR.
        if (k > 0)
            e.rare.Edit().compSTR = p.latText.toString() + QLatin1Char(' ') + p.lonText.toString();
    }
}

TCarEvent MakePackedEvent(const TCarEvent& base, int index, TSetLogreason reasons, TDateTime time,
                          double dlon, double dlat, double lat, double lon)
{
    TCarEvent e = base;
    e.generated_by = reasons;
    // A point lies at base minus delta, not base plus delta.
    e.r_lat = lat - dlat;
    e.r_lon = lon - dlon;
    e.gps.lat = FloatToStr(e.r_lat);
    e.gps.lon = FloatToStr(e.r_lon);
    e.addedDT = time;
    const TDateTimeParts t = DecodeDateTime(time);
    // The day comes first, then the month and the four-digit year.
    e.added = QStringLiteral("%1-%2-%3 %4:%5:%6")
                  .arg(t.day, 2, 10, QLatin1Char('0'))
                  .arg(t.month, 2, 10, QLatin1Char('0'))
                  .arg(t.year, 4, 10, QLatin1Char('0'))
                  .arg(t.hour, 2, 10, QLatin1Char('0'))
                  .arg(t.minute, 2, 10, QLatin1Char('0'))
                  .arg(t.second, 2, 10, QLatin1Char('0'));
    e.string_index = index;
    return e;
}

double HexDeltaToDegrees(QStringView text)
{
    // Only the low 16 bits are kept and read as signed: "FFFF" gives -1, or -0.000001 degrees, and
    // "8000" gives -32768.
    const int raw = HexToIntDef(text.isEmpty() ? QStringView(u"0") : text, 0);
    const auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw & 0xFFFF));
    return n / kMillionthsPerDegree;
}
