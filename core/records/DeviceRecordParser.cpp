#include "core/records/DeviceRecordParser.h"

#include "core/base/Geo.h"
#include "core/base/String_Routines.h"
#include "core/records/ExtensionDecoders.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// The extension flags part may be missing; parts from rp_Count on are ignored.
constexpr int kFullRecordMinParts = rp_ExtensionFlags;
constexpr int kFullRecordParts = rp_Count;
constexpr double kCourseMax = 360;

// 100/60 with thirteen decimals: minutes to the fraction of a degree.
constexpr double kNmeaMinutesToFraction = 1.6666666666666;
// Decimals of a coordinate's text.
constexpr int kDegreeDecimals = 5;
// An NMEA text of up to this many units (point included) holds no degree digits.
constexpr qsizetype kMinutesUnits = 6;

constexpr int kReasonExtensionBit = 0x20;

const QString kTipGps = QStringLiteral("gps");
const QString kTipCells = QStringLiteral("cells");
const QString kAlarmMsgType = QStringLiteral("02");
const QString kFixValid = QStringLiteral("A");
const QString kFixInvalid = QStringLiteral("V");
const QString kNoFlowMeterCounter = QStringLiteral("0001");
const QString kNoStatusByte = QStringLiteral("----");

// Bits 7 to 4 of the GPS status byte as "0"/"1" digits, by their value.
const std::array<QString, 16> kStatusBits = {
    QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0010"), QStringLiteral("0011"),
    QStringLiteral("0100"), QStringLiteral("0101"), QStringLiteral("0110"), QStringLiteral("0111"),
    QStringLiteral("1000"), QStringLiteral("1001"), QStringLiteral("1010"), QStringLiteral("1011"),
    QStringLiteral("1100"), QStringLiteral("1101"), QStringLiteral("1110"), QStringLiteral("1111"),
};

// The length of the separator of a full record at position i, 0 when none
// starts there: TAB, "#0x9" in any letter case, three blanks, and the line
// breaks CR LF, CR and LF.
qsizetype FullRecordSeparatorAt(const char16_t* u, qsizetype i, qsizetype n)
{
    switch (u[i]) {
    case u'\t':
    case u'\n': return 1;
    case u'\r': return i + 1 < n && u[i + 1] == u'\n' ? 2 : 1;
    case u'#':
        return i + 3 < n && u[i + 1] == u'0' && (u[i + 2] == u'x' || u[i + 2] == u'X') &&
                       u[i + 3] == u'9'
                   ? 4
                   : 0;
    case u' ': return i + 2 < n && u[i + 1] == u' ' && u[i + 2] == u' ' ? 3 : 0;
    default: return 0;
    }
}

// The parts of a full record: TAB, "#0x9" in any letter case and every run
// of three blanks separate them, and so do line breaks; a separator at the
// very end adds no empty last part. Parts from rp_Count on are dropped.
// Returns the number of parts found.
int SplitFullRecord(QStringView text, TRecordPartViews& parts)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    int count = 0;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        // Every separator begins with one of TAB, LF, CR, blank or "#".
        if (u[i] > u'#') {
            ++i;
            continue;
        }
        const qsizetype separator = FullRecordSeparatorAt(u, i, n);
        if (separator == 0) {
            ++i;
            continue;
        }
        parts[static_cast<size_t>(count++)] = text.sliced(start, i - start);
        if (count == kFullRecordParts)
            return count;
        i += separator;
        start = i;
    }
    if (start < n)
        parts[static_cast<size_t>(count++)] = text.sliced(start);
    return count;
}

// The parts of a short record: every "*" separates them, and so do line
// breaks; a separator at the very end adds no empty last part. Returns the
// number of parts; the first srp_Count are kept.
qsizetype SplitShortRecord(QStringView text, std::array<QStringView, srp_Count>& parts)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qsizetype count = 0;
    qsizetype start = 0;
    const auto add = [&](qsizetype end) {
        if (count < srp_Count)
            parts[static_cast<size_t>(count)] = text.sliced(start, end - start);
        ++count;
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype separator = 0;
        if (u[i] == u'*' || u[i] == u'\n')
            separator = 1;
        else if (u[i] == u'\r')
            separator = i + 1 < n && u[i + 1] == u'\n' ? 2 : 1;
        if (separator == 0) {
            ++i;
            continue;
        }
        add(i);
        i += separator;
        start = i;
    }
    if (start < n)
        add(n);
    return count;
}

// Copy1 over a view: up to `count` units from 1-based position `pos`.
QStringView Copy1View(QStringView text, qsizetype pos, qsizetype count)
{
    if (pos < 1)
        pos = 1;
    if (count <= 0 || pos > text.size())
        return {};
    return text.sliced(pos - 1, std::min(count, text.size() - (pos - 1)));
}

