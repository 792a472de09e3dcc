#include "monitoring/objectlist/Last100Reply.h"

#include "core/records/DeviceRecordParser.h"

namespace {

// "yymmdd" and "hhmmss".
constexpr qsizetype kDateTimeDigits = 6;
// More digits than a 64-bit integer holds read as 0 in the NMEA conversion.
constexpr qsizetype kMaxCoordinateDigits = 18;

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSixDigits(QStringView text)
{
    if (text.size() != kDateTimeDigits)
        return false;
    for (const QChar c : text) {
        if (!IsAsciiDigit(c))
            return false;
    }
    return true;
}

// NMEA degrees and minutes: an optional "-", digits with at most one ".".
bool IsCoordinate(QStringView text)
{
    if (text.startsWith(u'-'))
        text = text.mid(1);
    qsizetype digits = 0;
    bool point = false;
    for (const QChar c : text) {
        if (IsAsciiDigit(c)) {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0 && digits <= kMaxCoordinateDigits;
}

// The text before the next `sep` of `rest`, which loses it and the separator;
// without one the whole rest is taken.
QStringView TakeToken(QStringView& rest, QChar sep)
{
    const qsizetype at = rest.indexOf(sep);
    if (at < 0) {
        const QStringView token = rest;
        rest = {};
        return token;
    }
    const QStringView token = rest.left(at);
    rest = rest.mid(at + 1);
    return token;
}

// Why a record cannot be used; empty when it can.
QString RecordProblem(QStringView date, QStringView time, QStringView lat, QStringView lon)
{
    if (!IsSixDigits(date))
        return QStringLiteral("the date is not six digits");
    if (!IsSixDigits(time))
        return QStringLiteral("the time is not six digits");
    if (!IsCoordinate(lat))
        return QStringLiteral("the latitude is not a number");
    if (!IsCoordinate(lon))
        return QStringLiteral("the longitude is not a number");
    return {};
}

}  // namespace

TUser100Coord ParseLast100Reply(QStringView reply, QString* problem)
{
    TUser100Coord data;
    if (problem)
        problem->clear();
    int number = 0;
    while (!reply.isEmpty() && data.count < kUser100CoordSize) {
        QStringView record = TakeToken(reply, u'|');
        ++number;
        const QStringView date = TakeToken(record, u',').trimmed();
        const QStringView time = TakeToken(record, u',').trimmed();
        const QStringView lat = TakeToken(record, u',').trimmed();
        const QStringView lon = TakeToken(record, u',').trimmed();
        const QString why = RecordProblem(date, time, lat, lon);
        if (!why.isEmpty()) {
            if (problem && problem->isEmpty())
                *problem = QStringLiteral("record %1: %2").arg(number).arg(why);
            continue;
        }
        data.added_DT[data.count] = DateTimeFromYymmddHhmmss(date, time, false);
        data.coordinates[data.count] = {NmeaToDegreesNumber(lat, true),
                                        NmeaToDegreesNumber(lon, true)};
        ++data.count;
    }
    return data;
}
