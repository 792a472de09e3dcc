/*
 * Turns the text records a tracking device sends into TCarEvent values. A full record is split
 * into parts and its date is checked. Its reason and type drive DecodeLogReasons, which may call
 * the extension decoders. GPS, speed, voltages and inputs are then read, and values the record
 * lacks are carried over from the previous event. A short record is split on "*" and read field by
 * field, as a cell record or a GPS record. ParseRecordByType chooses the parser and stores each
 * accepted record as the next call's previous event, so records must be parsed in the order they
 * arrived.
 */
#include "core/DeviceRecordParser.h"

#include "core/ExtensionDecoders.h"
#include "core/Geo.h"
#include "core/String_Routines.h"
#include "core/ValueFormatters.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The extension flags part may be missing; parts from rp_Count on are ignored.
constexpr int kFullRecordMinParts = rp_ExtensionFlags;
// Shorter lists are padded with empty parts up to this count and longer ones are cut to it, so
// every rp_ index below can be read.
constexpr int kFullRecordParts = rp_Count;
// A course above 360 rejects the record; 360 itself passes.
constexpr double kCourseMax = 360;

// 100/60 with thirteen decimals: minutes to the fraction of a degree.
constexpr double kNmeaMinutesToFraction = 1.6666666666666;

// Reason bit marking an extension record; with IsRefillType it decides whether ordinary values
// come from the previous event.
constexpr int kReasonExtensionBit = 0x20;

const QString kTipGps = QStringLiteral("gps");
const QString kTipCells = QStringLiteral("cells");
// Message type compared in ApplyDigitalInputRules to force inputs on.
const QString kMsgTypeAlarm = QStringLiteral("02");

// The parts of a full record: TAB, "#0x9" in any letter case and every run
// of three blanks separate them, and so do line breaks; a separator at the
// very end adds no empty last part. Parts from rp_Count on are dropped.
QStringList SplitFullRecord(const QString& text)
{
    const QString tab(QLatin1Char('\t'));
    QString t = text;
    t.replace(QStringLiteral("#0x9"), tab, Qt::CaseInsensitive);
    // Replacement runs left to right without overlap, so a run of four blanks becomes a tab
    // followed by one blank, and that blank stays in the next part.
    t.replace(QStringLiteral("   "), tab);
    QStringList parts = SplitToStringList(t, tab);
    if (parts.size() > kFullRecordParts)
        parts.erase(parts.begin() + kFullRecordParts, parts.end());
    return parts;
}

// "Number of x": a decimal with ".", 0 when unreadable or not finite.
double NumberOf(const QString& text)
{
    return StrToFloatDef(text, 0);
}

bool IsUsable(const TCarEvent& event)
{
    // An event with an empty tip, or one marked invalid by a rejected parse, gives nothing to
    // inherit.
    return !event.tip.isEmpty() && event.tip != kNotValidTip;
}

// Degrees of an unsigned NMEA text; `empty` when it holds no digits.
double NmeaDegrees(const QString& text, bool scale, bool& empty)
{
    // With the point counted, "12345.678" (9 chars) gives digits "12345678", degrees "123" and
    // fraction "45678", which is 123 + 0.45678 × 1.6667 ≈ 123.7613 when scaled.
    const qsizetype length = text.size();  // the point counts
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    empty = digits.isEmpty();
    if (empty)
        return 0;
    QString degrees;
    QString fraction;
    if (length >= 9) {
        degrees = digits.left(3);
        fraction = digits.mid(3);
    } else if (length == 8) {
        degrees = digits.left(2);
        fraction = digits.mid(2);
    } else if (length == 7) {
        degrees = digits.left(1);
        fraction = digits.mid(1);
    } else {
        // Texts under 7 chars have no degree digits; "12.34" (5 chars) gets one leading zero,
        // giving 0.01234 before scaling.
        fraction = QString(6 - length, QLatin1Char('0')) + digits;
    }
    const double k = scale ? kNmeaMinutesToFraction : 1;
    return NumberOf(degrees) + NumberOf(QStringLiteral("0.") + fraction) * k;
}

// The GPS status byte: the hex text after the sentence's first "*", or after
// its first "'" when it has no "*"; 0 when neither is there or unreadable.
int GpsStatusByte(const QString& sentence)
{
    qsizetype at = sentence.indexOf(QLatin1Char('*'));
    if (at < 0)
        at = sentence.indexOf(QLatin1Char('\''));
    if (at < 0)
        return 0;
    // Only the low byte counts: "*C5" gives 0xC5, whose bit 7 marks the fix as valid.
    return HexToIntDef(sentence.mid(at + 1), 0) & 0xFF;
}

