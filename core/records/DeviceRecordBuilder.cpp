/*
 * Builds the text lines of device records and profiles for tests and the demo histories.
 * ProfileLineBuilder keeps one string per profile token and joins them. FullRecordBuilder starts
 * from a complete default full record that setters overwrite part by part, and stores short ASCII
 * parts in a fixed buffer inside each part rather than in a QString. ShortRecordBuilder does the
 * same for the '*'-joined short record, and PackedLineBuilder writes one base position followed by
 * up to four coordinate deltas. Setters return the builder so calls chain, Text is read last, and
 * ReeferTruckHistory chains FullRecordBuilder over days of simulated driving.
 */
#include "core/records/DeviceRecordBuilder.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// NMEA writes degrees and minutes. 60 minutes times 1000 thousandths gives 60000 units per degree,
// so a single integer rounding fixes every written digit.
constexpr std::int64_t kThousandthsPerDegree = 60000;  // minutes with three decimals

// The characters of a text the builders write themselves: ASCII, on the stack.
using TChars = QVarLengthArray<char, 32>;

QString Latin1(const TChars& chars)
{
    return QString::fromLatin1(chars.constData(), chars.size());
}

// The low byte of `value` as two upper-case hex digits.
void AppendHex2(int value, TChars& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Only bits 0 to 7 reach the output, so 256 gives "00" and -1 gives "FF".
    out.append(kDigits[(value >> 4) & 0xF]);
    out.append(kDigits[value & 0xF]);
}

TChars Hex2Chars(int value)
{
    TChars chars;
    AppendHex2(value, chars);
    return chars;
}

QString Hex2(int value)
{
    return Latin1(Hex2Chars(value));
}

// `value` in decimal with at least `width` digits, zeros in front.
void AppendPadded(std::int64_t value, int width, TChars& out)
{
    // Negative values go through QString::arg. Nonnegative ones are written by hand below.
    if (value < 0) {
        const QByteArray text = QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')).toLatin1();
        out.append(text.constData(), text.size());
        return;
    }
    char digits[20];
    int n = 0;
    auto rest = static_cast<std::uint64_t>(value);
    // Digits come out least significant first, so they are collected and appended in reverse. The
    // do-while writes a single '0' for zero.
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    // Padding only adds zeros and never cuts, so 123 at width 2 is written as "123".
    for (int i = n; i < width; ++i)
        out.append('0');
    while (n > 0)
        out.append(digits[--n]);
}

void AppendNmea(double degrees, int degreeDigits, TChars& out)
{
    // The absolute value is rounded once, then split, so a carry moves into minutes or degrees
    // instead of giving "60.000" minutes. Example: 42.6959 gives q = 2561754, whole 42, rest
    // 41754, written "4241.754". The sign goes in front of the padded degrees.
    const std::int64_t q = Round(std::fabs(degrees) * static_cast<double>(kThousandthsPerDegree));
    const std::int64_t whole = q / kThousandthsPerDegree;
    const std::int64_t rest = q % kThousandthsPerDegree;
    if (degrees < 0)
        out.append('-');
    AppendPadded(whole, degreeDigits, out);
    AppendPadded(rest / 1000, 2, out);
    out.append('.');
    AppendPadded(rest % 1000, 3, out);
}

// "yymmdd" and "hhmmss" of a moment.
void DateAndTimeChars(TDateTime moment, TChars& date, TChars& time)
{
    // The year keeps only its last two digits.
    const TDateTimeParts t = DecodeDateTime(moment);
    AppendPadded(t.year % 100, 2, date);
    AppendPadded(t.month, 2, date);
    AppendPadded(t.day, 2, date);
    AppendPadded(t.hour, 2, time);
    AppendPadded(t.minute, 2, time);
    AppendPadded(t.second, 2, time);
}

// A 16-bit two's-complement delta as four hex digits.
QString DeltaText(int millionths)
{
    // The cast wraps negative deltas, so -1 becomes "FFFF". Values outside -32768 to 65535 lose
    // their high bits.
    return IntToHex(static_cast<std::uint16_t>(millionths), 4);
}

}  // namespace

