/*
 * Reads a vehicle profile line into a TUserInfo record. The HTML entities for quotes and angle
 * brackets are turned back, the line is split at TABs, and each positional token is converted by
 * small helpers, each call with its own default. Compound tokens are cut further at '|', ';', '/',
 * ',' or ':' by dedicated parsers for calibration tables, digital inputs, colours, thermometers,
 * working days and flag words. Calibration tables built here are later read by CalibratedValue,
 * which interpolates between their points. Seasonal fuel norms compare the month and day of a date
 * against a period read from two tokens.
 */
#include "core/UserInfo.h"

#include "core/ProfileTokens.h"
#include "core/String_Routines.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <QStringList>
#include <cmath>

namespace {

const QString kTab = QStringLiteral("\t");

// The tokens of a profile line; a token the line does not have is empty.
class TokenList {
public:
    // KeepEmptyParts keeps positions: "a\t\tc" gives three tokens with token 1 empty, so every
    // later token keeps its index.
    explicit TokenList(const QString& line) : tokens_(line.split(kTab, Qt::KeepEmptyParts)) {}
    // An index past the last token reads as empty, so a short line gives every later field its
    // default.
    QString operator[](int index) const { return index < tokens_.size() ? tokens_[index] : QString(); }

private:
    QStringList tokens_;
};

// The item at `index` of a split text, empty when there is none.
QString ItemAt(const QStringList& items, int index)
{
    return index < items.size() ? items[index] : QString();
}

// The conversions of the profile's tokens.
int Int(const QString& token, int def)
{
    return StrToIntDef(token, def);
}

double Real(const QString& token, double def)
{
    return StrToFloatDef(token, def);
}

bool Flag(const QString& token)
{
    // Any non-empty text counts as set, "0" included; Flag0 below treats "0" as unset.
    return !token.isEmpty();
}

bool Flag0(const QString& token)
{
    return !token.isEmpty() && token != QLatin1String("0");
}

bool Yes(const QString& token)
{
    // True for a token that reads as the integer 1 or as "yes" in any ASCII case; "2" and "y" are
    // false.
    return Int(token, 0) == 1 || AsciiUpperCase(token) == QLatin1String("YES");
}

bool YesChecked(const QString& token)
{
    return Yes(token) || AsciiUpperCase(token) == QLatin1String("CHECKED");
}

// A flag word: "|"-separated codes such as "md|rn"; an empty word selects nothing.
class FlagWord {
public:
    // The word is wrapped in '|' so that Has, given a code with its bars, matches whole codes
    // only: "md|rn" becomes "|md|rn|", which contains "|rn|" but not "|r|".
    explicit FlagWord(const QString& token) : word_(QLatin1Char('|') + token + QLatin1Char('|')) {}
    bool Has(const char* code) const { return word_.contains(QLatin1String(code)); }

private:
    QString word_;
};

void ParseMapFlags(const FlagWord& w, bool& model, bool& speed, bool& regnum, bool& driver,
                   bool& driverPhone, bool& specnam)
{
    // Each output is assigned true or false, so no earlier setting survives a new word.
    model = w.Has("|md|");
    speed = w.Has("|sp|");
    regnum = w.Has("|rn|");
    driver = w.Has("|dr|");
    driverPhone = w.Has("|dp|");
    specnam = w.Has("|lb|");
}

void ParseListFlags(const FlagWord& w, bool& model, bool& speed, bool& regnum, bool& driver,
                    bool& driverPhone, bool& specnam, bool& lastactiv, bool& sim)
{
    ParseMapFlags(w, model, speed, regnum, driver, driverPhone, specnam);
    lastactiv = w.Has("|la|");
    sim = w.Has("|sn|");
}

void ParseIconFlags(const FlagWord& w, TUserViewStyles& v)
{
    v.list_ico_ign = w.Has("|ign|");
    v.list_ico_eng = w.Has("|eng|");
    v.list_ico_gps = w.Has("|gps|");
    v.list_ico_acc = w.Has("|acc|");
    v.list_ico_bat = w.Has("|bat|");
    v.list_ico_dig1 = w.Has("|d1|");
    v.list_ico_dig2 = w.Has("|d2|");
    v.list_ico_dig3 = w.Has("|d3|");
}

// "low;low;.../high;high;...": pairs in order, at most eight stored. Every
// ";;" is deleted outright before the lists are read.
void ParseIntervalPairs(const QString& token, std::array<double, 2 * kFuelSensorPairsMax>& pairs,
                        int& count)
{
    QString rest = token;
    QString lows = ExtractToken(rest, QStringLiteral("/"));
    QString highs = ExtractToken(rest, QStringLiteral("/"));
    const QString doubled = QStringLiteral(";;");
    lows.remove(doubled);
    highs.remove(doubled);
    const QString sep = QStringLiteral(";");
    count = 0;
    // Pairs are counted from the lows alone: highs beyond the lows are ignored, and a missing high
    // is read from empty text with default 0.
    while (!lows.isEmpty() && count < kFuelSensorPairsMax) {
        pairs[2 * count] = Real(ExtractToken(lows, sep), 0);
        pairs[2 * count + 1] = Real(ExtractToken(highs, sep), 0);
        ++count;
    }
}

// Six "low;high" items separated by "|"; whatever is missing is -1.
void ParseVoltageBands(const QString& token, std::array<double, 12>& bands)
{
    const QStringList items = token.split(QLatin1Char('|'));
    const QString sep = QStringLiteral(";");
    // All twelve slots are written on every call, so no band keeps a value from before.
    for (int k = 0; k < 6; ++k) {
        QString rest = ItemAt(items, k);
        bands[2 * k] = Real(ExtractToken(rest, sep), -1);
        bands[2 * k + 1] = Real(ExtractToken(rest, sep), -1);
    }
}

// "h:mm" or "h:mm:ss" as a time of day.
bool TryReadTimeOfDay(const QString& text, TDateTime& out)
{
    // Two or three fields are needed: "8:30" and "8:30:15" pass, "8" and "1:2:3:4" fail.
    const QStringList fields = TrimBlanks(text).split(QLatin1Char(':'));
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (int k = 0; k < fields.size(); ++k) {
        const QString& field = fields[k];
        // Each field must be one or two ASCII digits, so "+5", " 5" and "123" are rejected
        // whatever the integer conversion would accept.
        if (field.isEmpty() || field.size() > 2)
            return false;
        for (QChar unit : field)
            if (unit < QLatin1Char('0') || unit > QLatin1Char('9'))
                return false;
        if (!TryStrToInt(field, values[k]))
            return false;
    }
    return TryEncodeTime(values[0], values[1], values[2], 0, out);
}

// Seven "hh:mm-hh:mm" items separated by "|", Monday first; empty or "-" is a
// day off. A working day whose hours cannot be read runs the whole day.
void ParseWorkingDays(const QString& token, TWorkingDayArray& days)
{
    const QStringList items = token.split(QLatin1Char('|'));
    // Each day is reset before it is read, so a token with fewer items leaves the later days off
    // rather than keeping old hours.
    for (int k = 0; k < int(days.size()); ++k) {
        const QString item = ItemAt(items, k);
        TWorkingDay& day = days[k];
        day = TWorkingDay{};
        if (item.isEmpty() || item == QLatin1String("-"))
            continue;
        day.work_day = true;
        // Only the first '-' splits: "08:00-17:30" gives "08:00" and "17:30"; an item without '-'
        // has an empty end, which fails to read and makes the day run whole.
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        const QString start = dash < 0 ? item : item.left(dash);
        const QString end = dash < 0 ? QString() : item.mid(dash + 1);
        if (!TryReadTimeOfDay(start, day.start_time) || !TryReadTimeOfDay(end, day.end_time)) {
            // Either bound unreadable resets both, so a day never keeps a start without its
            // matching end.
            day.start_time = 0;
            day.end_time = EncodeTime(23, 59, 59, 59);
        }
    }
}

// Month and day of a seasonal period's start or end.
struct MonthDay {
    int month = 0;
    int day = 0;
    // Members compare in order, month first, so 12-01 is after 11-30 and 3-15 before 4-1.
    auto operator<=>(const MonthDay&) const = default;
};

// Checked against a leap year, so that 29 February is a valid period bound.
constexpr int kAnyLeapYear = 2000;

// "yyyy-mm-dd": the text up to its first "-" is dropped, the rest read as
// month "-" day.
MonthDay ReadPeriodBound(const QString& text, int defaultMonth, MonthDay whenInvalid)
{
    // "2024-03-15" drops "2024" and reads month 3, day 15; "03-15" drops "03", reads month 15 and
    // day 1, and that invalid date gives whenInvalid.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    QString rest = dash < 0 ? text : text.mid(dash + 1);
    const QString sep = QStringLiteral("-");
    MonthDay result;
    result.month = Int(ExtractToken(rest, sep), defaultMonth);
    result.day = Int(ExtractToken(rest, sep), 1);
    if (!IsValidDate(kAnyLeapYear, result.month, result.day))
        return whenInvalid;
    return result;
}

QString DigitalInputCaption(const TDigitalInput& input, bool useState, bool state)
{
    if (!useState)
        return input.caption;
    return state ? input.on_caption : input.off_caption;
}

}  // namespace

