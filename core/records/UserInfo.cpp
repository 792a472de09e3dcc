#include "core/records/UserInfo.h"

#include "core/base/String_Routines.h"
#include "core/records/ProfileTokens.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"

#include <QVarLengthArray>
#include <cmath>

// The profile line is read where it stands: its tokens and their items are
// views into the line, numbers are read from the views, and a text is made
// only for what the profile keeps. Where a token is missing or an item is
// empty, the texts kept are the null or empty texts a split of the line
// would give, so a profile compares the same by every measure.

namespace {

// An empty text that is not null, as a split gives for an empty piece.
const QString& EmptyText()
{
    static const QString empty = QStringView(u"").toString();
    return empty;
}

// The first `unit` at or after `from`, -1 when there is none. The tokens and
// items of a profile are a few units long: a plain loop finds their ends
// sooner than a library search can start.
qsizetype IndexOf(QStringView text, char16_t unit, qsizetype from = 0)
{
    const QChar* const units = text.data();
    for (qsizetype k = from; k < text.size(); ++k)
        if (units[k].unicode() == unit)
            return k;
    return -1;
}

// The same units.
bool SameUnits(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Calls each(piece) for every piece of a text cut at `separator`, empty ones
// included (an empty text is one empty piece), until each returns false.
template <typename Each>
void ForEachPiece(QStringView text, char16_t separator, Each each)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = IndexOf(text, separator, start);
        if (!each(text.sliced(start, (end < 0 ? text.size() : end) - start)) || end < 0)
            return;
        start = end + 1;
    }
}

// Up to `Max` pieces of a text cut at every `separator`, as views into the
// text. As with QString::split keeping empty parts, an empty text is one
// empty piece; pieces beyond `Max` are not looked for.
template <int Max>
class Pieces {
public:
    Pieces(QStringView text, char16_t separator)
    {
        qsizetype start = 0;
        while (count_ < Max) {
            const qsizetype end = IndexOf(text, separator, start);
            pieces_[static_cast<size_t>(count_++)] = text.sliced(start, (end < 0 ? text.size() : end) - start);
            if (end < 0)
                break;
            start = end + 1;
        }
    }

    int Count() const { return count_; }

    // The piece at `index`, empty when the text has none there.
    QStringView operator[](int index) const
    {
        return index < count_ ? pieces_[static_cast<size_t>(index)] : QStringView();
    }

    // The piece as a text to keep: null when the text has none there.
    QString Text(int index) const
    {
        if (index >= count_)
            return QString();
        const QStringView piece = pieces_[static_cast<size_t>(index)];
        return piece.isEmpty() ? EmptyText() : piece.toString();
    }

private:
    std::array<QStringView, Max> pieces_{};
    int count_ = 0;
};

// ExtractToken over a view: the part before the first `separator`, and
// `rest` moves past it; without a separator the whole rest is taken.
QStringView TakeToken(QStringView& rest, char16_t separator)
{
    const qsizetype p = IndexOf(rest, separator);
    if (p < 0) {
        const QStringView token = rest;
        rest = QStringView();
        return token;
    }
    const QStringView token = rest.first(p);
    rest = rest.sliced(p + 1);
    return token;
}

// The next source selector of the fields token, `def` when it is empty. The
// selectors are a few words, which every profile shares instead of a text each.
QString TakeSelector(QStringView& rest, const QString& def)
{
    static const QString kWords[] = {
        QStringLiteral("tank"), QStringLiteral("cb_tank"), QStringLiteral("calc"), QStringLiteral("can"),
        QStringLiteral("gps"),  QStringLiteral("path"),    QStringLiteral("none"), QStringLiteral("fuel"),
    };
    const QStringView token = TakeToken(rest, u',');
    if (token.isEmpty())
        return def;
    for (const QString& word : kWords)
        if (SameUnits(token, word))
            return word;
    return token.toString();
}

// The text without every unit `drop` matches, copied into `buffer`.
template <typename Drop>
QStringView Without(QStringView text, QVarLengthArray<QChar, 64>& buffer, Drop drop)
{
    buffer.clear();
    for (QChar c : text)
        if (!drop(c))
            buffer.append(c);
    return QStringView(buffer.constData(), buffer.size());
}