// All but the first unit, as QString::mid(1) gives it.
QStringView AfterFirst(QStringView text)
{
    return text.size() > 1 ? text.sliced(1) : QStringView();
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The units of a "yymmdd" date and of an "hhmmss" time.
constexpr qsizetype kDateTimeUnits = 6;

// True when the first six units of both texts are digits, as every device
// record sends them.
bool AllDigits(QStringView date, QStringView time)
{
    if (date.size() < kDateTimeUnits || time.size() < kDateTimeUnits)
        return false;
    for (qsizetype i = 0; i < kDateTimeUnits; ++i)
        if (!IsDigit(date[i]) || !IsDigit(time[i]))
            return false;
    return true;
}

// The number of the two digits at `at`.
int TwoDigits(QStringView text, qsizetype at)
{
    return (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
}

// The record time of a "yymmdd" date and an "hhmmss" time; `firstOf2000`
// tells that its date is 2000-01-01, the date an invalid moment falls back to.
TDateTime RecordMoment(QStringView date, QStringView time, bool strict, bool& firstOf2000)
{
    int year = 2000, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (AllDigits(date, time)) {
        // Digits read as the readers below read them, without their checks.
        year += TwoDigits(date, 0);
        month = TwoDigits(date, 2);
        day = TwoDigits(date, 4);
        hour = TwoDigits(time, 0);
        minute = TwoDigits(time, 2);
        second = TwoDigits(time, 4);
    } else {
        const int unreadable = strict ? 100 : 1;
        day = StrToIntDef(Copy1View(date, 5, 2), unreadable);
        month = StrToIntDef(Copy1View(date, 3, 2), unreadable);
        // "20" and the two year digits read as one number: only two digits make a
        // year, anything else reads as 2000.
        const QStringView yy = Copy1View(date, 1, 2);
        if (yy.size() == 2 && IsDigit(yy[0]) && IsDigit(yy[1]))
            year += (yy[0].unicode() - u'0') * 10 + (yy[1].unicode() - u'0');
        hour = StrToIntDef(Copy1View(time, 1, 2), 0);
        minute = StrToIntDef(Copy1View(time, 3, 2), 0);
        second = StrToIntDef(Copy1View(time, 5, 2), 0);
    }
    TDateTime value = 0;
    if (TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) {
        firstOf2000 = year == 2000 && month == 1 && day == 1;
        return value;
    }
    firstOf2000 = true;
    return EncodeDateTime(2000, 1, 1, 0, 0, 0);
}

// A text of at most 32 units put together on the stack.
class ShortText {
public:
    ShortText& Add(QStringView text)
    {
        for (QChar c : text)
            if (size_ < kCapacity)
                units_[size_++] = c.unicode();
        return *this;
    }
    ShortText& Add(char16_t c)
    {
        if (size_ < kCapacity)
            units_[size_++] = c;
        return *this;
    }
    QString Text() const { return QStringView(units_, size_).toString(); }

private:
    static constexpr qsizetype kCapacity = 32;
    char16_t units_[kCapacity];
    qsizetype size_ = 0;
};

// NmeaToDegreesText's characters.
void NmeaToDegrees(QStringView text, bool scale, TNumberChars& out)
{
    QVarLengthArray<char16_t, 32> digits;  // the text without its points
    for (QChar c : text)
        if (c != u'.')
            digits.append(c.unicode());
    qsizetype length = text.size();  // the point counts
    double sign = 1;
    // Only digits with a "-" can read as a negative number.
    const auto minus = std::find(digits.begin(), digits.end(), u'-');
    if (minus != digits.end() &&
        StrToInt64Def(QStringView(digits.constData(), digits.size()), 0) < 0) {
        // Read the text without its sign, so the degree digits are counted
        // as in a positive text.
        digits.erase(minus);
        --length;
        sign = -1;
    }
    out.clear();
    if (digits.isEmpty()) {
        out.append("0.0", 3);
        return;
    }
    const QStringView d(digits.constData(), digits.size());
    // Degree digits by the length of the text: three, two, one or none.
    qsizetype degreeDigits = 0;
    if (length >= 9)
        degreeDigits = 3;
    else if (length == 8)
        degreeDigits = 2;
    else if (length == 7)
        degreeDigits = 1;
    degreeDigits = std::min(degreeDigits, d.size());
    // The minutes' digits as the fraction "0.mmmmm"; a text shorter than
    // kMinutesUnits holds minutes only, as if zeros led it to that length.
    QVarLengthArray<char16_t, 40> fraction;
    fraction.append(u'0');
    fraction.append(u'.');
    for (qsizetype z = length; z < kMinutesUnits; ++z)
        fraction.append(u'0');
    const QStringView minutes = d.sliced(degreeDigits);
    fraction.append(minutes.utf16(), minutes.size());
    const double k = scale ? kNmeaMinutesToFraction : 1;
    const double degrees = StrToFloatDef(d.first(degreeDigits), 0) +
                           StrToFloatDef(QStringView(fraction.constData(), fraction.size()), 0) * k;
    FloatToStrF(degrees * sign, kDegreeDecimals, out);
}

QString Latin1Text(const TNumberChars& chars)
{
    return QString::fromLatin1(chars.constData(), chars.size());
}

// Whether two texts hold the same characters. Equal texts mostly share their
// storage already; the library's comparison is a call for every field of
// every record.
bool SameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    return a.size() == 0 || a.utf16() == b.utf16() ||
           std::memcmp(a.utf16(), b.utf16(), static_cast<size_t>(a.size()) * sizeof(char16_t)) == 0;
}

// A standing vehicle repeats its position, speed and course from record to
// record: a text equal to the previous event's is shared with it.
QString PartText(QStringView part, const QString& previous)
{
    return SameText(part, previous) ? previous : EventText(part);
}

QString DegreesText(const TNumberChars& chars, const QString& previous)
{
    const QLatin1StringView text(chars.constData(), chars.size());
    return text == previous ? previous : QString(text);
}

// The record's own text, or the previous event's when equal, so the two share it.
QString SharedWith(QString&& text, const QString& previous)
{
    return SameText(text, previous) ? previous : std::move(text);
}

// Copies a text into a field of the new event. QString's copy assignment is
// a library call; a copy moved in is not.
void SetText(QString& field, const QString& text)
{
    field = QString(text);
}

// The GPS status byte: the hex text after the sentence's first "*", or after
// its first "'" when it has no "*"; 0 when neither is there or unreadable.
int GpsStatusByte(QStringView sentence)
{
    qsizetype at = sentence.indexOf(u'*');
    if (at < 0)
        at = sentence.indexOf(u'\'');
    if (at < 0)
        return 0;
    return HexToIntDef(sentence.sliced(at + 1), 0) & 0xFF;
}

// The rare texts of every full record: only its GSM texts, all "-" but the
// azimuth. One block, shared by every full record's event.
const TCarEventRarePart& FullRecordRareTexts()
{
    static const TCarEventRarePart part = [] {
        const QString none = QStringLiteral("-");
        TCarEventRarePart p;
        TGSMinfo& g = p.Edit().gsm_info;
        g.TIMESTAMP = g.NETINFO = g.CELLID = g.OPERATORINFO = g.NET_REG_STAT = g.RSSI = g.BER =
            none;
        g.AZIMUTH = QStringLiteral("0");
        return p;
    }();
    return part;
}

TGSMinfo ShortRecordGsmInfo(const QString& src)
{
    TGSMinfo g;
    g.TIMESTAMP = Copy1(src, 1, 10);
    g.NETINFO = Copy1(src, 11, 4);
    // Four hex digits whose decimal text is the cell id and, as its last
    // digit, the azimuth.
    const QString cell = IntToStr(HexToIntDef(Copy1(src, 15, 4), 0));
    g.CELLID = cell.left(cell.size() - 1);
    g.AZIMUTH = cell.right(1);
    g.OPERATORINFO = Copy1(src, 19, 5);
    g.NET_REG_STAT = Copy1(src, 24, 1);
    const QString rest = src.mid(24);
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        g.RSSI = rest.left(point);
        g.BER = rest.mid(point + 1);
    } else {
        g.RSSI = g.BER = QStringLiteral("-");
    }
    return g;
}