QString NmeaLatitudeText(double degrees)
{
    TChars chars;
    // Latitude takes two degree digits and longitude three, e.g. 23.3232 gives "02319.392".
    AppendNmea(degrees, 2, chars);
    return Latin1(chars);
}

QString NmeaLongitudeText(double degrees)
{
    TChars chars;
    AppendNmea(degrees, 3, chars);
    return Latin1(chars);
}

ProfileLineBuilder::ProfileLineBuilder()
{
    // Every token starts empty, so Text always yields kTokenCount fields, and Token can assign any
    // valid index directly.
    for (int i = 0; i < kTokenCount; ++i)
        tokens_.append(QString());
}

ProfileLineBuilder& ProfileLineBuilder::Token(int index, const QString& text)
{
    // Out-of-range indexes leave the tokens unchanged, so the field count stays fixed.
    if (index >= 0 && index < kTokenCount)
        tokens_[index] = text;
    return *this;
}

QString ProfileLineBuilder::Text() const
{
    return tokens_.join(QLatin1Char('\t'));
}

QString ProfileLineBuilder::EscapedText() const
{
    // The tokens are joined by the two characters backslash and 't' instead of a TAB.
    return tokens_.join(QStringLiteral("\\t"));
}

ProfileLineBuilder ProfileLineBuilder::ReeferTruck()
{
    ProfileLineBuilder b;
    // Each token lands at its own index, so the order of this list does not matter. Tokens not
    // listed stay empty in the joined line.
    const std::pair<TProfileToken, const char*> tokens[] = {
        {pt_id, "1207"},
        {pt_uid, "358480081234567"},
        {pt_gsm, "359888123456"},
        {pt_model, "Хладилен камион"},
        {pt_reg_number, "СА 1234 ВХ"},
        {pt_color, "бял"},
        {pt_driver, "Иван Петров"},
        {pt_driver_phone, "0888123456"},
        {pt_company, "5"},
        // Analog temperature = Round((raw - 80) x 0.5).
        {pt_THEMPERATURE_FACTOR, "0.5"},
        {pt_THEMPERATURE_ZERO, "80"},
        // Voltage scales; engine on at 13.2 V or more, off at 12.9 V or less.
        {pt_ACC_FACTOR, "0.1"},
        {pt_ACC_MIN, "11.5"},
        {pt_NEXT_ACC_FACTOR, "0.1"},
        {pt_ENGINE_MIN, "13.2"},
        {pt_ENGINE_HIS, "12.9"},
        {pt_HAS_MK2, "1"},
        // Linear analog fuel: empty, middle and full readings of a 300 l tank.
        {pt_ANALOG_LABEL, "Гориво"},
        {pt_ANALOG_EMPTY, "10"},
        {pt_ANALOG_MIDDLE, "120"},
        {pt_ANALOG_FULL, "230"},
        {pt_ANALOG_MAX, "300"},
        {pt_cb_tank_max, "0"},
        {pt_digIN1, "Запалване|Вкл.|Изкл.|00CC00|FF0000|0|0|1|1|0|0|0|3"},
        {pt_digIN2, "Врата|Отворена|Затворена|FF0000|00CC00|0|0|1|1|0|0|0|3"},
        {pt_digIN3, "Тампер|Да|Не|FF0000|00CC00|0|0|0|0|0|0|0|3"},
        {pt_ignition_from, "1"},
        {pt_speed_dimension, "km/h"},
        {pt_speed_factor, "1"},
        {pt_speed_tablo, "140/7"},
        {pt_fuel_cons_izwangrada_season, "30"},
        {pt_fuel_cons_izwangrada_rest, "33"},
        {pt_season_start, "2024-04-01"},
        {pt_season_end, "2024-10-31"},
        {pt_fuel_cons_gradsko_season, "38"},
        {pt_fuel_cons_gradsko_rest, "42"},
        {pt_fuel_cons_dwigatel_season, "3"},
        {pt_fuel_cons_dwigatel_rest, "3.5"},
        {pt_fuel_type, "1"},
        {pt_alarm_min, "10"},
        {pt_min_speedFuel, "20"},
        {pt_av_sumFACTOR, "20"},
        {pt_fast_sumFACTOR, "7"},
        {pt_diff_COUNTER_PLUS, "8"},
        {pt_diff_COUNTER_MINUS, "8"},
        {pt_av_sumBeginFACTOR, "3"},
        {pt_fast_counters_worktime, "30"},
        {pt_ign_calc, "1"},
        {pt_fuel_av_sumMoreThanKilometers, "20"},
        {pt_path_wrong_km_constant, "4"},
        {pt_path_km_constant, "10"},
        {pt_temperature_min, "-25"},
        {pt_temperature_max, "5"},
        {pt_has_temperature_sensor, "YES"},
        {pt_log_time_interval, "2,15"},
        {pt_HAS_FUELSENSOR, "1"},
        {pt_fields, "cb_tank,calc,gps,path,none,fuel"},
        {pt_analog2_type, "0"},
        {pt_canbus_ver, "1"},
        {pt_inPlaceSpeed, "5"},
        {pt_view_map_x, "md|rn"},
        {pt_view_map_s, "rn"},
        {pt_view_list, "md|rn|la|sp"},
        {pt_termoSensors, "28A1;Камера отпред|28A2;Камера отзад"},
        {pt_HAS_DRIVERS, "1"},
        {pt_termosensor_min, "-40"},
        {pt_termosensor_max, "40"},
        {pt_workingTime, "08:00-17:00|08:00-17:00|08:00-17:00|08:00-17:00|08:00-17:00|-|-"},
        {pt_oboroti_step, "25"},
        {pt_main_type, "0"},
        {pt_max_speed, "150"},
        {pt_max_speed_red, "110"},
    };
    // The literals are UTF-8, so the Cyrillic values are converted with fromUtf8, not Latin-1.
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return b;
}