// The conversions of the profile's tokens.
int Int(QStringView token, int def)
{
    return StrToIntDef(token, def);
}

double Real(QStringView token, double def)
{
    return StrToFloatDef(token, def);
}

bool Flag(QStringView token)
{
    return !token.isEmpty();
}

bool Flag0(QStringView token)
{
    return !token.isEmpty() && !SameUnits(token, u"0");
}

// Equal to `upper` (upper-case ASCII) when a to z are upper-cased.
bool SameAsciiUpper(QStringView text, QLatin1StringView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        char16_t c = text[k].unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - (u'a' - u'A'));
        if (c != static_cast<unsigned char>(upper[k].toLatin1()))
            return false;
    }
    return true;
}

bool Yes(QStringView token)
{
    return Int(token, 0) == 1 || SameAsciiUpper(token, QLatin1StringView("YES"));
}

bool YesChecked(QStringView token)
{
    return Yes(token) || SameAsciiUpper(token, QLatin1StringView("CHECKED"));
}

bool IsTrueText(QStringView text)
{
    return SameAsciiUpper(text, QLatin1StringView("TRUE")) || SameAsciiUpper(text, QLatin1StringView("YES"))
           || SameAsciiUpper(text, QLatin1StringView("CHECKED")) || SameUnits(text, u"1");
}

// Every unit upper-cased on its own, as UpperCaseUnits does.
QString UpperCaseUnitsOf(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// a to z lower-cased, as AsciiLowerCase does.
QString AsciiLowerCaseOf(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
    return out;
}

// The codes of the flag words, in the order of FlagWord's bits.
enum FlagCode {
    fcModel, fcSpeed, fcRegNumber, fcDriver, fcDriverPhone, fcSpecialName, fcLastActivity, fcSim,
    fcIgnition, fcEngine, fcGps, fcAccumulator, fcBattery, fcDig1, fcDig2, fcDig3, fcCount
};
constexpr std::array<QStringView, fcCount> kFlagCodes = {
    u"md", u"sp", u"rn", u"dr", u"dp", u"lb", u"la", u"sn",
    u"ign", u"eng", u"gps", u"acc", u"bat", u"d1", u"d2", u"d3",
};
constexpr qsizetype kLongestFlagCode = 3;

// A flag word: "|"-separated codes such as "md|rn"; it holds a code when one
// of its items is that code, so an empty word holds none.
class FlagWord {
public:
    explicit FlagWord(QStringView token)
    {
        ForEachPiece(token, u'|', [this](QStringView item) {
            if (item.size() <= kLongestFlagCode)
                for (int code = 0; code < fcCount; ++code)
                    if (SameUnits(item, kFlagCodes[static_cast<size_t>(code)]))
                        codes_ |= 1u << code;
            return true;
        });
    }
    bool Has(FlagCode code) const { return (codes_ & (1u << code)) != 0; }

private:
    std::uint32_t codes_ = 0;
};

void ParseMapFlags(const FlagWord& w, bool& model, bool& speed, bool& regnum, bool& driver,
                   bool& driverPhone, bool& specnam)
{
    model = w.Has(fcModel);
    speed = w.Has(fcSpeed);
    regnum = w.Has(fcRegNumber);
    driver = w.Has(fcDriver);
    driverPhone = w.Has(fcDriverPhone);
    specnam = w.Has(fcSpecialName);
}

void ParseListFlags(const FlagWord& w, bool& model, bool& speed, bool& regnum, bool& driver,
                    bool& driverPhone, bool& specnam, bool& lastactiv, bool& sim)
{
    ParseMapFlags(w, model, speed, regnum, driver, driverPhone, specnam);
    lastactiv = w.Has(fcLastActivity);
    sim = w.Has(fcSim);
}

void ParseIconFlags(const FlagWord& w, TUserViewStyles& v)
{
    v.list_ico_ign = w.Has(fcIgnition);
    v.list_ico_eng = w.Has(fcEngine);
    v.list_ico_gps = w.Has(fcGps);
    v.list_ico_acc = w.Has(fcAccumulator);
    v.list_ico_bat = w.Has(fcBattery);
    v.list_ico_dig1 = w.Has(fcDig1);
    v.list_ico_dig2 = w.Has(fcDig2);
    v.list_ico_dig3 = w.Has(fcDig3);
}

// The text with every ";;" deleted outright, left to right.
QStringView WithoutDoubledSemicolons(QStringView text, QVarLengthArray<QChar, 64>& buffer)
{
    qsizetype first = IndexOf(text, u';');
    while (first >= 0 && (first + 1 >= text.size() || text[first + 1] != u';'))
        first = IndexOf(text, u';', first + 1);
    if (first < 0)
        return text;
    buffer.clear();
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == u';' && k + 1 < text.size() && text[k + 1] == u';')
            ++k;
        else
            buffer.append(text[k]);
    }
    return QStringView(buffer.constData(), buffer.size());
}