bool IsUsable(const TCarEvent& event)
{
    return !event.tip.isEmpty() && event.tip != kNotValidTip;
}

void TakeTank(TCarEvent& n, const TCarEvent& p)
{
    n.cb_tank = p.cb_tank;
    n.cb_tank_liters = p.cb_tank_liters;
    n.cb_tank_liters_org = p.cb_tank_liters_org;
}

void TakeEngineSpeed(TCarEvent& n, const TCarEvent& p)
{
    n.cb_engine = p.cb_engine;
    n.cb_oboroti = p.cb_oboroti;
    n.cb_oboroti_calc = p.cb_oboroti_calc;
}

// The values a thermometer record takes over from the previous event.
void TakeCanValues(TCarEvent& n, const TCarEvent& p)
{
    n.cb_fuel = p.cb_fuel;
    TakeTank(n, p);
    n.cb_tmpr_1 = p.cb_tmpr_1;
    n.cb_tmpr_2 = p.cb_tmpr_2;
    TakeEngineSpeed(n, p);
    n.cb_total_time = p.cb_total_time;
    n.cb_kmmeter = p.cb_kmmeter;
}

// How a record's position texts (latitude, longitude, course) go into its event.
enum class TPositionTexts {
    // Shared with the previous event's when equal.
    SharedWithPrevious,
    // Taken as they were read: the read-ahead shared them already with the
    // record before, and the previous event's are not looked at.
    AsRead,
};