bool TextToBoolean(const QString& text)
{
    // Only these four words count, in any ASCII case; "Y", "on" and "2" are false.
    const QString upper = AsciiUpperCase(text);
    return upper == QLatin1String("TRUE") || upper == QLatin1String("YES")
           || upper == QLatin1String("CHECKED") || upper == QLatin1String("1");
}

int BinDigitsToInt(const QString& text)
{
    // Summed in 32 bits that wrap, like the Integer it always was; higher digits add nothing.
    std::uint32_t sum = 0;
    const qsizetype length = text.size();
    // Digits are weighted from the right, so "101" gives 5; only the last 32 characters count, and
    // any character but '1' adds nothing.
    for (qsizetype k = 0; k < length && k < 32; ++k)
        if (text[length - 1 - k] == QLatin1Char('1'))
            sum += std::uint32_t{1} << k;
    return static_cast<int>(sum);
}

void ParseCalibrationTable(const QString& text, TAnalogDiscretDataArr& table, bool& reversed)
{
    table.clear();
    reversed = false;
    double previousAnalog = 0;
    double previousValue = 0;
    const QString sep = QStringLiteral(",");
    for (const QString& item : text.split(QLatin1Char(';'))) {
        // An empty item (a trailing ";") is no point: a (0, 0) point would break
        // the ascending readings and distort every level above the last real one.
        if (TrimBlanks(item).isEmpty())
            continue;
        QString rest = item;
        TAnalogDiscretData point;
        // Items are "analog,value": "512,40" gives reading 512 and level 40.
        point.analog = Int(ExtractToken(rest, sep), 0);
        point.value = Real(ExtractToken(rest, sep), 0);
        const double run = double(point.analog) - previousAnalog;
        // fact is the level lost per analog unit since the previous point: from (0, 0) to (100,
        // 50) it is (0 - 50) / 100 = -0.5; a point at the same reading as the one before gets 0.
        point.fact = std::fabs(run) <= 0.00001 ? 0 : (previousValue - point.value) / run;
        table.push_back(point);
        // The first point's slope was taken against the starting (0, 0); it is replaced by the
        // second point's, so the line below the first point follows the first segment.
        if (table.size() == 2)
            table[0].fact = table[1].fact;
        previousAnalog = point.analog;
        previousValue = point.value;
    }
    // Judged from the first two points only: levels falling as readings rise make the table
    // reversed.
    reversed = table.size() > 1 && table[0].value > table[1].value;
}

