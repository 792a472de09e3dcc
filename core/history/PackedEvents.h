#pragma once
// Packed lines of a history: one line carries a base point and up to four
// more track points as 16-bit deltas from it, in millionths of a degree.
// Their points belong to the track only; they are no events of their own.

#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QStringView>
#include <array>

// The parts of a packed line (TAB or three blanks between them). Part 0 ends
// in "*00"; part 1 and part 12 are the fourth point's latitude and longitude
// deltas, parts 6 to 11 those of points one to three.
enum TPackedPart {
    pp_Marker = 0,
    pp_Delta4Lat = 1,
    pp_Date = 2,      // yymmdd
    pp_Time = 3,      // hhmmss
    pp_Latitude = 4,  // decimal degrees, five decimals
    pp_Longitude = 5,
    pp_Delta1Lat = 6,
    pp_Delta1Lon = 7,
    pp_Delta2Lat = 8,
    pp_Delta2Lon = 9,
    pp_Delta3Lat = 10,
    pp_Delta3Lon = 11,
    pp_Delta4Lon = 12,
    pp_Count = 13,  // number of points, hex; a line without it counts 0 points
    pp_Parts = 14,
};
// Parts a packed line needs; a line without its count part counts 0 points.
constexpr int kPackedLineMinParts = pp_Delta4Lon + 1;
// Points of one packed line: the base point and up to four more.
constexpr int kPackedPointsMax = 5;

// True for a packed line: it holds "*00" followed by a TAB.
bool IsPackedLine(QStringView line);

// Reads the points of a packed line into `packed` as events made from
// `previous` (its speed, course and readings). Leaves `packed` unchanged when
// `previous` is not a valid event or the line has too few parts; sets
// packed.count to -1 when the line's base lies more than 2 degrees from
// `previous`. `index` becomes each point's string_index.
void ParsePackedEvents(QStringView line, const TCarEvent& previous, TCarEvents5& packed, int index,
                       const TUserInfo& profile);

// A packed point: a copy of `base` at (lat - dlat, lon - dlon) at `time`,
// with `reasons`, the position texts and the time text "dd-mm-yyyy hh:nn:ss".
TCarEvent MakePackedEvent(const TCarEvent& base, int index, TSetLogreason reasons, TDateTime time,
                          double dlon, double dlat, double lat, double lon);

// A packed delta: the hex text's low 16 bits as a signed number of millionths
// of a degree. An empty or unreadable text is 0.
double HexDeltaToDegrees(QStringView text);

// One point of a packed line before it becomes an event.
struct TPackedPoint {
    TSetLogreason reasons;
    TDateTime time = 0;
    double dlat = 0;  // degrees; the point lies at base - delta
    double dlon = 0;
    QStringView latText;  // the delta texts, for compSTR
    QStringView lonText;
};

struct TPackedLine {
    double lat = 0;  // the base point, degrees
    double lon = 0;
    int count = 0;   // points the line counts (-1 and 0: none)
    int stored = 0;  // points read into `points`
    std::array<TPackedPoint, kPackedPointsMax> points;
};

// Untouched: no valid previous event, or too few parts. Rejected: the base
// lies more than 2 degrees from the previous event.
enum class TPackedResult { Untouched, Rejected, Read };

// The points of a packed line without making events of them: what
// ParsePackedEvents reads, for a caller that needs only the positions
// (point k lies at base - delta). The delta texts are views into `line`.
TPackedResult DecodePackedLine(QStringView line, const TCarEvent& previous,
                               const TUserInfo& profile, TPackedLine& out);

// DecodePackedLine in two steps, so the first can be taken on another
// thread ahead of the previous event: what the line holds by itself (Read,
// or Untouched for too few parts; the delta texts are views into `line`),
// then what `previous` makes of that (`line` holds the points when Read).
TPackedResult ReadPackedLine(QStringView line, const TUserInfo& profile, TPackedLine& out);
TPackedResult PackedLineAfter(const TCarEvent& previous, TPackedResult read, const TPackedLine& line);