ProfileLineBuilder ProfileLineBuilder::CanBusTruck()
{
    ProfileLineBuilder b;
    // A shorter profile where every token not listed stays empty.
    const std::pair<TProfileToken, const char*> tokens[] = {
        {pt_id, "1208"},
        {pt_uid, "358480081234568"},
        {pt_gsm, "359888123457"},
        {pt_model, "Влекач"},
        {pt_reg_number, "СА 5678 ВХ"},
        {pt_cb_tank_max, "400"},
        {pt_category, "1606"},
        {pt_HAS_DEBITOMER, "1"},
        {pt_debitomer_who_inout, "1"},
        {pt_log_debit_FACT_IN, "100"},
        {pt_log_debit_FACT_OUT, "100"},
        {pt_HAS_CANBUS, "1"},
        {pt_fields, "cb_tank,can,can,path,none,fuel"},
        {pt_canbus_ver, "1"},
        {pt_main_type, "100"},
        {pt_cb_fuel_graph_precalc, "0"},
        {pt_ign_On_eng_On, "YES"},
    };
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return b;
}

FullRecordBuilder::FullRecordBuilder() : parts_(rp_Count), separator_(QStringLiteral("\t"))
{
    // Entries are in part order. Null entries get no text here; the Position call below writes the
    // latitude and longitude parts.
    const char* const defaults[rp_Count] = {"GPS*80", "01", "00", "150702", "102030", "102030",
                                            nullptr,  nullptr, "0", "0", "01", "29", "73", "80",
                                            "40", "00", "00", "00"};
    for (int i = 0; i < rp_Count; ++i) {
        if (defaults[i]) {
            TChars chars;
            chars.append(defaults[i], static_cast<qsizetype>(std::strlen(defaults[i])));
            SetChars(i, chars);
        }
    }
    Position(42.6959, 23.3232);
}

FullRecordBuilder::TPart& FullRecordBuilder::At(int index)
{
    // parts_ grows with empty parts, so indexes past rp_Count (the extension payload parts) can be
    // set. Text then includes them up to count_.
    while (parts_.size() <= index)
        parts_.append(TPart());
    return parts_[index];
}

FullRecordBuilder& FullRecordBuilder::SetChars(int index, const TChars& chars)
{
    if (index < 0)
        return *this;
    TPart& part = At(index);
    // Text that fits the part's fixed buffer is copied in place and any earlier QString is
    // dropped; longer text becomes a QString. inPlace tells TextOf and Text which of the two to
    // read.
    if (chars.size() <= static_cast<qsizetype>(part.chars.size())) {
        part.text = QString();
        part.inPlace = true;
        part.size = static_cast<std::uint8_t>(chars.size());
        std::copy_n(chars.constData(), chars.size(), part.chars.begin());
    } else {
        part.text = Latin1(chars);
        part.inPlace = false;
    }
    return *this;
}