// ParseCarEventRecord into `n`, a fresh event, from the record's own parts;
// `previous` is not `n`. A rejected record leaves `n` partly filled.
bool CompleteCarEventRecord(TFullRecordOwnParts& own, const TUserInfo& profile,
                            const TCarEvent& previous, bool strictDate, TPositionTexts position,
                            TCarEvent& n)
{
    const TUserInfo& u = profile;
    const TCarEvent& p = previous;

    // Missing parts read as empty.
    TRecordPartViews& parts = own.parts;
    if (own.count < kFullRecordMinParts)
        return false;

    // Unreadable dates come back as 2000-01-01.
    if (strictDate && own.firstOf2000)
        return false;

    n.addedDT = own.moment;
    n.msg_reason = EventText(parts[rp_Reason]);
    n.msg_type = EventText(parts[rp_Type]);
    n.mk2header = EventText(parts[rp_ExtensionHeader]);
    n.mk2flags = EventText(parts[rp_ExtensionFlags]);
    int flags = own.flags;
    n.added = std::move(own.added);
    n.added_sql = std::move(own.addedSql);

    const int r = own.reason;
    const int s = own.type;
    TSetLogreason extensionReasons;
    if (r & kReasonExtensionBit) {
        int a = flags;
        if (!DecodeExtensionRecord(s, parts, n, p, extensionReasons, u, a))
            return false;
        flags = a;
    }
    ApplyLogReasons(r, s, extensionReasons, flags, n);

    // The payload parts of an extension record carried no inputs, voltages or
    // readings: the ordinary values continue from the previous event.
    const bool refill = (r & kReasonExtensionBit) && IsRefillType(s);
    // A driver record's speed part belongs to the key reader.
    const bool speedOfPrevious = refill && extensionReasons.Has(evr_mk2_NewDriver);
    if (refill) {
        SetText(n.mk2header, p.mk2header);
        if (extensionReasons.Has(evr_mk2_TERMOSENSORS))
            TakeCanValues(n, p);
    }
    n.mk2flags = HexByteText(flags);
    SetText(n.tip, kTipGps);

    const int c = own.gpsStatus;
    SetText(n.gps.valid, (c & 0x80) ? kFixValid : kFixInvalid);
    SetText(n.statbyte, kStatusBits[static_cast<size_t>(c >> 4)]);  // bits 7 to 4

    n.gps.utc = std::move(own.utc);
    // The coordinates are read back from their texts, as every later step reads them.
    const bool share = position == TPositionTexts::SharedWithPrevious;
    n.gps.lon = share ? SharedWith(std::move(own.lon), p.gps.lon) : std::move(own.lon);
    n.r_lon = own.r_lon;
    n.gps.lat = share ? SharedWith(std::move(own.lat), p.gps.lat) : std::move(own.lat);
    n.r_lat = own.r_lat;

    if (speedOfPrevious) {
        SetText(n.gps.speed, p.gps.speed);
        n.r_speed = StrToFloatDef(p.gps.speed, 0) * u._speed_factor;
    } else {
        n.gps.speed = SharedWith(std::move(own.speed), p.gps.speed);
        n.r_speed = own.speedNumber * u._speed_factor;
    }
    n.gps.direction =
        share ? SharedWith(std::move(own.course), p.gps.direction) : std::move(own.course);
    n.r_direction = own.courseNumber;

    n.ax_status = refill ? p.ax_status : EventText(parts[rp_Inputs]);
    n.vbat = refill ? p.vbat : EventText(parts[rp_Battery]);
    n.vacc = refill ? p.vacc : EventText(parts[rp_Accumulator]);
    // The numbers of the shown texts, so screen and calculations agree; the
    // input flags are still false here.
    n.r_acc = AccumulatorVoltageNumber(n, u);
    n.r_battery = BatteryVoltageNumber(n, u);

    n.temp = refill ? p.temp : EventText(parts[rp_Analog2]);
    if (u.analog2_type == 1 && HexToIntDef(n.temp, 0) < u.min_value_analog2)
        n.temp = p.temp;
    n.fuel = refill ? p.fuel : EventText(parts[rp_Fuel]);
    SetText(n.analog, n.fuel);

    n.rare = FullRecordRareTexts();

    if (n.r_speed > u.max_speed || n.r_direction > kCourseMax || n.r_speed < 0 ||
        n.r_direction < 0)
        return false;

    ApplyDigitalInputRules(n, u);
    if (refill) {
        n.ign = p.ign;
        n.dig1 = p.dig1;
        n.dig2 = p.dig2;
        n.dig3 = p.dig3;
    }

    if (n.d_sensor1_org.isEmpty()) {
        SetText(n.d_sensor1_org, kNoFlowMeterCounter);
        SetText(n.d_sensor2_org, kNoFlowMeterCounter);
    }

    const bool usable = IsUsable(p);
    const TSetLogreason& reasons = n.generated_by;
    if (reasons.Has(evr_mk2_CANBUS_FUEL)) {
        if (n.cb_tank == 0 && usable)
            TakeTank(n, p);
    } else if (usable) {
        n.cb_fuel = p.cb_fuel;
        n.cb_tmpr_2 = p.cb_tmpr_2;
        if (!reasons.Has(evr_mk2_ODB2)) {
            TakeEngineSpeed(n, p);
            TakeTank(n, p);
            n.cb_tmpr_1 = p.cb_tmpr_1;
        }
    }

    if (!reasons.Has(evr_mk2_CANBUS_KILOMETERS) && usable) {
        // A position of 0 is no position: it adds no distance.
        const bool positions = p.r_lat != 0 && p.r_lon != 0 && n.r_lat != 0 && n.r_lon != 0;
        n.cb_kmmeter = p.cb_kmmeter + (positions ? own.KmFrom(p.r_lat, p.r_lon) : 0);
        n.cb_total_time = p.cb_total_time;
    }

    if (!reasons.Has(evr_mk2_TERMOSENSORS)) {
        const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
        for (int i = 0; i < kept; ++i)
            n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];
    }

    if (!reasons.Has(evr_mk2_NewDriver))
        SetText(n.driverREMOTE, p.driverREMOTE);

    if (reasons.Has(evr_mk2_CANBUS_FUEL) && u.cb_fuel_graph_precalc == 2) {
        const auto tank = static_cast<std::uint64_t>(std::max<std::int64_t>(Round(n.cb_tank), 0));
        n.cb_tank_str = tank <= 0xFF ? HexByteText(static_cast<int>(tank)) : IntToHex(tank, 2);
        n.cb_tank_liters = CanTankLitersNumber(n, u);
    }

    return true;
}