TGSMinfo FullRecordGsmInfo()
{
    const QString none = QStringLiteral("-");
    TGSMinfo g;
    // Full records carry no GSM data, so every text field shows "-".
    g.TIMESTAMP = g.NETINFO = g.CELLID = g.OPERATORINFO = g.NET_REG_STAT = g.RSSI = g.BER = none;
    g.AZIMUTH = QStringLiteral("0");
    return g;
}

TGSMinfo ShortRecordGsmInfo(const QString& src)
{
    TGSMinfo g;
    // Copy1 positions start at 1: timestamp at 1..10, network at 11..14, cell at 15..18, operator
    // at 19..23, registration at 24.
    g.TIMESTAMP = Copy1(src, 1, 10);
    g.NETINFO = Copy1(src, 11, 4);
    // Four hex digits whose decimal text is the cell id and, as its last
    // digit, the azimuth.
    const QString cell = IntToStr(HexToIntDef(Copy1(src, 15, 4), 0));
    // Hex "3039" is 12345, giving cell "1234" and azimuth "5"; unreadable hex gives 0, so the cell
    // is empty and the azimuth is "0".
    g.CELLID = cell.left(cell.size() - 1);
    g.AZIMUTH = cell.right(1);
    g.OPERATORINFO = Copy1(src, 19, 5);
    g.NET_REG_STAT = Copy1(src, 24, 1);
    // Index 24 counts from 0, so the rest begins just after the registration character; RSSI and
    // BER are split at its first point.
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

}  // namespace