double CalibratedValue(const TAnalogDiscretDataArr& table, bool reversed, double x)
{
    if (table.empty())
        return 0;
    const TAnalogDiscretData& first = table.front();
    const TAnalogDiscretData& last = table.back();
    double result = 0;
    // Below the first point the first slope is extended: first (100, 50), fact -0.5, x = 80 gives
    // (100 - 80) * -0.5 + 50 = 40.
    if (x <= first.analog) {
        result = (first.analog - x) * first.fact + first.value;
    } else if (x >= last.analog) {
        // Above the last point likewise: last (300, 150), fact -0.5, x = 320 gives (300 - 320) *
        // -0.5 + 150 = 160.
        result = (last.analog - x) * last.fact + last.value;
    } else {
        for (size_t i = 1; i < table.size(); ++i) {
            const TAnalogDiscretData& lower = table[i - 1];
            const TAnalogDiscretData& upper = table[i];
            if (!(lower.analog <= x && x < upper.analog))
                continue;
            // For a reversed table the span is negative, since the segment's readings still rise,
            // so the blended slope turns negative and the level falls as x rises.
            const double span = reversed ? double(lower.analog) - upper.analog
                                         : double(upper.analog) - lower.analog;
            // The two slopes' sizes are mixed, each weighted by how close x is to its point: (100,
            // 50) and (200, 100), both -0.5, x = 150 give (50 * 0.5 + 50 * 0.5) / 100 = 0.5, and
            // 50 * 0.5 + 50 = 75.
            const double blend = span == 0 ? 0
                                           : (std::fabs(upper.analog - x) * std::fabs(lower.fact)
                                              + std::fabs(lower.analog - x) * std::fabs(upper.fact))
                                                 / span;
            result = (x - lower.analog) * blend + lower.value;
            break;
        }
    }
    // Negative levels are clipped, and so is a result that is not a number.
    return result >= 0 ? result : 0;
}