bool ReadCarEventRecord(QStringView text, const TUserInfo& profile, const TCarEvent& previous,
                        bool strictDate, TCarEvent& n)
{
    TFullRecordOwnParts own;
    ReadFullRecordOwnParts(text, own);
    return CompleteCarEventRecord(own, profile, previous, strictDate,
                                  TPositionTexts::SharedWithPrevious, n);
}

// ParseShortCarEventRecord into `n`, a fresh event.
bool ReadShortCarEventRecord(QStringView text, const TUserInfo& profile, int minParts,
                             TCarEvent& n)
{
    std::array<QStringView, srp_Count> parts;
    if (SplitShortRecord(text, parts) < minParts)
        return false;

    n.generated_by = {evr_Status};
    TCarEventRareTexts& x = n.rare.Edit();
    x.protocol = EventText(parts[srp_Protocol]);
    x.cryptedID = EventText(parts[srp_CryptedID]);
    x.inType = EventText(parts[srp_InType]);
    x.gsmSRC = EventText(parts[srp_Gsm]);
    x.MK2Info = EventText(parts[srp_MK2Info]);
    x.AXValues = EventText(parts[srp_AXValues]);
    x.GPS0 = EventText(parts[srp_Gps0]);
    n.statbyte = kNoStatusByte;

    if (x.GPS0.startsWith(QLatin1Char('M'))) {
        n.tip = kTipCells;
        x.allCELLS = x.GPS0;
        x.CHKSUM = EventText(parts[srp_CellsChecksum]);
        x.GPS0.clear();
        x.GPS1.clear();
        n.added = EventText(AfterFirst(parts[srp_CellsTimeText]));
    } else {
        n.tip = kTipGps;
        x.GPS1 = EventText(parts[srp_Gps1]);
        const QStringView checksum = parts[srp_Checksum];
        const qsizetype bar = checksum.indexOf(u'|');
        if (bar >= 0) {
            n.added = EventText(checksum.sliced(bar));
            x.CHKSUM = EventText(checksum.first(bar));
        } else {
            x.CHKSUM = EventText(checksum);
            n.added = EventText(AfterFirst(parts[srp_TimeText]));
        }
    }

    x.gsm_info = ShortRecordGsmInfo(x.gsmSRC);
    if (n.tip == kTipGps) {
        n.gps = DefaultGpsInfo();
        x.last_gps = DefaultGpsInfo();
    }

    n.mk2header = Copy1(x.MK2Info, 1, 2);
    n.mk2flags = Copy1(x.MK2Info, 3, 2);
    n.ax_status = Copy1(x.AXValues, 1, 2);
    n.vbat = Copy1(x.AXValues, 3, 2);
    n.vacc = Copy1(x.AXValues, 5, 2);
    n.temp = Copy1(x.AXValues, 7, 2);
    n.analog = Copy1(x.AXValues, 9, 2);
    n.fuel = Copy1(x.AXValues, 11, 2);
    if (n.analog.isEmpty())
        n.analog = QStringLiteral("0");
    if (n.fuel.isEmpty())
        n.fuel = QStringLiteral("0");
    n.msg_type = Copy1(x.inType, 1, 2);
    n.msg_reason = Copy1(x.inType, 3, 2);

    ApplyDigitalInputRules(n, profile);
    return true;
}

}  // namespace