// On rejection only result.tip is set to invalid and false is returned; on success result is
// replaced whole. Values the record lacks are taken from previous, and only if IsUsable(previous)
// holds for the tank, engine, odometer and time values.
bool ParseCarEventRecord(const QString& text, const TUserInfo& profile, const TCarEvent& previous,
                         bool strictDate, TCarEvent& result)
{
    const TUserInfo& u = profile;
    const TCarEvent& p = previous;
    const auto reject = [&result] {
        result.tip = kNotValidTip;
        return false;
    };

    QStringList parts = SplitFullRecord(text);
    if (parts.size() < kFullRecordMinParts)
        return reject();
    // Missing parts read as empty, and the extension steps may write any part.
    while (parts.size() < kFullRecordParts)
        parts.append(QString());

    // Passing strict makes an unreadable day or month 100, which fails encoding and falls back to
    // 2000-01-01.
    const TDateTime d = DateTimeFromYymmddHhmmss(parts[rp_Date], parts[rp_Time], true);
    // Unreadable dates come back as 2000-01-01.
    if (strictDate && DateOf(d) == EncodeDate(2000, 1, 1))
        return reject();

    TCarEvent n;
    n.addedDT = d;
    n.msg_reason = parts[rp_Reason];
    n.msg_type = parts[rp_Type];
    n.mk2header = parts[rp_ExtensionHeader];
    n.mk2flags = parts[rp_ExtensionFlags];
    // Only the low byte counts; the decoders may replace this value through the callback, and the
    // final value is written back as text further down.
    int flags = HexToIntDef(parts[rp_ExtensionFlags], 0) & 0xFF;
    n.added = RecordTimeText(parts[rp_Date], parts[rp_Time]);
    n.added_sql = RecordTimeSqlText(parts[rp_Date], parts[rp_Time]);

    const int r = HexToIntDef(parts[rp_Reason], 0);
    const int s = HexToIntDef(parts[rp_Type], 0);
    TSetLogreason extensionReasons;
    // Keeps a copy of the reasons the extension decoder set, so the refill step can test them.
    const TExtensionDecoder decode = [&](TSetLogreason& reasons, int& a) {
        const bool ok = DecodeExtensionRecord(s, parts, n, p, reasons, u, a);
        extensionReasons = reasons;
        return ok;
    };
    if (!DecodeLogReasons(r, s, decode, flags, n))
        return reject();

    // The payload parts of an extension record carried no inputs, voltages or
    // readings: the ordinary values continue from the previous event.
    const bool refill = (r & kReasonExtensionBit) && IsRefillType(s);
    // Only the texts in parts are replaced here; the numbers below are derived from them, so the
    // refill must come before those reads.
    if (refill) {
        parts[rp_Inputs] = p.ax_status;
        parts[rp_Battery] = p.vbat;
        parts[rp_Accumulator] = p.vacc;
        parts[rp_Analog2] = p.temp;
        parts[rp_Fuel] = p.fuel;
        parts[rp_ExtensionHeader] = p.mk2header;
        parts[rp_ExtensionFlags] = p.mk2flags;
        n.mk2header = parts[rp_ExtensionHeader];
        n.mk2flags = parts[rp_ExtensionFlags];
        if (extensionReasons.Has(evr_mk2_TERMOSENSORS))
            TakeCanValues(n, p);
        // A driver record's speed part belongs to the key reader.
        if (extensionReasons.Has(evr_mk2_NewDriver))
            parts[rp_Speed] = p.gps.speed;
    }
    // Overwrites the flags text copied above with the value after decoding, e.g. 5 as "05".
    n.mk2flags = IntToHex(static_cast<std::uint64_t>(flags), 2);
    n.tip = kTipGps;

    const int c = GpsStatusByte(parts[rp_Gps]);
    n.gps.valid = (c & 0x80) ? QStringLiteral("A") : QStringLiteral("V");
    // For c = 0xC5 the eight digits are "11000101", so statbyte is "1100".
    n.statbyte = Int64ToBinDigits(8, c).left(4);  // bits 7 to 4

    n.gps.utc = UtcTimeText(parts[rp_FixTime]);
    n.gps.lon = NmeaToDegreesText(parts[rp_Longitude], true);
    n.gps.lat = NmeaToDegreesText(parts[rp_Latitude], true);
    n.r_lat = NumberOf(n.gps.lat);
    n.r_lon = NumberOf(n.gps.lon);

    n.gps.speed = parts[rp_Speed];
    // Unreadable speed reads as 0 and so passes the range check below.
    n.r_speed = NumberOf(parts[rp_Speed]) * u._speed_factor;
    n.gps.direction = parts[rp_Course];
    n.r_direction = NumberOf(parts[rp_Course]);

    n.ax_status = parts[rp_Inputs];
    n.vbat = parts[rp_Battery];
    n.vacc = parts[rp_Accumulator];
    // Read back from the shown texts, so screen and calculations agree; the
    // input flags are still false here.
    n.r_acc = NumberOf(FormatAccumulatorVoltage(n, u).value_only);
    n.r_battery = NumberOf(FormatBatteryVoltage(n, u).value_only);

    n.temp = parts[rp_Analog2];
    // With analog 2 of type 1, a reading under the profile minimum keeps the previous text.
    if (u.analog2_type == 1 && HexToIntDef(n.temp, 0) < u.min_value_analog2)
        n.temp = p.temp;
    n.fuel = parts[rp_Fuel];
    n.analog = parts[rp_Fuel];

    n.gsm_info = FullRecordGsmInfo();

    // Checked only after every value is read; an empty course or speed counts as 0 and passes.
    if (n.r_speed > u.max_speed || n.r_direction > kCourseMax || n.r_speed < 0 ||
        n.r_direction < 0)
        return reject();

    ApplyDigitalInputRules(n, u);
    // Refilled records had no real input byte, so the previous event's inputs and ignition replace
    // the ones just computed.
    if (refill) {
        n.ign = p.ign;
        n.dig1 = p.dig1;
        n.dig2 = p.dig2;
        n.dig3 = p.dig3;
    }

    // No flow-meter decoder set the counters, so both get the default text.
    if (n.d_sensor1_org.isEmpty()) {
        n.d_sensor1_org = QStringLiteral("0001");
        n.d_sensor2_org = QStringLiteral("0001");
    }

    const bool usable = IsUsable(p);
    const TSetLogreason& reasons = n.generated_by;
    // A CAN fuel record keeps its own values and borrows the tank only when its level is 0; a
    // diagnostics record also keeps its own engine speed, tank and first temperature.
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
        n.cb_kmmeter =
            p.cb_kmmeter + (positions ? DistanceKm(p.r_lat, p.r_lon, n.r_lat, n.r_lon) : 0);
        n.cb_total_time = p.cb_total_time;
    }

    if (!reasons.Has(evr_mk2_TERMOSENSORS)) {
        // The profile count is capped at the array size.
        const int kept = std::min<int>(u.termoSensorsCount, kTermoSensorsMax);
        for (int i = 0; i < kept; ++i)
            n.termometer[static_cast<size_t>(i)] = p.termometer[static_cast<size_t>(i)];
    }

    if (!reasons.Has(evr_mk2_NewDriver))
        n.driverREMOTE = p.driverREMOTE;

    // In mode 2 the tank level is rounded, negatives become 0, e.g. 37.6 gives 38 and the text
    // "26", and litres come from the formatter.
    if (reasons.Has(evr_mk2_CANBUS_FUEL) && u.cb_fuel_graph_precalc == 2) {
        const std::int64_t tank = Round(n.cb_tank);
        n.cb_tank_str = IntToHex(static_cast<std::uint64_t>(std::max<std::int64_t>(tank, 0)), 2);
        n.cb_tank_liters = NumberOf(FormatCanTankLiters(n, u).value);
    }

    result = std::move(n);
    return true;
}