QString FullRecordBuilder::TextOf(const TPart& part)
{
    if (!part.inPlace)
        return part.text;
    // An in-place part of size 0 reads back as an empty QString.
    return part.size == 0 ? QString() : QString::fromLatin1(part.chars.data(), part.size);
}

FullRecordBuilder& FullRecordBuilder::Part(int index, const QString& text)
{
    if (index < 0)
        return *this;
    // Part always stores a QString, so non-Latin-1 text survives. The in-place buffer holds bytes
    // read back as Latin-1.
    TPart& part = At(index);
    part.text = text;
    part.inPlace = false;
    return *this;
}

FullRecordBuilder& FullRecordBuilder::GpsStatus(int statusByte)
{
    TChars chars;
    chars.append("GPS*", 4);
    // E.g. 0x80 gives "GPS*80", the constructor's default.
    AppendHex2(statusByte, chars);
    return SetChars(rp_Gps, chars);
}

FullRecordBuilder& FullRecordBuilder::Reason(int reasonByte)
{
    return SetChars(rp_Reason, Hex2Chars(reasonByte));
}

FullRecordBuilder& FullRecordBuilder::Type(int typeByte)
{
    return SetChars(rp_Type, Hex2Chars(typeByte));
}

FullRecordBuilder& FullRecordBuilder::Time(TDateTime moment)
{
    TChars date;
    TChars time;
    DateAndTimeChars(moment, date, time);
    SetChars(rp_Date, date);
    SetChars(rp_Time, time);
    return SetChars(rp_FixTime, time);
}

FullRecordBuilder& FullRecordBuilder::Position(double latitude, double longitude)
{
    TChars chars;
    AppendNmea(latitude, 2, chars);
    SetChars(rp_Latitude, chars);
    chars.clear();
    AppendNmea(longitude, 3, chars);
    return SetChars(rp_Longitude, chars);
}

FullRecordBuilder& FullRecordBuilder::Speed(double kmh)
{
    TChars chars;
    FloatToStr(kmh, chars);
    return SetChars(rp_Speed, chars);
}

FullRecordBuilder& FullRecordBuilder::Course(double degrees)
{
    TChars chars;
    FloatToStr(degrees, chars);
    return SetChars(rp_Course, chars);
}

FullRecordBuilder& FullRecordBuilder::Inputs(int byte)
{
    return SetChars(rp_Inputs, Hex2Chars(byte));
}

FullRecordBuilder& FullRecordBuilder::Battery(int raw)
{
    return SetChars(rp_Battery, Hex2Chars(raw));
}

FullRecordBuilder& FullRecordBuilder::Accumulator(int raw)
{
    return SetChars(rp_Accumulator, Hex2Chars(raw));
}

FullRecordBuilder& FullRecordBuilder::Analog2(int raw)
{
    return SetChars(rp_Analog2, Hex2Chars(raw));
}

FullRecordBuilder& FullRecordBuilder::Fuel(int raw)
{
    return SetChars(rp_Fuel, Hex2Chars(raw));
}

FullRecordBuilder& FullRecordBuilder::ExtensionHeader(int byte)
{
    return SetChars(rp_ExtensionHeader, Hex2Chars(byte));
}

FullRecordBuilder& FullRecordBuilder::ExtensionFlags(int byte)
{
    return SetChars(rp_ExtensionFlags, Hex2Chars(byte));
}

FullRecordBuilder& FullRecordBuilder::Extension(int type, int moreReasons)
{
    // The extension flag 0x20 is ORed with any other reason bits, so Extension(16) writes reason
    // "20" and type "10".
    Reason(0x20 | moreReasons);
    return Type(type);
}

FullRecordBuilder& FullRecordBuilder::PayloadByte(int part, int value)
{
    // Payload bytes are written inverted and only their low byte counts: 0 gives "FF" and 0x12
    // gives "ED".
    return SetChars(part, Hex2Chars(0xFF - (value & 0xFF)));
}