// "low;low;.../high;high;...": pairs in order, at most eight stored. Every
// ";;" is deleted outright before the lists are read.
void ParseIntervalPairs(QStringView token, std::array<double, 2 * kFuelSensorPairsMax>& pairs, int& count)
{
    QStringView rest = token;
    QVarLengthArray<QChar, 64> lowsBuffer;
    QVarLengthArray<QChar, 64> highsBuffer;
    QStringView lows = WithoutDoubledSemicolons(TakeToken(rest, u'/'), lowsBuffer);
    QStringView highs = WithoutDoubledSemicolons(TakeToken(rest, u'/'), highsBuffer);
    count = 0;
    while (!lows.isEmpty() && count < kFuelSensorPairsMax) {
        pairs[static_cast<size_t>(2 * count)] = Real(TakeToken(lows, u';'), 0);
        pairs[static_cast<size_t>(2 * count + 1)] = Real(TakeToken(highs, u';'), 0);
        ++count;
    }
}

// Six "low;high" items separated by "|"; whatever is missing is -1.
void ParseVoltageBands(QStringView token, std::array<double, 12>& bands)
{
    const Pieces<6> items(token, u'|');
    for (int k = 0; k < 6; ++k) {
        QStringView rest = items[k];
        bands[static_cast<size_t>(2 * k)] = Real(TakeToken(rest, u';'), -1);
        bands[static_cast<size_t>(2 * k + 1)] = Real(TakeToken(rest, u';'), -1);
    }
}

// The text less the units up to and including U+0020 at both ends, as TrimBlanks.
QStringView TrimmedBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.sliced(first, last - first);
}