bool ParseShortCarEventRecord(const QString& text, const TUserInfo& profile, int minParts,
                              TCarEvent& result)
{
    // parts.value gives an empty text past the end, so only minParts parts are required.
    const QStringList parts = SplitToStringList(text, QStringLiteral("*"));
    if (parts.size() < minParts) {
        result.tip = kNotValidTip;
        return false;
    }

    TCarEvent n;
    n.generated_by = {evr_Status};
    n.protocol = parts.value(srp_Protocol);
    n.cryptedID = parts.value(srp_CryptedID);
    n.inType = parts.value(srp_InType);
    n.gsmSRC = parts.value(srp_Gsm);
    n.MK2Info = parts.value(srp_MK2Info);
    n.AXValues = parts.value(srp_AXValues);
    n.GPS0 = parts.value(srp_Gps0);
    n.statbyte = QStringLiteral("----");

    // A GPS part beginning with "M" holds cell data: the GPS texts are cleared and the time part's
    // first character is dropped.
    if (n.GPS0.startsWith(QLatin1Char('M'))) {
        n.tip = kTipCells;
        n.allCELLS = n.GPS0;
        n.CHKSUM = parts.value(srp_CellsChecksum);
        n.GPS0.clear();
        n.GPS1.clear();
        n.added = parts.value(srp_CellsTimeText).mid(1);
    } else {
        n.tip = kTipGps;
        n.GPS1 = parts.value(srp_Gps1);
        n.CHKSUM = parts.value(srp_Checksum);
        const qsizetype bar = n.CHKSUM.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            // The time text keeps the "|" itself, and the checksum keeps what precedes it.
            n.added = n.CHKSUM.mid(bar);
            n.CHKSUM.truncate(bar);
        } else {
            n.added = parts.value(srp_TimeText).mid(1);
        }
    }

    n.gsm_info = ShortRecordGsmInfo(n.gsmSRC);
    if (n.tip == kTipGps) {
        n.gps = DefaultGpsInfo();
        n.last_gps = DefaultGpsInfo();
    }

    // Each field is two hex characters: header and flags, then inputs, battery, accumulator,
    // analog 2, analog and fuel.
    n.mk2header = Copy1(n.MK2Info, 1, 2);
    n.mk2flags = Copy1(n.MK2Info, 3, 2);
    n.ax_status = Copy1(n.AXValues, 1, 2);
    n.vbat = Copy1(n.AXValues, 3, 2);
    n.vacc = Copy1(n.AXValues, 5, 2);
    n.temp = Copy1(n.AXValues, 7, 2);
    n.analog = Copy1(n.AXValues, 9, 2);
    n.fuel = Copy1(n.AXValues, 11, 2);
    // Missing analog or fuel fields read as "0".
    if (n.analog.isEmpty())
        n.analog = QStringLiteral("0");
    if (n.fuel.isEmpty())
        n.fuel = QStringLiteral("0");
    n.msg_type = Copy1(n.inType, 1, 2);
    n.msg_reason = Copy1(n.inType, 3, 2);

    ApplyDigitalInputRules(n, profile);
    result = std::move(n);
    return true;
}

// Kind 1 parses a full record and kind 2 a short one; any other kind leaves result as it is but
// still copies it into previous.
void ParseRecordByType(int kind, const TUserInfo& profile, const QString& text, TCarEvent& result,
                       bool strictDate, TCarEvent& previous)
{
    bool accepted = true;
    if (kind == 1)
        accepted = ParseCarEventRecord(text, profile, previous, strictDate, result);
    else if (kind == 2)
        accepted = ParseShortCarEventRecord(text, profile, kShortRecordMinParts, result);
    // A rejected record must not become the previous event: the next record
    // would lose the odometer and every inherited value.
    if (accepted)
        previous = result;
    // Reset after the copy, so previous keeps the flag result had.
    result.fixed_gps = false;
}