FullRecordBuilder& FullRecordBuilder::PayloadBytes(int firstPart, std::uint64_t value, int count)
{
    // Bytes go most significant first into consecutive parts from firstPart, so 0x1234 with count
    // 2 gives "ED" then "CB".
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (count - 1 - i);
        PayloadByte(firstPart + i, static_cast<int>((value >> shift) & 0xFF));
    }
    return *this;
}

FullRecordBuilder& FullRecordBuilder::Thermometers(int id1, double t1, int id2, double t2)
{
    // Type 16 puts ids in parts 10–11 and 13–14 and temperatures in parts 12 and 15, as half
    // degrees offset by 40. For example, -18 gives (−18+40)×2 = 44 = 0x2C, written inverted as
    // "D3".
    Extension(16);
    PayloadBytes(10, static_cast<std::uint64_t>(id1 & 0xFFFF), 2);
    PayloadByte(12, static_cast<int>(Round((t1 + 40) * 2)));
    PayloadBytes(13, static_cast<std::uint64_t>(id2 & 0xFFFF), 2);
    return PayloadByte(15, static_cast<int>(Round((t2 + 40) * 2)));
}

FullRecordBuilder& FullRecordBuilder::DriverKey(const QString& code)
{
    // Type 1. The code's first four characters go verbatim into the extension header and flags
    // parts through Part, neither hex-encoded nor inverted.
    Extension(1);
    Part(rp_ExtensionHeader, code.left(2));
    return Part(rp_ExtensionFlags, code.mid(2, 2));
}

FullRecordBuilder& FullRecordBuilder::DriverCode(int type, int code)
{
    Extension(type);
    // The code keeps its low 16 bits and fills parts 11 and 12.
    return PayloadBytes(11, static_cast<std::uint64_t>(code & 0xFFFF), 2);
}

FullRecordBuilder& FullRecordBuilder::CanFuel(double totalLitres, double tankPercent,
                                              int temperature1, int temperature2, int status)
{
    // Type 30 stores the total in half litres across four bytes from part 10, so 1000.5 l gives
    // 2001. Next come the tank in 0.4 % steps (50 % gives 125), two temperatures offset by 40, and
    // the status byte.
    Extension(30);
    PayloadBytes(10, static_cast<std::uint64_t>(Round(totalLitres * 2)) & 0xFFFFFFFFu, 4);
    PayloadByte(14, static_cast<int>(Round(tankPercent / 0.4)));
    PayloadByte(15, temperature1 + 40);
    PayloadByte(16, temperature2 + 40);
    return PayloadByte(17, status);
}

FullRecordBuilder& FullRecordBuilder::CanOdometer(double km, double engineHours)
{
    // Type 31 stores kilometres in 1/200 km, so 1234.5 km gives 246900. Engine hours go in 1/20 h,
    // each as four bytes.
    Extension(31);
    PayloadBytes(10, static_cast<std::uint64_t>(Round(km * 200)) & 0xFFFFFFFFu, 4);
    return PayloadBytes(14, static_cast<std::uint64_t>(Round(engineHours * 20)) & 0xFFFFFFFFu, 4);
}

FullRecordBuilder& FullRecordBuilder::Separator(const QString& separator)
{
    separator_ = separator;
    return *this;
}

FullRecordBuilder& FullRecordBuilder::PartCount(int n)
{
    // Negative counts become 0. Text and Parts only write the first count_ parts that exist.
    count_ = n < 0 ? 0 : n;
    return *this;
}

QString FullRecordBuilder::Text() const
{
    const qsizetype n = std::min<qsizetype>(count_, parts_.size());
    // The length is summed first so the result is allocated once. Each part is then copied into
    // the uninitialized string, with in-place bytes widened as Latin-1.
    qsizetype length = n > 0 ? (n - 1) * separator_.size() : 0;
    for (qsizetype i = 0; i < n; ++i)
        length += parts_[i].inPlace ? parts_[i].size : parts_[i].text.size();
    if (length == 0)
        return QString();  // as a join of nothing but empty texts
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            out = std::copy(separator_.cbegin(), separator_.cend(), out);
        const TPart& part = parts_[i];
        if (part.inPlace) {
            for (std::uint8_t k = 0; k < part.size; ++k)
                *out++ = QLatin1Char(part.chars[k]);
        } else {
            out = std::copy(part.text.cbegin(), part.text.cend(), out);
        }
    }
    return text;
}