void ReadFullRecordOwnParts(QStringView text, TFullRecordOwnParts& own,
                            const TFullRecordOwnParts* before, TOwnPartTexts texts)
{
    TRecordPartViews& parts = own.parts;
    own.count = SplitFullRecord(text, parts);
    if (own.count < kFullRecordMinParts)
        return;
    own.moment = RecordMoment(parts[rp_Date], parts[rp_Time], true, own.firstOf2000);
    own.added = RecordTimeText(parts[rp_Date], parts[rp_Time]);
    if (texts == TOwnPartTexts::All)
        own.addedSql = RecordTimeSqlText(parts[rp_Date], parts[rp_Time]);
    own.reason = HexToIntDef(parts[rp_Reason], 0);
    own.type = HexToIntDef(parts[rp_Type], 0);
    own.flags = HexToIntDef(parts[rp_ExtensionFlags], 0) & 0xFF;
    own.gpsStatus = GpsStatusByte(parts[rp_Gps]);
    if (texts == TOwnPartTexts::All)
        own.utc = UtcTimeText(parts[rp_FixTime]);

    // A standing vehicle repeats its position, speed and course from record
    // to record: equal texts of the record before share their storage.
    static const TFullRecordOwnParts none;
    const TFullRecordOwnParts& b = before ? *before : none;
    TNumberChars degrees;
    NmeaToDegrees(parts[rp_Longitude], true, degrees);
    own.lon = DegreesText(degrees, b.lon);
    own.r_lon = StrToFloatDef(degrees, 0);
    NmeaToDegrees(parts[rp_Latitude], true, degrees);
    own.lat = DegreesText(degrees, b.lat);
    own.r_lat = StrToFloatDef(degrees, 0);
    own.speed = PartText(parts[rp_Speed], b.speed);
    own.speedNumber = StrToFloatDef(parts[rp_Speed], 0);
    own.course = PartText(parts[rp_Course], b.course);
    own.courseNumber = StrToFloatDef(parts[rp_Course], 0);

    // The record before is nearly always the previous event: the distance
    // from it is worked out here, ahead, and taken when the previous event
    // stands at the same position.
    if (before && b.r_lat != 0 && b.r_lon != 0 && own.r_lat != 0 && own.r_lon != 0) {
        own.kmFromLat = b.r_lat;
        own.kmFromLon = b.r_lon;
        own.kmFrom = DistanceKm(b.r_lat, b.r_lon, own.r_lat, own.r_lon);
        own.kmFromKnown = true;
    }
}

double TFullRecordOwnParts::KmFrom(double lat, double lon) const
{
    if (kmFromKnown && lat == kmFromLat && lon == kmFromLon)
        return kmFrom;
    return DistanceKm(lat, lon, r_lat, r_lon);
}

bool ParseFullRecordIntoFresh(TFullRecordOwnParts& own, const TUserInfo& profile, bool strictDate,
                              const TCarEvent& previous, TCarEvent& fresh)
{
    return CompleteCarEventRecord(own, profile, previous, strictDate, TPositionTexts::AsRead,
                                  fresh);
}

bool ParseCarEventRecord(QStringView text, const TUserInfo& profile, const TCarEvent& previous,
                         bool strictDate, TCarEvent& result)
{
    TCarEvent n;
    if (!ReadCarEventRecord(text, profile, previous, strictDate, n)) {
        result.tip = kNotValidTip;
        return false;
    }
    result = std::move(n);
    return true;
}