QString NmeaToDegreesText(const QString& text, bool scale)
{
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    double sign = 1;
    QString magnitude = text;
    // The sign is tested on the digits without the point: "-12345.678" gives -12345678.
    if (StrToInt64Def(digits, 0) < 0) {
        // Read the text without its sign, so the degree digits are counted
        // as in a positive text.
        magnitude.remove(magnitude.indexOf(QLatin1Char('-')), 1);
        sign = -1;
    }
    bool empty = false;
    const double degrees = NmeaDegrees(magnitude, scale, empty);
    // Texts without digits give "0.0".
    if (empty)
        return QStringLiteral("0.0");
    return FloatToStrF(degrees * sign, 5);
}

TDateTime DateTimeFromYymmddHhmmss(const QString& date, const QString& time, bool strict)
{
    // When not strict an unreadable day or month is 1, so a partly readable date still encodes.
    const int unreadable = strict ? 100 : 1;
    const int day = StrToIntDef(Copy1(date, 5, 2), unreadable);
    const int month = StrToIntDef(Copy1(date, 3, 2), unreadable);
    // "20" and the two year digits; a shorter text would read as year 20 or 205.
    const QString yy = Copy1(date, 1, 2);
    // "24" gives 2024; a shorter text gives 2000.
    const int year = yy.size() == 2 ? StrToIntDef(QStringLiteral("20") + yy, 2000) : 2000;
    const int hour = StrToIntDef(Copy1(time, 1, 2), 0);
    const int minute = StrToIntDef(Copy1(time, 3, 2), 0);
    const int second = StrToIntDef(Copy1(time, 5, 2), 0);
    TDateTime value = 0;
    if (TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
        return value;
    // The same 2000-01-01 value that strictDate rejects.
    return EncodeDateTime(2000, 1, 1, 0, 0, 0);
}

QString RecordTimeText(const QString& date, const QString& time)
{
    // "240315" and "134501" give "15-03-2024 13:45:01".
    return Copy1(date, 5, 2) % QLatin1Char('-') % Copy1(date, 3, 2) % QLatin1String("-20") %
           Copy1(date, 1, 2) % QLatin1Char(' ') % Copy1(time, 1, 2) % QLatin1Char(':') %
           Copy1(time, 3, 2) % QLatin1Char(':') % Copy1(time, 5, 2);
}

QString RecordTimeSqlText(const QString& date, const QString& time)
{
    // The same inputs give "2024-03-15 13:45:01".
    return QLatin1String("20") % Copy1(date, 1, 2) % QLatin1Char('-') % Copy1(date, 3, 2) %
           QLatin1Char('-') % Copy1(date, 5, 2) % QLatin1Char(' ') % Copy1(time, 1, 2) %
           QLatin1Char(':') % Copy1(time, 3, 2) % QLatin1Char(':') % Copy1(time, 5, 2);
}

QString UtcTimeText(const QString& text)
{
    // Always twelve characters: "1234" gives "1234--000000".
    return (text + QStringLiteral("-----------------")).left(6) + QStringLiteral("000000");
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
    // Input byte bits: 0 is the accumulator, 1 is input 1, 6 is input 2, 7 is input 3.
    event.i_ax_status = HexToIntDef(event.ax_status, 0);
    const int b = event.i_ax_status & 0xFF;
    // An alarm record with reason bit 0 set has inputs 2 and 3 and the
    // accumulator on, whatever the input byte says.
    const bool alarmOn =
        event.msg_type == kMsgTypeAlarm && (HexToIntDef(event.msg_reason, 0) & 0x01) != 0;
    std::array<bool, 3> in = {
        (b & 0x02) != 0,
        (b & 0x40) != 0 || alarmOn,
        (b & 0x80) != 0 || alarmOn,
    };
    event.acc_connect = (b & 0x01) != 0 || alarmOn;

    const auto& dig = profile.digIN;
    for (size_t k = 0; k < in.size(); ++k) {
        // A profile value of 0 forces the input off and 1 forces it on; others keep the reading.
        // Inversion follows, then the dependency rules in fixed order, each seeing inputs already
        // changed, so the rule for input 2 uses input 1 after its own rules.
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
    // Values outside 1..3 leave ign unchanged.
    if (profile.ignition_from >= 1 && profile.ignition_from <= 3)
        event.ign = in[static_cast<size_t>(profile.ignition_from - 1)];
}