QStringList FullRecordBuilder::Parts() const
{
    const qsizetype n = std::min<qsizetype>(count_, parts_.size());
    QStringList parts;
    parts.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        parts.append(TextOf(parts_[i]));
    return parts;
}

ShortRecordBuilder::ShortRecordBuilder()
    : parts_{QStringLiteral("$"), QStringLiteral("MK2"), QStringLiteral("A1B2C3"),
             QStringLiteral("0801"), QString(), QStringLiteral("0000"),
             QStringLiteral("010000000000"), QStringLiteral("G0"), QStringLiteral("G1"),
             QStringLiteral("5A"), QStringLiteral("#150702102030")}
{
    Gsm(QStringLiteral("1507021020"), QStringLiteral("2840"), 6699, QStringLiteral("28401"),
        QStringLiteral("1"), QStringLiteral("23.0"));
}

ShortRecordBuilder& ShortRecordBuilder::Part(int index, const QString& text)
{
    if (index < 0)
        return *this;
    while (parts_.size() <= index)
        parts_.append(QString());
    parts_[index] = text;
    return *this;
}

ShortRecordBuilder& ShortRecordBuilder::TypeAndReason(int typeByte, int reasonByte)
{
    // Type comes before reason, two hex digits each, in one part, so 0x01 and 0x03 give "0103".
    return Part(srp_InType, Hex2(typeByte) + Hex2(reasonByte));
}

ShortRecordBuilder& ShortRecordBuilder::Gsm(const QString& timestamp, const QString& network,
                                            int cell, const QString& operatorInfo,
                                            const QString& registration, const QString& signal)
{
    // The pieces are concatenated with no separators. The cell is four hex digits, e.g. 6699 gives
    // "1A2B".
    return Part(srp_Gsm, timestamp + network + IntToHex(static_cast<std::uint16_t>(cell), 4) +
                          operatorInfo + registration + signal);
}

ShortRecordBuilder& ShortRecordBuilder::ExtensionInfo(int header, int flags)
{
    return Part(srp_MK2Info, Hex2(header) + Hex2(flags));
}

ShortRecordBuilder& ShortRecordBuilder::Values(int inputs, int battery, int accumulator,
                                               int analog2, int analog, int fuel)
{
    // Six bytes become twelve hex digits in one part, in the order of the parameters.
    return Part(srp_AXValues, Hex2(inputs) + Hex2(battery) + Hex2(accumulator) + Hex2(analog2) +
                               Hex2(analog) + Hex2(fuel));
}

ShortRecordBuilder& ShortRecordBuilder::Cells(const QString& cells, const QString& checksum,
                                              const QString& time)
{
    Part(srp_Gps0, cells);
    Part(srp_CellsChecksum, checksum);
    Part(srp_CellsTimeText, QLatin1Char('#') + time);
    // Every part after srp_CellsTimeText is dropped; a later Part call beyond it grows the list
    // again.
    parts_ = parts_.mid(0, srp_CellsTimeText + 1);
    return *this;
}

ShortRecordBuilder& ShortRecordBuilder::ChecksumWithTime(const QString& checksum,
                                                         const QString& time)
{
    Part(srp_Checksum, checksum + QLatin1Char('|') + time);
    // mid keeps only the parts before srp_TimeText, so the separate time part and everything after
    // it go.
    parts_ = parts_.mid(0, srp_TimeText);  // the time rides on the checksum part
    return *this;
}

QString ShortRecordBuilder::Text() const
{
    return parts_.join(QLatin1Char('*'));
}

PackedLineBuilder::PackedLineBuilder(TDateTime base, double latitude, double longitude)
    : base_(base), latitude_(latitude), longitude_(longitude)
{
}

PackedLineBuilder& PackedLineBuilder::Delta(int k, int dlat, int dlon)
{
    // k numbers the deltas 1 to 4; any other k is ignored. highest_ tracks the largest k set, so
    // the default count covers it.
    if (k < 1 || k > 4)
        return *this;
    deltas_[static_cast<size_t>(k - 1)] = {dlat, dlon};
    if (k > highest_)
        highest_ = k;
    return *this;
}