bool ParseShortCarEventRecord(QStringView text, const TUserInfo& profile, int minParts,
                              TCarEvent& result)
{
    TCarEvent n;
    if (!ReadShortCarEventRecord(text, profile, minParts, n)) {
        result.tip = kNotValidTip;
        return false;
    }
    result = std::move(n);
    return true;
}

bool ParseRecordIntoFresh(int kind, const TUserInfo& profile, QStringView text, bool strictDate,
                          const TCarEvent& previous, TCarEvent& fresh)
{
    if (kind == 1)
        return ReadCarEventRecord(text, profile, previous, strictDate, fresh);
    if (kind == 2)
        return ReadShortCarEventRecord(text, profile, kShortRecordMinParts, fresh);
    return false;
}

void TakeParserInputs(TCarEvent& previous, const TCarEvent& event)
{
    TakeFullRecordInputs(previous, event);
    SetText(previous.gps.lat, event.gps.lat);
    SetText(previous.gps.lon, event.gps.lon);
    SetText(previous.gps.direction, event.gps.direction);
}

void TakeFullRecordInputs(TCarEvent& previous, const TCarEvent& event)
{
    TCarEvent& p = previous;
    const TCarEvent& e = event;
    SetText(p.tip, e.tip);
    SetText(p.mk2header, e.mk2header);
    SetText(p.mk2flags, e.mk2flags);
    SetText(p.gps.speed, e.gps.speed);
    SetText(p.ax_status, e.ax_status);
    SetText(p.vbat, e.vbat);
    SetText(p.vacc, e.vacc);
    SetText(p.temp, e.temp);
    SetText(p.fuel, e.fuel);
    SetText(p.driverREMOTE, e.driverREMOTE);
    SetText(p.cb_oboroti_str, e.cb_oboroti_str);
    SetText(p.termo_ID1, e.termo_ID1);
    SetText(p.termo_ID2, e.termo_ID2);
    p.ign = e.ign;
    p.dig1 = e.dig1;
    p.dig2 = e.dig2;
    p.dig3 = e.dig3;
    p.r_lat = e.r_lat;
    p.r_lon = e.r_lon;
    p.r_speed = e.r_speed;
    p.r_direction = e.r_direction;
    p.cb_fuel = e.cb_fuel;
    p.cb_tank = e.cb_tank;
    p.cb_tank_liters = e.cb_tank_liters;
    p.cb_tank_liters_org = e.cb_tank_liters_org;
    p.cb_engine = e.cb_engine;
    p.cb_oboroti = e.cb_oboroti;
    p.cb_oboroti_calc = e.cb_oboroti_calc;
    p.cb_tmpr_1 = e.cb_tmpr_1;
    p.cb_tmpr_2 = e.cb_tmpr_2;
    p.cb_kmmeter = e.cb_kmmeter;
    p.cb_total_time = e.cb_total_time;
    p.termometer = e.termometer;
}

void ParseRecordByType(int kind, const TUserInfo& profile, QStringView text, TCarEvent& result,
                       bool strictDate, TCarEvent& previous)
{
    bool accepted = true;
    if (kind == 1)
        accepted = ParseCarEventRecord(text, profile, previous, strictDate, result);
    else if (kind == 2)
        accepted = ParseShortCarEventRecord(text, profile, kShortRecordMinParts, result);
    // A rejected record must not become the previous event: the next record
    // would lose the odometer and every inherited value.
    if (accepted && &previous != &result) {
        // The old previous event is dropped whole and the new one copied in
        // its place: no text goes through an assignment of its own.
        static_assert(std::is_nothrow_copy_constructible_v<TCarEvent>);
        std::destroy_at(&previous);
        std::construct_at(&previous, result);
    }
    result.fixed_gps = false;
}

QString NmeaToDegreesText(QStringView text, bool scale)
{
    TNumberChars chars;
    NmeaToDegrees(text, scale, chars);
    return Latin1Text(chars);
}

double NmeaToDegreesNumber(QStringView text, bool scale)
{
    TNumberChars chars;
    NmeaToDegrees(text, scale, chars);
    return StrToFloatDef(chars, 0);
}

TDateTime DateTimeFromYymmddHhmmss(QStringView date, QStringView time, bool strict)
{
    bool firstOf2000 = false;
    return RecordMoment(date, time, strict, firstOf2000);
}