// Thirteen '|'-separated items by position; missing items give empty captions and colours, false
// switches and value 3.
void ParseDigitalInput(const QString& text, TDigitalInput& input)
{
    const QStringList items = text.split(QLatin1Char('|'));
    input.caption = ItemAt(items, 0);
    input.on_caption = ItemAt(items, 1);
    input.off_caption = ItemAt(items, 2);
    input.on_color = ItemAt(items, 3);
    input.off_color = ItemAt(items, 4);
    input.inversed = TextToBoolean(ItemAt(items, 5));
    input.on_distance_calc = TextToBoolean(ItemAt(items, 6));
    input.tablo = TextToBoolean(ItemAt(items, 7));
    input.graph = TextToBoolean(ItemAt(items, 8));
    input.on_only_when_dig1 = TextToBoolean(ItemAt(items, 9));
    input.on_only_when_dig2 = TextToBoolean(ItemAt(items, 10));
    input.on_only_when_dig3 = TextToBoolean(ItemAt(items, 11));
    input.value = Int(ItemAt(items, 12), 3);
}

void ParseUserColors(const QString& text, TUserColorsArray& colors)
{
    // Every slot starts at the colour from "E0E0E0", which any slot not named below keeps.
    colors.fill(ColorTextToColor(QStringLiteral("E0E0E0")));
    const QString sep = QStringLiteral(":");
    for (const QString& item : text.split(QLatin1Char(';'))) {
        QString rest = item;
        // Items are "index:colour", so "2:FF0000" sets slot 2; an index that is missing,
        // unreadable or outside the array skips the item.
        const int index = Int(ExtractToken(rest, sep), -1);
        if (index >= 0 && index < int(colors.size()))
            colors[index] = ColorTextToColor(rest);
    }
}

void ParseThermometerList(TUserInfo& profile, const QString& text)
{
    // Count and all records are reset first, so no thermometer from an earlier call survives.
    profile.termoSensorsCount = 0;
    profile.termoSensor.fill(TTermoRecord{});
    const QString sep = QStringLiteral(";");
    for (const QString& item : text.split(QLatin1Char('|'))) {
        // Thermometers beyond kTermoSensorsMax are dropped.
        if (profile.termoSensorsCount >= kTermoSensorsMax)
            break;
        // Empty items and a lone ";" are skipped without taking a slot.
        if (item.isEmpty() || item == sep)
            continue;
        QString rest = item;
        TTermoRecord& record = profile.termoSensor[profile.termoSensorsCount];
        // The ids, cut at the first ';', are wrapped in commas so every id, first and last
        // included, sits between two commas; the text after that ';' is the caption.
        record.ids = QLatin1Char(',') + UpperCaseUnits(ExtractToken(rest, sep)) + QLatin1Char(',');
        record.caption = rest;
        ++profile.termoSensorsCount;
    }
}

double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd)
{
    // Uses the clock's current date; the overload below takes the date so callers can read the
    // clock once.
    return SeasonalValue(inside, outside, periodStart, periodEnd, Today());
}

double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd, TDateTime date)
{
    // An empty start reads as 1 March and an empty end as 1 December; an invalid start falls back
    // to 1 April and an invalid end to 1 December.
    const MonthDay start = ReadPeriodBound(periodStart, 3, MonthDay{4, 1});
    const MonthDay end = ReadPeriodBound(periodEnd, 12, MonthDay{12, 1});
    int year = 0;
    MonthDay today;
    // The year is dropped, so the same season applies in every year.
    DecodeDate(date, year, today.month, today.day);
    // Both bounds are outside the season; a period across New Year never matches.
    return start < today && today < end ? Real(inside, 0) : Real(outside, 0);
}

QString GetDig1Caption(const TUserInfo& profile, bool useState, bool state)
{
    return DigitalInputCaption(profile.digIN[0], useState, state);
}