PackedLineBuilder& PackedLineBuilder::Count(int n)
{
    count_ = n;
    return *this;
}

QString PackedLineBuilder::Text() const
{
    TChars dateChars;
    TChars timeChars;
    DateAndTimeChars(base_, dateChars, timeChars);
    const QString date = Latin1(dateChars);
    const QString time = Latin1(timeChars);
    const auto& d = deltas_;
    // Without an explicit Count, the count is one for the base plus the highest delta set, so
    // deltas 1 and 3 give 4.
    const int count = count_ >= 0 ? count_ : 1 + highest_;
    // The fourth delta is split: its latitude comes second, right after the header, and its
    // longitude follows the first three pairs. The count is written from its low byte only.
    const QStringList parts = {
        QStringLiteral("Z*00"),
        DeltaText(d[3][0]),
        date,
        time,
        FloatToStrF(latitude_, 5),
        FloatToStrF(longitude_, 5),
        DeltaText(d[0][0]), DeltaText(d[0][1]),
        DeltaText(d[1][0]), DeltaText(d[1][1]),
        DeltaText(d[2][0]), DeltaText(d[2][1]),
        DeltaText(d[3][1]),
        IntToHex(static_cast<std::uint64_t>(count & 0xFF), 1),
    };
    return parts.join(QLatin1Char('\t'));
}

QStringList ReeferTruckHistory(int days)
{
    QStringList records;
    // One record every kReeferTruckSecondsPerRecord seconds from a fixed start and place. When the
    // interval does not divide a day, perDay drops the remainder.
    const TDateTime start = EncodeDateTime(2024, 5, 6, 0, 0, 0);
    double lat = 42.6959;
    double lon = 23.3232;
    double heading = 0.7;
    int fuel = 220;
    const int perDay = 86400 / kReeferTruckSecondsPerRecord;
    for (int i = 0; i < days * perDay; ++i) {
        const int second = (i % perDay) * kReeferTruckSecondsPerRecord;
        const TDateTime t =
            IncSecond(start, static_cast<std::int64_t>(i) * kReeferTruckSecondsPerRecord);
        // Work runs from 08:00 to 17:00; outside it the truck stands with inputs and accumulator
        // at their parked values.
        const bool working = second >= 8 * 3600 && second < 17 * 3600;
        // Drive 40 minutes, deliver 20.
        const bool driving = working && (second / 60) % 60 < 40;
        // Speed swings between 30 and 80 km/h with a sine of the record number.
        const double speed = driving ? 55 + 25 * std::sin(i / 37.0) : 0;
        if (driving) {
            heading += 0.02 * std::sin(i / 11.0);
            // The distance of one record at this speed is turned into degree steps by dividing by
            // fixed kilometres per degree along the current heading.
            const double km = speed * kReeferTruckSecondsPerRecord / 3600;
            lat += km / 111.19 * std::cos(heading);
            lon += km / 81.72 * std::sin(heading);
            // While driving, the fuel reading falls by one every 90th record and stops once it
            // reaches 40.
            if (i % 90 == 0 && fuel > 40)
                --fuel;
        }
        FullRecordBuilder b;
        b.Time(t).Position(lat, lon);
        // The 08:00 record carries the driver key. Otherwise every sixth record, from the fourth
        // on, carries the thermometers, with the first chamber cycling from -18 to -16 in half
        // degrees. Both keep the constructor's default speed, course and sensor parts.
        if (working && second == 8 * 3600) {
            b.DriverKey(QStringLiteral("A1B2"));
        } else if (i % 6 == 3) {
            b.Thermometers(0x28A1, -18 + (i % 5) * 0.5, 0x28A2, -17.5);
        } else {
            // Speeds with one decimal, as the trackers send them.
            b.Reason(driving ? 0x03 : 0x01)
                .Type(driving ? 0x01 : 0x00)
                .Speed(static_cast<double>(Round(speed * 10)) / 10)
                .Course(std::fmod(heading * 57.29578 + 360, 360))
                .Inputs(working ? 0x43 : 0x01)
                .Accumulator(working ? 0x83 : 0x73)
                .Analog2(0x2C + (i % 3))
                .Fuel(fuel);
        }
        records.append(b.Text());
    }
    return records;
}