// "h:mm" or "h:mm:ss" as a time of day.
bool TryReadTimeOfDay(QStringView text, TDateTime& out)
{
    const Pieces<4> fields(TrimmedBlanks(text), u':');
    if (fields.Count() < 2 || fields.Count() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (int k = 0; k < fields.Count(); ++k) {
        const QStringView field = fields[k];
        if (field.isEmpty() || field.size() > 2)
            return false;
        for (QChar unit : field) {
            if (unit < u'0' || unit > u'9')
                return false;
            values[k] = values[k] * 10 + (unit.unicode() - u'0');
        }
    }
    return TryEncodeTime(values[0], values[1], values[2], 0, out);
}

// Seven "hh:mm-hh:mm" items separated by "|", Monday first; empty or "-" is a
// day off. A working day whose hours cannot be read runs the whole day.
void ParseWorkingDays(QStringView token, TWorkingDayArray& days)
{
    const Pieces<7> items(token, u'|');
    for (int k = 0; k < int(days.size()); ++k) {
        const QStringView item = items[k];
        TWorkingDay& day = days[static_cast<size_t>(k)];
        day = TWorkingDay{};
        if (item.isEmpty() || SameUnits(item, u"-"))
            continue;
        day.work_day = true;
        const qsizetype dash = IndexOf(item, u'-');
        const QStringView start = dash < 0 ? item : item.first(dash);
        const QStringView end = dash < 0 ? QStringView() : item.sliced(dash + 1);
        if (!TryReadTimeOfDay(start, day.start_time) || !TryReadTimeOfDay(end, day.end_time)) {
            day.start_time = 0;
            day.end_time = EncodeTime(23, 59, 59, 59);
        }
    }
}

// Month and day of a seasonal period's start or end.
struct MonthDay {
    int month = 0;
    int day = 0;
    auto operator<=>(const MonthDay&) const = default;
};

// Checked against a leap year, so that 29 February is a valid period bound.
constexpr int kAnyLeapYear = 2000;

// "yyyy-mm-dd": the text up to its first "-" is dropped, the rest read as
// month "-" day.
MonthDay ReadPeriodBound(QStringView text, int defaultMonth, MonthDay whenInvalid)
{
    const qsizetype dash = IndexOf(text, u'-');
    QStringView rest = dash < 0 ? text : text.sliced(dash + 1);
    MonthDay result;
    result.month = Int(TakeToken(rest, u'-'), defaultMonth);
    result.day = Int(TakeToken(rest, u'-'), 1);
    if (!IsValidDate(kAnyLeapYear, result.month, result.day))
        return whenInvalid;
    return result;
}

// A fuel season: `inside` counts strictly between its start and end (month
// and day), `outside` the rest of the year.
class Season {
public:
    Season(QStringView periodStart, QStringView periodEnd, TDateTime date)
        : start_(ReadPeriodBound(periodStart, 3, MonthDay{4, 1})),
          end_(ReadPeriodBound(periodEnd, 12, MonthDay{12, 1}))
    {
        int year = 0;
        MonthDay today;
        DecodeDate(date, year, today.month, today.day);
        // Both bounds are outside the season; a period across New Year never matches.
        inside_ = start_ < today && today < end_;
    }
    double Value(QStringView inside, QStringView outside) const { return Real(inside_ ? inside : outside, 0); }

private:
    MonthDay start_;
    MonthDay end_;
    bool inside_ = false;
};

void ParseCalibrationTableOf(QStringView text, TAnalogDiscretDataArr& table, bool& reversed)
{
    table.clear();
    reversed = false;
    double previousAnalog = 0;
    double previousValue = 0;
    ForEachPiece(text, u';', [&](QStringView item) {
        // An empty item (a trailing ";") is no point: a (0, 0) point would break
        // the ascending readings and distort every level above the last real one.
        if (TrimmedBlanks(item).isEmpty())
            return true;
        QStringView rest = item;
        TAnalogDiscretData point;
        point.analog = Int(TakeToken(rest, u','), 0);
        point.value = Real(TakeToken(rest, u','), 0);
        const double run = double(point.analog) - previousAnalog;
        point.fact = std::fabs(run) <= 0.00001 ? 0 : (previousValue - point.value) / run;
        table.push_back(point);
        if (table.size() == 2)
            table[0].fact = table[1].fact;
        previousAnalog = point.analog;
        previousValue = point.value;
        return true;
    });
    reversed = table.size() > 1 && table[0].value > table[1].value;
}

void ParseDigitalInputOf(QStringView text, TDigitalInput& input)
{
    const Pieces<13> items(text, u'|');
    input.caption = items.Text(0);
    input.on_caption = items.Text(1);
    input.off_caption = items.Text(2);
    input.on_color = items.Text(3);
    input.off_color = items.Text(4);
    input.inversed = IsTrueText(items[5]);
    input.on_distance_calc = IsTrueText(items[6]);
    input.tablo = IsTrueText(items[7]);
    input.graph = IsTrueText(items[8]);
    input.on_only_when_dig1 = IsTrueText(items[9]);
    input.on_only_when_dig2 = IsTrueText(items[10]);
    input.on_only_when_dig3 = IsTrueText(items[11]);
    input.value = Int(items[12], 3);
}

void ParseUserColorsOf(QStringView text, TUserColorsArray& colors)
{
    static const TColor kDefaultColor = ColorTextToColor(QStringLiteral("E0E0E0"));
    colors.fill(kDefaultColor);
    ForEachPiece(text, u';', [&colors](QStringView item) {
        QStringView rest = item;
        const int index = Int(TakeToken(rest, u':'), -1);
        if (index >= 0 && index < int(colors.size()))
            colors[static_cast<size_t>(index)] = ColorTextToColor(rest.toString());
        return true;
    });
}

void ParseThermometerListOf(TUserInfo& profile, QStringView text)
{
    profile.termoSensorsCount = 0;
    profile.termoSensor.fill(TTermoRecord{});
    ForEachPiece(text, u'|', [&profile](QStringView item) {
        if (profile.termoSensorsCount >= kTermoSensorsMax)
            return false;
        if (item.isEmpty() || SameUnits(item, u";"))
            return true;
        TTermoRecord& record = profile.termoSensor[profile.termoSensorsCount];
        const qsizetype semicolon = IndexOf(item, u';');
        const QStringView ids = semicolon < 0 ? item : item.first(semicolon);
        record.ids.reserve(ids.size() + 2);
        record.ids += u',';
        for (QChar c : ids)
            record.ids += c.toUpper();
        record.ids += u',';
        // Without a ";" the caption is null, after one it is what follows (maybe empty).
        if (semicolon >= 0) {
            const QStringView caption = item.sliced(semicolon + 1);
            record.caption = caption.isEmpty() ? EmptyText() : caption.toString();
        }
        ++profile.termoSensorsCount;
        return true;
    });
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
    return IsTrueText(text);
}

int BinDigitsToInt(const QString& text)
{
    // Summed in 32 bits that wrap, like the Integer it always was; higher digits add nothing.
    std::uint32_t sum = 0;
    const qsizetype length = text.size();
    for (qsizetype k = 0; k < length && k < 32; ++k)
        if (text[length - 1 - k] == QLatin1Char('1'))
            sum += std::uint32_t{1} << k;
    return static_cast<int>(sum);
}

void ParseCalibrationTable(const QString& text, TAnalogDiscretDataArr& table, bool& reversed)
{
    ParseCalibrationTableOf(text, table, reversed);
}

double CalibratedValue(const TAnalogDiscretDataArr& table, bool reversed, double x)
{
    if (table.empty())
        return 0;
    const TAnalogDiscretData& first = table.front();
    const TAnalogDiscretData& last = table.back();
    double result = 0;
    if (x <= first.analog) {
        result = (first.analog - x) * first.fact + first.value;
    } else if (x >= last.analog) {
        result = (last.analog - x) * last.fact + last.value;
    } else {
        for (size_t i = 1; i < table.size(); ++i) {
            const TAnalogDiscretData& lower = table[i - 1];
            const TAnalogDiscretData& upper = table[i];
            if (!(lower.analog <= x && x < upper.analog))
                continue;
            const double span = reversed ? double(lower.analog) - upper.analog
                                         : double(upper.analog) - lower.analog;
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

void ParseDigitalInput(const QString& text, TDigitalInput& input)
{
    ParseDigitalInputOf(text, input);
}

void ParseUserColors(const QString& text, TUserColorsArray& colors)
{
    ParseUserColorsOf(text, colors);
}

void ParseThermometerList(TUserInfo& profile, const QString& text)
{
    ParseThermometerListOf(profile, text);
}

double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd)
{
    return SeasonalValue(inside, outside, periodStart, periodEnd, Today());
}

double SeasonalValue(const QString& inside, const QString& outside, const QString& periodStart,
                     const QString& periodEnd, TDateTime date)
{
    return Season(periodStart, periodEnd, date).Value(inside, outside);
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
    return ParseUserInfoLine(line, Today());
}

TUserInfo ParseUserInfoLine(const QString& line, TDateTime today)
{
    TUserInfo u;
    u.server = line;
    QString unescaped;
    QStringView text = line;
    if (line.contains(QLatin1Char('&'))) {
        unescaped = ReplaceIgnoreCase(line, QStringLiteral("&quot;"), QStringLiteral("\""), true);
        unescaped = ReplaceIgnoreCase(unescaped, QStringLiteral("&lt;"), QStringLiteral("<"), true);
        unescaped = ReplaceIgnoreCase(unescaped, QStringLiteral("&gt;"), QStringLiteral(">"), true);
        text = unescaped;
    }
    const Pieces<pt_Count> t(text, u'\t');

    // Identity.
    u.id = Int(t[pt_id], -1);
    u.uid = t.Text(pt_uid);
    u.gsm = t.Text(pt_gsm);
    u.model = t.Text(pt_model);
    u.reg_number = t.Text(pt_reg_number);
    u.srch_reg_number = NormalizePlate(u.reg_number);
    u.color = t.Text(pt_color);
    u.driver = t.Text(pt_driver);
    u.def_driver = u.driver;
    u.dphone = t.Text(pt_driver_phone);
    u.driver_phone = u.dphone;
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
    u.HAS_GPS = true;
    u.ANALOG_LABEL = t.Text(pt_ANALOG_LABEL);
    u.ANALOG_EMPTY = Real(t[pt_ANALOG_EMPTY], 0);
    u.ANALOG_MIDDLE = Real(t[pt_ANALOG_MIDDLE], 0);
    u.ANALOG_FULL = Real(t[pt_ANALOG_FULL], 0);
    u.ANALOG_MAX = Real(t[pt_ANALOG_MAX], 0);
    u.cb_tank_max = Real(t[pt_cb_tank_max], 0);
    for (int k = 0; k < 3; ++k)
        ParseDigitalInputOf(t[pt_digIN1 + k], u.digIN[static_cast<size_t>(k)]);
    u.ignition_from = Int(t[pt_ignition_from], 1);
    if (u.ignition_from > 3)
        u.ignition_from = 1;
    u._speed_dimension = t.Text(pt_speed_dimension);
    u._speed_factor = Real(t[pt_speed_factor], 1);
    {
        QStringView rest = t[pt_speed_tablo];
        u.max_speed_tablo = Int(TakeToken(rest, u'/'), 200);
        u.speed_count_thicks_tablo = Int(TakeToken(rest, u'/'), 0);
    }

    // Fuel norms for the season between the season tokens.
    const Season season(t[pt_season_start], t[pt_season_end], today);
    u._fuel_cons_izwangrada = season.Value(t[pt_fuel_cons_izwangrada_season], t[pt_fuel_cons_izwangrada_rest]);
    u._fuel_cons_gradsko = season.Value(t[pt_fuel_cons_gradsko_season], t[pt_fuel_cons_gradsko_rest]);
    u._fuel_cons_dwigatel = season.Value(t[pt_fuel_cons_dwigatel_season], t[pt_fuel_cons_dwigatel_rest]);

    // Fuel level and its smoothing.
    u._fuel_type = Int(t[pt_fuel_type], 0);
    u.analog_data = t.Text(pt_analog_data);
    ParseCalibrationTableOf(t[pt_analog_data], u._fuel_data, u._fuel_data_reversed);
    u._fuel_calc_filter = t.Text(pt_fuel_calc_filter);
    u._fuel_calc_min_in = Real(t[pt_fuel_calc_min_in], 3);
    {
        const QStringView alarm = t[pt_alarm_min];
        u.alarm_min_in_percents = IndexOf(alarm, u'%') >= 0;
        QVarLengthArray<QChar, 64> buffer;
        const bool blanks = u.alarm_min_in_percents || IndexOf(alarm, u' ') >= 0;
        u.alarm_min = Real(blanks ? Without(alarm, buffer, [](QChar c) { return c == u' ' || c == u'%'; }) : alarm, 5);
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
    u.HAS_BURE = Flag(t[pt_HAS_BURE]);
    u._fuel_cons_bure = season.Value(t[pt_fuel_cons_bure_season], t[pt_fuel_cons_bure_rest]);
    u.add_default_if_no_movement = Flag(t[pt_add_default_if_no_movement]);
    u.fast_counters_worktime = Int(t[pt_fast_counters_worktime], 30);
    u.ign_calc = Flag(t[pt_ign_calc]);
    u._fuel_av_sumMoreThanKilometers = Real(t[pt_fuel_av_sumMoreThanKilometers], 20);
    u._path_wrong_km_constant = Real(t[pt_path_wrong_km_constant], 4);
    u._path_km_constant = Real(t[pt_path_km_constant], 10);
    u.THEMPERATURE_STYLE = t[pt_THEMPERATURE_STYLE].isEmpty() ? QStringLiteral("LINE")
                                                               : UpperCaseUnitsOf(t[pt_THEMPERATURE_STYLE]);
    ParseIntervalPairs(t[pt_fuel_sensor_in], u.fuel_sensor_in, u.fuel_sensor_in_count);
    ParseIntervalPairs(t[pt_fuel_sensor_out], u.fuel_sensor_out, u.fuel_sensor_out_count);

    // Sensors and equipment.
    u.HAS_DEBITOMER = Flag(t[pt_HAS_DEBITOMER]);
    u.debitomer_who_inout = Int(t[pt_debitomer_who_inout], 1);
    u.temperature_min = Int(t[pt_temperature_min], 0);
    u.temperature_max = Int(t[pt_temperature_max], 0);
    u.has_temperature_sensor = Yes(t[pt_has_temperature_sensor]);
    u.log_debit_FACT_IN = Real(t[pt_log_debit_FACT_IN], 1);
    u.log_debit_FACT_OUT = Real(t[pt_log_debit_FACT_OUT], 1);
    {
        QStringView rest = t[pt_log_time_interval];
        u.log_time_interval_compress = Int(TakeToken(rest, u','), 2);
        u.log_time_interval_mnojitel = Int(TakeToken(rest, u','), 15);
    }
    u.HAS_CANBUS = Flag(t[pt_HAS_CANBUS]);
    u.kmmeter_delta = Int(t[pt_kmmeter_delta], 2);
    u.distance_calc_when_engine_on = Yes(t[pt_distance_calc_when_engine_on]);
    u.HAS_FUELSENSOR = Flag(t[pt_HAS_FUELSENSOR]);
    u.invisible_fields = t.Text(pt_invisible_fields);
    {
        // The token's order differs from the record's: fuel, engine, path,
        // srrazh, armortamper, level.
        QStringView rest = t[pt_fields];
        u.fuel_field = TakeSelector(rest, QStringLiteral("tank"));
        u.engine_field = TakeSelector(rest, QStringLiteral("calc"));
        u.path_field = TakeSelector(rest, QStringLiteral("gps"));
        u.srrazh_field = TakeSelector(rest, QStringLiteral("path"));
        u.armortamper_field = TakeSelector(rest, QStringLiteral("none"));
        u.level_field = TakeSelector(rest, QStringLiteral("fuel"));
    }
    u.analog2_data = t.Text(pt_analog2_data);
    ParseCalibrationTableOf(t[pt_analog2_data], u._temp_data, u._temp_data_reversed);
    u.analog2_full = Int(t[pt_analog2_full], 0);
    u.analog2_label = t.Text(pt_analog2_label);
    u.analog2_type = Int(t[pt_analog2_type], 0);
    u.canbus_ver = Int(t[pt_canbus_ver], 1);
    u.inPlaceSpeed = Int(t[pt_inPlaceSpeed], 5);
    u.cb_tank_percent_over = Real(t[pt_cb_tank_percent_over], 90);
    u.cb_tank_percent_out_fuel = Real(t[pt_cb_tank_percent_out_fuel], 10);
    u.cb_tank_label_over = t.Text(pt_cb_tank_label_over);

    // Display choices.
    TUserViewStyles& v = u.view;
    ParseMapFlags(FlagWord(t[pt_view_map_x]), v.map_x_model, v.map_x_speed, v.map_x_regnum,
                  v.map_x_driver, v.map_x_driver_ph, v.map_x_specnam);
    ParseMapFlags(FlagWord(t[pt_view_map_s]), v.map_s_model, v.map_s_speed, v.map_s_regnum,
                  v.map_s_driver, v.map_s_driver_ph, v.map_s_specnam);
    ParseListFlags(FlagWord(t[pt_view_list]), v.list_model, v.list_speed, v.list_regnum,
                   v.list_driver, v.list_driver_ph, v.list_specnam, v.list_lastactiv, v.list_sim);
    u.user_label = t.Text(pt_user_label);
    ParseMapFlags(FlagWord(t[pt_view_map_x_b]), v.map_x_model_b, v.map_x_speed_b, v.map_x_regnum_b,
                  v.map_x_driver_b, v.map_x_driver_ph_b, v.map_x_specnam_b);
    ParseMapFlags(FlagWord(t[pt_view_map_s_b]), v.map_s_model_b, v.map_s_speed_b, v.map_s_regnum_b,
                  v.map_s_driver_b, v.map_s_driver_ph_b, v.map_s_specnam_b);
    ParseListFlags(FlagWord(t[pt_view_list_b]), v.list_model_b, v.list_speed_b, v.list_regnum_b,
                   v.list_driver_b, v.list_driver_ph_b, v.list_specnam_b, v.list_lastactiv_b,
                   v.list_sim_b);

    // Thermometers, working hours, engine speed, colours.
    ParseThermometerListOf(u, t[pt_termoSensors]);
    u.HAS_DRIVERS = Flag0(t[pt_HAS_DRIVERS]);
    u.termosensor_min = Int(t[pt_termosensor_min], -20);
    u.termosensor_max = Int(t[pt_termosensor_max], 40);
    u.fuel_in_place_factor = Real(t[pt_fuel_in_place_factor], 6);
    ParseWorkingDays(t[pt_workingTime], u.workingTime);
    u.calc_inplace = t[pt_calc_inplace].isEmpty() ? QStringLiteral("speed") : AsciiLowerCaseOf(t[pt_calc_inplace]);
    u.inplace_obo_value = Int(t[pt_inplace_obo_value], 600);
    u.inplace_oboroti = Int(t[pt_inplace_oboroti], 4000);
    u.min_Oboroti_FUEL = Int(t[pt_min_Oboroti_FUEL], 0);
    u.max_Oboroti_FUEL = Int(t[pt_max_Oboroti_FUEL], 10000);
    u.fuel_tank_def_sum = Real(t[pt_fuel_tank_def_sum], 0);
    u.fuel_tank_mnojitel = Real(t[pt_fuel_tank_mnojitel], 1);
    u.has_fuel_temperature_correction = IsTrueText(t[pt_has_fuel_temperature_correction]);
    u.min_VaccFuel = Real(t[pt_min_VaccFuel], 0);
    u.max_VaccFuel = Real(t[pt_max_VaccFuel], 30);
    u.min_fuel100km = Real(t[pt_min_fuel100km], 0);
    ParseUserColorsOf(t[pt_colors], u.colors);
    u.min_value_analog2 = Int(t[pt_min_value_analog2], 0);
    u.protocol = t.Text(pt_protocol);
    {
        int step = Int(t[pt_oboroti_step], 25);
        if (step == 0)
            step = 25;
        u.oboroti_step = RoundToInt(100.0 / step);
    }
    u.main_type = Int(t[pt_main_type], 0);
    u.connected_tanks = YesChecked(t[pt_connected_tanks]);
    u.fuel3_1 = Int(t[pt_fuel3_1], 0);
    u.fuel3_2 = Int(t[pt_fuel3_2], 0);
    u.object_type = t.Text(pt_object_type);
    u.set_kmmeter = 0;
    u.set_kmmeter_diff = 0;
    u.set_kmmeter_date = 0;

    // CAN bus.
    u.can_distance_factor = Real(t[pt_can_distance_factor], 1);
    u.cb_fuel_graph_precalc = Int(t[pt_cb_fuel_graph_precalc], 0);
    u.cb_analog_data = t.Text(pt_cb_analog_data);
    ParseCalibrationTableOf(t[pt_cb_analog_data], u.cb_fuel_data, u.cb_fuel_data_reversed);
    u.cb_fuel_only_to_127 = YesChecked(t[pt_cb_fuel_only_to_127]);
    u.can_temperature_factor = Real(t[pt_can_temperature_factor], 0.5);
    u.can_temperature_add = Real(t[pt_can_temperature_add], -40);
    u.tank_1_tablo_field = t.Text(pt_tank_1_tablo_field);
    u.tank_2_tablo_field = t.Text(pt_tank_2_tablo_field);
    u.kmdoc_type = Int(t[pt_kmdoc_type], 0);
    u.ign_On_eng_On = YesChecked(t[pt_ign_On_eng_On]);
    ParseIconFlags(FlagWord(t[pt_view_list_icons]), v);
    ParseVoltageBands(t[pt_view_list_acc_intervals], v.view_list_acc_intervals);
    ParseVoltageBands(t[pt_view_list_bat_intervals], v.view_list_bat_intervals);
    u.inplace_ign_off = Int(t[pt_inplace_ign_off], -1);
    u.can_temperature_0_filter = YesChecked(t[pt_can_temperature_0_filter]);

    // Speed limits.
    u.max_speed = Real(t[pt_max_speed], 300);
    u.max_speed_per_sec = u.max_speed / 3600;
    u.max_speed_red = Real(t[pt_max_speed_red], 140);
    return u;
}