QString GetDig2Caption(const TUserInfo& profile, bool useState, bool state)
{
    return DigitalInputCaption(profile.digIN[1], useState, state);
}

QString GetDig3Caption(const TUserInfo& profile, bool useState, bool state)
{
    return DigitalInputCaption(profile.digIN[2], useState, state);
}

TUserInfo ParseUserInfoLine(const QString& line)
{
    TUserInfo u;
    u.server = line;
    QString text = line;
    // The three entities are turned back only when the line holds '&', with case ignored; "&amp;"
    // is left as it is.
    if (text.contains(QLatin1Char('&'))) {
        text = ReplaceIgnoreCase(text, QStringLiteral("&quot;"), QStringLiteral("\""), true);
        text = ReplaceIgnoreCase(text, QStringLiteral("&lt;"), QStringLiteral("<"), true);
        text = ReplaceIgnoreCase(text, QStringLiteral("&gt;"), QStringLiteral(">"), true);
    }
    const TokenList t(text);

    // Identity.
    u.id = Int(t[pt_id], -1);
    u.uid = t[pt_uid];
    u.gsm = t[pt_gsm];
    u.model = t[pt_model];
    u.reg_number = t[pt_reg_number];
    u.srch_reg_number = NormalizePlate(u.reg_number);
    u.color = t[pt_color];
    u.driver = t[pt_driver];
    // One token fills both the driver and the default driver, as the next token fills both phone
    // fields.
    u.def_driver = t[pt_driver];
    u.dphone = t[pt_driver_phone];
    u.driver_phone = t[pt_driver_phone];
    u.company = Int(t[pt_company], 0);

    // Scales of the inputs.
    u.THEMPERATURE_FACTOR = Real(t[pt_THEMPERATURE_FACTOR], 0);
    u.THEMPERATURE_ZERO = Real(t[pt_THEMPERATURE_ZERO], 0);
    u.ACC_FACTOR = Real(t[pt_ACC_FACTOR], 0);
    u.ACC_MIN = Real(t[pt_ACC_MIN], 0);
    u.NEXT_ACC_FACTOR = Real(t[pt_NEXT_ACC_FACTOR], 0);
    u.ENGINE_MIN = Real(t[pt_ENGINE_MIN], 0);
    u.ENGINE_HIS = Real(t[pt_ENGINE_HIS], 0);
    u.HAS_MK2 = Flag0(t[pt_HAS_MK2]);
    u.HAS_ALARM = Flag0(t[pt_HAS_ALARM]);
    u.HAS_OBOROTI = Flag0(t[pt_HAS_OBOROTI]);
    // Set for every profile; no token is read for it.
    u.HAS_GPS = true;
    u.ANALOG_LABEL = t[pt_ANALOG_LABEL];
    u.ANALOG_EMPTY = Real(t[pt_ANALOG_EMPTY], 0);
    u.ANALOG_MIDDLE = Real(t[pt_ANALOG_MIDDLE], 0);
    u.ANALOG_FULL = Real(t[pt_ANALOG_FULL], 0);
    u.ANALOG_MAX = Real(t[pt_ANALOG_MAX], 0);
    u.cb_tank_max = Real(t[pt_cb_tank_max], 0);
    for (int k = 0; k < 3; ++k)
        ParseDigitalInput(t[pt_digIN1 + k], u.digIN[k]);
    // A value above 3 falls back to 1; zero and negative values are kept.
    u.ignition_from = Int(t[pt_ignition_from], 1);
    if (u.ignition_from > 3)
        u.ignition_from = 1;
    u._speed_dimension = t[pt_speed_dimension];
    u._speed_factor = Real(t[pt_speed_factor], 1);
    {
        // Read as "max/ticks": "180/9" gives 180 and 9, and an empty token 200 and 0.
        QString rest = t[pt_speed_tablo];
        const QString sep = QStringLiteral("/");
        u.max_speed_tablo = Int(ExtractToken(rest, sep), 200);
        u.speed_count_thicks_tablo = Int(ExtractToken(rest, sep), 0);
    }

    // Fuel norms for the season between the season tokens.
    const TDateTime today = Today();  // once: reading the clock is not cheap
    const QString seasonStart = t[pt_season_start];
    const QString seasonEnd = t[pt_season_end];
    // Every seasonal norm uses the same period and date; each pair of tokens gives the norm inside
    // and outside it.
    const auto seasonal = [&](TProfileToken inside, TProfileToken outside) {
        return SeasonalValue(t[inside], t[outside], seasonStart, seasonEnd, today);
    };
    u._fuel_cons_izwangrada =
        seasonal(pt_fuel_cons_izwangrada_season, pt_fuel_cons_izwangrada_rest);
    u._fuel_cons_gradsko = seasonal(pt_fuel_cons_gradsko_season, pt_fuel_cons_gradsko_rest);
    u._fuel_cons_dwigatel = seasonal(pt_fuel_cons_dwigatel_season, pt_fuel_cons_dwigatel_rest);

    // Fuel level and its smoothing.
    u._fuel_type = Int(t[pt_fuel_type], 0);
    u.analog_data = t[pt_analog_data];
    ParseCalibrationTable(u.analog_data, u._fuel_data, u._fuel_data_reversed);
    u._fuel_calc_filter = t[pt_fuel_calc_filter];
    u._fuel_calc_min_in = Real(t[pt_fuel_calc_min_in], 3);
    // The percent choice is read from the raw token, before its '%' is removed below: " 10 %"
    // gives 10 in percent.
    u.alarm_min_in_percents = t[pt_alarm_min].contains(QLatin1Char('%'));
    {
        QString alarm = t[pt_alarm_min];
        alarm.remove(QLatin1Char(' '));
        alarm.remove(QLatin1Char('%'));
        u.alarm_min = Real(alarm, 5);
    }
    u.min_speedFuel = Real(t[pt_min_speedFuel], 20);
    u.av_sumFACTOR = Real(t[pt_av_sumFACTOR], 20);
    u.fast_sumFACTOR = Real(t[pt_fast_sumFACTOR], 7);
    u.diff_COUNTER_PLUS = Int(t[pt_diff_COUNTER_PLUS], 8);
    u.diff_COUNTER_MINUS = Int(t[pt_diff_COUNTER_MINUS], 8);
    u.category = Int(t[pt_category], 0);
    u._calc_InFuel_by_time = Flag(t[pt_calc_InFuel_by_time]);
    u._fuel_inplace_factor = Real(t[pt_fuel_inplace_factor], 1);
    u.min_min_speedFuel = Real(t[pt_min_min_speedFuel], 20);
    u._fuel_movement_factor = Real(t[pt_fuel_movement_factor], 1);
    u.av_sumBeginFACTOR = Real(t[pt_av_sumBeginFACTOR], 0);
    // Flag makes any non-empty text true, "0" included, unlike the Flag0 fields above.
    u.HAS_BURE = Flag(t[pt_HAS_BURE]);
    u._fuel_cons_bure = seasonal(pt_fuel_cons_bure_season, pt_fuel_cons_bure_rest);
    u.add_default_if_no_movement = Flag(t[pt_add_default_if_no_movement]);
    u.fast_counters_worktime = Int(t[pt_fast_counters_worktime], 30);
    u.ign_calc = Flag(t[pt_ign_calc]);
    u._fuel_av_sumMoreThanKilometers = Real(t[pt_fuel_av_sumMoreThanKilometers], 20);
    u._path_wrong_km_constant = Real(t[pt_path_wrong_km_constant], 4);
    u._path_km_constant = Real(t[pt_path_km_constant], 10);
    u.THEMPERATURE_STYLE = UpperCaseUnits(t[pt_THEMPERATURE_STYLE]);
    // An empty style becomes "LINE".
    if (u.THEMPERATURE_STYLE.isEmpty())
        u.THEMPERATURE_STYLE = QStringLiteral("LINE");
    ParseIntervalPairs(t[pt_fuel_sensor_in], u.fuel_sensor_in, u.fuel_sensor_in_count);
    ParseIntervalPairs(t[pt_fuel_sensor_out], u.fuel_sensor_out, u.fuel_sensor_out_count);

    // Sensors and equipment.
    u.HAS_DEBITOMER = Flag(t[pt_HAS_DEBITOMER]);
    // Debitometer factors default to 1 and the direction setting to 1.
    u.debitomer_who_inout = Int(t[pt_debitomer_who_inout], 1);
    u.temperature_min = Int(t[pt_temperature_min], 0);
    u.temperature_max = Int(t[pt_temperature_max], 0);
    u.has_temperature_sensor = Yes(t[pt_has_temperature_sensor]);
    u.log_debit_FACT_IN = Real(t[pt_log_debit_FACT_IN], 1);
    u.log_debit_FACT_OUT = Real(t[pt_log_debit_FACT_OUT], 1);
    {
        // Read as "compress,mnojitel", with defaults 2 and 15 for missing parts.
        QString rest = t[pt_log_time_interval];
        const QString sep = QStringLiteral(",");
        u.log_time_interval_compress = Int(ExtractToken(rest, sep), 2);
        u.log_time_interval_mnojitel = Int(ExtractToken(rest, sep), 15);
    }
    u.HAS_CANBUS = Flag(t[pt_HAS_CANBUS]);
    u.kmmeter_delta = Int(t[pt_kmmeter_delta], 2);
    u.distance_calc_when_engine_on = Yes(t[pt_distance_calc_when_engine_on]);
    u.HAS_FUELSENSOR = Flag(t[pt_HAS_FUELSENSOR]);
    u.invisible_fields = t[pt_invisible_fields];
    {
        // The token's order differs from the record's: fuel, engine, path,
        // srrazh, armortamper, level.
        QString rest = t[pt_fields];
        const QString sep = QStringLiteral(",");
        u.fuel_field = ExtractToken(rest, sep, QStringLiteral("tank"));
        u.engine_field = ExtractToken(rest, sep, QStringLiteral("calc"));
        u.path_field = ExtractToken(rest, sep, QStringLiteral("gps"));
        u.srrazh_field = ExtractToken(rest, sep, QStringLiteral("path"));
        u.armortamper_field = ExtractToken(rest, sep, QStringLiteral("none"));
        u.level_field = ExtractToken(rest, sep, QStringLiteral("fuel"));
    }
    u.analog2_data = t[pt_analog2_data];
    // A second calibration table, built the same way as the fuel table, fills the temperature
    // data.
    ParseCalibrationTable(u.analog2_data, u._temp_data, u._temp_data_reversed);
    u.analog2_full = Int(t[pt_analog2_full], 0);
    u.analog2_label = t[pt_analog2_label];
    u.analog2_type = Int(t[pt_analog2_type], 0);
    u.canbus_ver = Int(t[pt_canbus_ver], 1);
    u.inPlaceSpeed = Int(t[pt_inPlaceSpeed], 5);
    u.cb_tank_percent_over = Real(t[pt_cb_tank_percent_over], 90);
    u.cb_tank_percent_out_fuel = Real(t[pt_cb_tank_percent_out_fuel], 10);
    u.cb_tank_label_over = t[pt_cb_tank_label_over];

    // Display choices.
    TUserViewStyles& v = u.view;
    ParseMapFlags(FlagWord(t[pt_view_map_x]), v.map_x_model, v.map_x_speed, v.map_x_regnum,
                  v.map_x_driver, v.map_x_driver_ph, v.map_x_specnam);
    ParseMapFlags(FlagWord(t[pt_view_map_s]), v.map_s_model, v.map_s_speed, v.map_s_regnum,
                  v.map_s_driver, v.map_s_driver_ph, v.map_s_specnam);
    ParseListFlags(FlagWord(t[pt_view_list]), v.list_model, v.list_speed, v.list_regnum,
                   v.list_driver, v.list_driver_ph, v.list_specnam, v.list_lastactiv, v.list_sim);
    u.user_label = t[pt_user_label];
    ParseMapFlags(FlagWord(t[pt_view_map_x_b]), v.map_x_model_b, v.map_x_speed_b, v.map_x_regnum_b,
                  v.map_x_driver_b, v.map_x_driver_ph_b, v.map_x_specnam_b);
    ParseMapFlags(FlagWord(t[pt_view_map_s_b]), v.map_s_model_b, v.map_s_speed_b, v.map_s_regnum_b,
                  v.map_s_driver_b, v.map_s_driver_ph_b, v.map_s_specnam_b);
    ParseListFlags(FlagWord(t[pt_view_list_b]), v.list_model_b, v.list_speed_b, v.list_regnum_b,
                   v.list_driver_b, v.list_driver_ph_b, v.list_specnam_b, v.list_lastactiv_b,
                   v.list_sim_b);

    // Thermometers, working hours, engine speed, colours.
    ParseThermometerList(u, t[pt_termoSensors]);
    u.HAS_DRIVERS = Flag0(t[pt_HAS_DRIVERS]);
    u.termosensor_min = Int(t[pt_termosensor_min], -20);
    u.termosensor_max = Int(t[pt_termosensor_max], 40);
    u.fuel_in_place_factor = Real(t[pt_fuel_in_place_factor], 6);
    ParseWorkingDays(t[pt_workingTime], u.workingTime);
    // Lower-cased, with "speed" when empty.
    u.calc_inplace = AsciiLowerCase(t[pt_calc_inplace]);
    if (u.calc_inplace.isEmpty())
        u.calc_inplace = QStringLiteral("speed");
    u.inplace_obo_value = Int(t[pt_inplace_obo_value], 600);
    u.inplace_oboroti = Int(t[pt_inplace_oboroti], 4000);
    u.min_Oboroti_FUEL = Int(t[pt_min_Oboroti_FUEL], 0);
    u.max_Oboroti_FUEL = Int(t[pt_max_Oboroti_FUEL], 10000);
    u.fuel_tank_def_sum = Real(t[pt_fuel_tank_def_sum], 0);
    u.fuel_tank_mnojitel = Real(t[pt_fuel_tank_mnojitel], 1);
    u.has_fuel_temperature_correction = TextToBoolean(t[pt_has_fuel_temperature_correction]);
    u.min_VaccFuel = Real(t[pt_min_VaccFuel], 0);
    u.max_VaccFuel = Real(t[pt_max_VaccFuel], 30);
    u.min_fuel100km = Real(t[pt_min_fuel100km], 0);
    ParseUserColors(t[pt_colors], u.colors);
    u.min_value_analog2 = Int(t[pt_min_value_analog2], 0);
    u.protocol = t[pt_protocol];
    {
        // A zero step would divide by zero, so it becomes 25; the stored value is 100 divided by
        // the step, rounded: 25 gives 4, 30 gives 3.
        int step = Int(t[pt_oboroti_step], 25);
        if (step == 0)
            step = 25;
        u.oboroti_step = RoundToInt(100.0 / step);
    }
    u.main_type = Int(t[pt_main_type], 0);
    u.connected_tanks = YesChecked(t[pt_connected_tanks]);
    u.fuel3_1 = Int(t[pt_fuel3_1], 0);
    u.fuel3_2 = Int(t[pt_fuel3_2], 0);
    u.object_type = t[pt_object_type];
    // The odometer corrections are not read from the line; each profile starts with them at zero.
    u.set_kmmeter = 0;
    u.set_kmmeter_diff = 0;
    u.set_kmmeter_date = 0;

    // CAN bus.
    u.can_distance_factor = Real(t[pt_can_distance_factor], 1);
    u.cb_fuel_graph_precalc = Int(t[pt_cb_fuel_graph_precalc], 0);
    u.cb_analog_data = t[pt_cb_analog_data];
    // The CAN bus fuel table is built like the analog one, with its own reversed flag.
    ParseCalibrationTable(u.cb_analog_data, u.cb_fuel_data, u.cb_fuel_data_reversed);
    u.cb_fuel_only_to_127 = YesChecked(t[pt_cb_fuel_only_to_127]);
    u.can_temperature_factor = Real(t[pt_can_temperature_factor], 0.5);
    u.can_temperature_add = Real(t[pt_can_temperature_add], -40);
    u.tank_1_tablo_field = t[pt_tank_1_tablo_field];
    u.tank_2_tablo_field = t[pt_tank_2_tablo_field];
    u.kmdoc_type = Int(t[pt_kmdoc_type], 0);
    u.ign_On_eng_On = YesChecked(t[pt_ign_On_eng_On]);
    ParseIconFlags(FlagWord(t[pt_view_list_icons]), v);
    // Battery and accumulator bands use the same six-pair layout, each missing bound -1.
    ParseVoltageBands(t[pt_view_list_acc_intervals], v.view_list_acc_intervals);
    ParseVoltageBands(t[pt_view_list_bat_intervals], v.view_list_bat_intervals);
    u.inplace_ign_off = Int(t[pt_inplace_ign_off], -1);
    u.can_temperature_0_filter = YesChecked(t[pt_can_temperature_0_filter]);

    // Speed limits.
    u.max_speed = Real(t[pt_max_speed], 300);
    // Kept per second: the default 300 gives 300 / 3600, about 0.0833.
    u.max_speed_per_sec = u.max_speed / 3600;
    u.max_speed_red = Real(t[pt_max_speed_red], 140);
    return u;
}