// A record time text of whole parts: `pattern` with 'a' to 'f' replaced by
// the date's first six units and 'A' to 'F' by the time's, written in place.
template <qsizetype N>
QString TimeText(const char16_t (&pattern)[N], QStringView date, QStringView time)
{
    QString text(N - 1, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i + 1 < N; ++i) {
        const char16_t c = pattern[i];
        if (c >= u'a' && c <= u'f')
            out[i] = date[c - u'a'].unicode();
        else if (c >= u'A' && c <= u'F')
            out[i] = time[c - u'A'].unicode();
        else
            out[i] = c;
    }
    return text;
}

QString RecordTimeText(QStringView date, QStringView time)
{
    // Every device record sends both whole.
    if (date.size() >= kDateTimeUnits && time.size() >= kDateTimeUnits)
        return TimeText(u"ef-cd-20ab AB:CD:EF", date, time);
    return ShortText()
        .Add(Copy1View(date, 5, 2))
        .Add(u'-')
        .Add(Copy1View(date, 3, 2))
        .Add(u"-20")
        .Add(Copy1View(date, 1, 2))
        .Add(u' ')
        .Add(Copy1View(time, 1, 2))
        .Add(u':')
        .Add(Copy1View(time, 3, 2))
        .Add(u':')
        .Add(Copy1View(time, 5, 2))
        .Text();
}

QString RecordTimeSqlText(QStringView date, QStringView time)
{
    if (date.size() >= kDateTimeUnits && time.size() >= kDateTimeUnits)
        return TimeText(u"20ab-cd-ef AB:CD:EF", date, time);
    return ShortText()
        .Add(u"20")
        .Add(Copy1View(date, 1, 2))
        .Add(u'-')
        .Add(Copy1View(date, 3, 2))
        .Add(u'-')
        .Add(Copy1View(date, 5, 2))
        .Add(u' ')
        .Add(Copy1View(time, 1, 2))
        .Add(u':')
        .Add(Copy1View(time, 3, 2))
        .Add(u':')
        .Add(Copy1View(time, 5, 2))
        .Text();
}

QString UtcTimeText(QStringView text)
{
    constexpr qsizetype kFixTimeUnits = 6;
    if (text.size() >= kFixTimeUnits)
        return TimeText(u"ABCDEF000000", QStringView(), text);
    ShortText t;
    t.Add(text.first(std::min(text.size(), kFixTimeUnits)));
    for (qsizetype i = text.size(); i < kFixTimeUnits; ++i)
        t.Add(u'-');
    return t.Add(u"000000").Text();
}

TGPSinfo DefaultGpsInfo()
{
    TGPSinfo g;
    g.lat = QStringLiteral("0");
    g.lon = QStringLiteral("0");
    g.speed = QStringLiteral("-1");
    g.direction = QStringLiteral("-1");
    g.valid = QStringLiteral("V");
    g.utc = QStringLiteral("00000000");
    return g;
}

void ApplyDigitalInputRules(TCarEvent& event, const TUserInfo& profile)
{
    event.i_ax_status = HexToIntDef(event.ax_status, 0);
    const int b = event.i_ax_status & 0xFF;
    // An alarm record with reason bit 0 set has inputs 2 and 3 and the
    // accumulator on, whatever the input byte says.
    const bool alarmOn =
        event.msg_type == kAlarmMsgType && (HexToIntDef(event.msg_reason, 0) & 0x01) != 0;
    std::array<bool, 3> in = {
        (b & 0x02) != 0,
        (b & 0x40) != 0 || alarmOn,
        (b & 0x80) != 0 || alarmOn,
    };
    event.acc_connect = (b & 0x01) != 0 || alarmOn;

    const auto& dig = profile.digIN;
    for (size_t k = 0; k < in.size(); ++k) {
        if (dig[k].value == 0)
            in[k] = false;
        else if (dig[k].value == 1)
            in[k] = true;
    }
    for (size_t k = 0; k < in.size(); ++k)
        if (dig[k].inversed)
            in[k] = !in[k];
    if (dig[0].on_only_when_dig2)
        in[0] = in[0] && in[1];
    if (dig[0].on_only_when_dig3)
        in[0] = in[0] && in[2];
    if (dig[1].on_only_when_dig1)
        in[1] = in[1] && in[0];
    if (dig[1].on_only_when_dig3)
        in[1] = in[1] && in[2];
    if (dig[2].on_only_when_dig1)
        in[2] = in[2] && in[0];
    if (dig[2].on_only_when_dig2)
        in[2] = in[2] && in[1];

    event.dig1 = in[0];
    event.dig2 = in[1];
    event.dig3 = in[2];
    if (profile.ignition_from >= 1 && profile.ignition_from <= 3)
        event.ign = in[static_cast<size_t>(profile.ignition_from - 1)];
}
