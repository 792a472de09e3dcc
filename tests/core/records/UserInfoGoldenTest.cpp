// The profile parser's whole output for every profile line the tests, the
// fuzz seeds and corpus and the demo server's fleet hold, against stored
// values: a change of any field of any of them, down to a double's last bit
// or a text that turns from null to empty, fails here.
//
// tests/core/data/UserInfoLines.golden holds one line per profile line: the
// first 16 hex digits of the SHA-1 of the profile's dump (below) on two days,
// one inside and one outside the default fuel season, a TAB, and the line
// with "\\", TAB, CR, LF and every unit that is not printable written as
// escapes ("\t", "\r", "\n", "\uXXXX"). A token "\=N" stands for the next N
// tokens of the line above, unchanged; lines starting with "#" are comments.
// After a deliberate change of the parser, HALVETORN_TEST_REWRITE_GOLDEN=1
// rewrites the hashes in place; the diff then shows which lines changed.
// A hash keeps the file small but cannot tell what a field was: a failure
// shows the first lines that changed, each with the fields of its dump that
// differ from the dump of the line above it that still parses as stored
// (lines are stored next to the variants they were made from).
#include "core/records/UserInfo.h"

#include "platform/Clock.h"
#include "tests/support/lib/TreePaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

const QString kGoldenFile =
    SourcePath(u"tests/core/data/UserInfoLines.golden");
constexpr qsizetype kHashDigits = 16;

// Units written as they are in the golden file and the dump; the rest as escapes.
bool Printable(char16_t u)
{
    return u >= 0x20 && u != u'\\' && u != 0x7F && !(u >= 0x80 && u < 0xA0)
           && !(u >= 0xD800 && u < 0xE000) && u != 0xFFFE && u != 0xFFFF;
}

QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (Printable(u))
            out += c;
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// The inverse of Escaped for one token (no "\t" in it); false for an escape
// it does not write.
bool Unescaped(QStringView text, QString& out)
{
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i].unicode()) {
        case u'\\': out += u'\\'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'n': out += u'\n'; break;
        case u'u': {
            bool ok = false;
            const uint u = text.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || i + 4 >= text.size())
                return false;
            out += QChar(char16_t(u));
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// The TAB-separated tokens of an escaped golden line, "\=N" runs taken from
// the tokens of the line before; false for a line that cannot be read.
bool DecodeLine(QStringView text, const QStringList& previous, QStringList& tokens)
{
    QList<QStringView> escaped;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size())
            continue;
        if (text[i + 1] == u't') {
            escaped << text.sliced(start, i - start);
            start = i + 2;
        }
        ++i;  // the escaped unit is never a separator
    }
    escaped << text.sliced(start);
    tokens.clear();
    for (QStringView token : escaped) {
        if (token.startsWith(u"\\=")) {
            bool ok = false;
            const qsizetype run = token.sliced(2).toInt(&ok);
            if (!ok || run <= 0 || tokens.size() + run > previous.size())
                return false;
            tokens << previous.mid(tokens.size(), run);
            continue;
        }
        QString raw;
        if (!Unescaped(token, raw))
            return false;
        tokens << raw;
    }
    return true;
}

// One field per line, "name=value": doubles by their bits, texts quoted with
// escapes or "~" for a null text, tables item by item.
class Dump {
public:
    void Add(const char* name, const QString& value)
    {
        Begin(name);
        if (value.isNull()) {
            text_ += u'~';
        } else {
            text_ += u'"';
            if (std::all_of(value.cbegin(), value.cend(), [](QChar c) { return Printable(c.unicode()); }))
                text_ += value;
            else
                text_ += Escaped(value);
            text_ += u'"';
        }
        text_ += u'\n';
    }
    void Add(const char* name, double value)
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Begin(name);
        text_ += QLatin1String("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
            text_ += QLatin1Char(kDigits[(bits >> shift) & 0xF]);
        text_ += u'\n';
    }
    void Add(const char* name, std::int64_t value) { Line(name, QString::number(value)); }
    void Add(const char* name, int value) { Add(name, std::int64_t{value}); }
    void Add(const char* name, std::uint32_t value) { Add(name, std::int64_t{value}); }
    void Add(const char* name, std::uint8_t value) { Add(name, std::int64_t{value}); }
    void Add(const char* name, bool value) { Line(name, value ? QStringLiteral("1") : QStringLiteral("0")); }
    template <typename T, size_t N>
    void Add(const char* name, const std::array<T, N>& values)
    {
        for (size_t k = 0; k < N; ++k)
            Add((QByteArray(name) + '[' + QByteArray::number(qulonglong(k)) + ']').constData(), values[k]);
    }
    void Add(const char* name, const TAnalogDiscretDataArr& table)
    {
        Add((QByteArray(name) + ".size").constData(), std::int64_t(table.size()));
        for (size_t k = 0; k < table.size(); ++k) {
            const QByteArray item = QByteArray(name) + '[' + QByteArray::number(qulonglong(k)) + "].";
            Add((item + "fact").constData(), table[k].fact);
            Add((item + "analog").constData(), table[k].analog);
            Add((item + "value").constData(), table[k].value);
        }
    }
    const QString& Text() const { return text_; }

private:
    void Begin(const char* name)
    {
        text_ += QLatin1String(name);
        text_ += u'=';
    }
    void Line(const char* name, const QString& value)
    {
        Begin(name);
        text_ += value;
        text_ += u'\n';
    }
    QString text_;
};

// The field list below must grow with the record.
static_assert(sizeof(TUserInfo) == 2792, "a new field of TUserInfo needs its line in ProfileDump");

QString ProfileDump(const TUserInfo& u)
{
    Dump d;
#define F(field) d.Add(#field, u.field)
    // A field of entry k of an array of records, named with its index.
#define FK(array, field) \
    d.Add((QByteArray(#array "[") + QByteArray::number(qulonglong(k)) + "]." #field).constData(), u.array[k].field)
    F(server); F(main_type); F(object_type); F(id); F(uid); F(gsm); F(model); F(reg_number);
    F(srch_reg_number); F(color); F(def_driver); F(driver); F(driver_phone); F(dphone);
    F(ANALOG_LABEL); F(analog_data); F(analog2_data); F(cb_analog_data); F(orgBER);
    F(ignition_from); F(company); F(THEMPERATURE_FACTOR); F(THEMPERATURE_ZERO); F(ACC_FACTOR);
    F(ACC_MIN); F(NEXT_ACC_FACTOR); F(ENGINE_MIN); F(ENGINE_HIS); F(ANALOG_EMPTY);
    F(ANALOG_MIDDLE); F(ANALOG_FULL); F(cb_tank_max); F(ANALOG_MAX); F(ign_calc); F(HAS_MK2);
    F(HAS_ALARM); F(HAS_OBOROTI); F(HAS_GPS); F(HAS_DEBITOMER); F(HAS_CANBUS); F(HAS_DRIVERS);
    F(_speed_dimension); F(_speed_factor); F(_fuel_cons_gradsko); F(_fuel_cons_izwangrada);
    F(_fuel_cons_dwigatel); F(_fuel_calc_min_in); F(_fuel_cons_bure); F(_fuel_type);
    F(_fuel_data); F(_fuel_data_reversed); F(_temp_data_reversed); F(_temp_data);
    F(cb_fuel_data); F(cb_fuel_data_reversed); F(_calc_InFuel_by_time); F(_fuel_calc_filter);
    F(alarm_min); F(min_speedFuel); F(min_min_speedFuel); F(av_sumFACTOR); F(av_sumBeginFACTOR);
    F(fast_sumFACTOR); F(_fuel_inplace_factor); F(_fuel_movement_factor); F(diff_COUNTER_PLUS);
    F(diff_COUNTER_MINUS); F(fast_counters_worktime); F(min_Oboroti_FUEL); F(max_Oboroti_FUEL);
    F(category); F(has_fuel_temperature_correction); F(HAS_BURE); F(add_default_if_no_movement);
    F(_fuel_av_sumMoreThanKilometers); F(_path_km_constant); F(_path_wrong_km_constant);
    F(THEMPERATURE_STYLE); F(fuel_sensor_in); F(fuel_sensor_out); F(fuel_sensor_out_count);
    F(fuel_sensor_in_count); F(debitomer_who_inout); F(temperature_min); F(temperature_max);
    F(has_temperature_sensor); F(ignitoion_off_engine_off); F(distance_calc_when_engine_on);
    F(HAS_FUELSENSOR); F(log_debit_FACT_IN); F(log_debit_FACT_OUT); F(log_time_interval_compress);
    F(log_time_interval_mnojitel); F(kmmeter_delta); F(invisible_fields); F(fuel_field);
    F(level_field); F(engine_field); F(path_field); F(srrazh_field); F(armortamper_field);
    F(analog2_label); F(analog2_full); F(analog2_type); F(canbus_ver); F(inPlaceSpeed);
    F(cb_tank_percent_over); F(cb_tank_percent_out_fuel); F(cb_tank_label_over); F(user_label);
    F(view.map_x_model); F(view.map_x_speed); F(view.map_x_regnum); F(view.map_x_driver);
    F(view.map_x_driver_ph); F(view.map_x_specnam); F(view.map_x_model_b); F(view.map_x_speed_b);
    F(view.map_x_regnum_b); F(view.map_x_driver_b); F(view.map_x_driver_ph_b);
    F(view.map_x_specnam_b); F(view.map_s_model); F(view.map_s_speed); F(view.map_s_regnum);
    F(view.map_s_driver); F(view.map_s_driver_ph); F(view.map_s_specnam); F(view.map_s_model_b);
    F(view.map_s_speed_b); F(view.map_s_regnum_b); F(view.map_s_driver_b);
    F(view.map_s_driver_ph_b); F(view.map_s_specnam_b); F(view.list_model); F(view.list_speed);
    F(view.list_regnum); F(view.list_driver); F(view.list_driver_ph); F(view.list_specnam);
    F(view.list_lastactiv); F(view.list_sim); F(view.list_model_b); F(view.list_speed_b);
    F(view.list_regnum_b); F(view.list_driver_b); F(view.list_driver_ph_b);
    F(view.list_specnam_b); F(view.list_lastactiv_b); F(view.list_sim_b); F(view.list_ico_ign);
    F(view.list_ico_eng); F(view.list_ico_gps); F(view.list_ico_acc); F(view.list_ico_bat);
    F(view.list_ico_dig1); F(view.list_ico_dig2); F(view.list_ico_dig3);
    F(view.view_list_acc_intervals); F(view.view_list_bat_intervals); F(termoSensorsCount);
    for (size_t k = 0; k < u.termoSensor.size(); ++k) {
        FK(termoSensor, ids);
        FK(termoSensor, caption);
    }
    F(termosensor_min); F(termosensor_max); F(fuel_in_place_factor); F(fuel_tank_mnojitel);
    F(fuel_tank_def_sum);
    for (size_t k = 0; k < u.workingTime.size(); ++k) {
        FK(workingTime, work_day);
        FK(workingTime, start_time);
        FK(workingTime, end_time);
    }
    F(calc_inplace); F(inplace_obo_value); F(oboroti_step); F(inplace_oboroti); F(min_VaccFuel);
    F(max_VaccFuel); F(min_fuel100km); F(colors); F(min_value_analog2); F(alarm_min_in_percents);
    F(protocol); F(max_speed_tablo); F(speed_count_thicks_tablo); F(connected_tanks);
    F(set_kmmeter); F(set_kmmeter_diff); F(set_kmmeter_date); F(can_distance_factor);
    F(cb_fuel_graph_precalc);
    for (size_t k = 0; k < u.digIN.size(); ++k) {
        FK(digIN, caption); FK(digIN, on_caption); FK(digIN, off_caption);
        FK(digIN, on_color); FK(digIN, off_color); FK(digIN, inversed);
        FK(digIN, on_distance_calc); FK(digIN, tablo); FK(digIN, graph);
        FK(digIN, on_only_when_dig1); FK(digIN, on_only_when_dig2);
        FK(digIN, on_only_when_dig3); FK(digIN, value);
    }
    F(fuel3_1); F(fuel3_2); F(cb_fuel_only_to_127); F(can_temperature_factor);
    F(can_temperature_add); F(tank_1_tablo_field); F(tank_2_tablo_field); F(kmdoc_type);
    F(ign_On_eng_On); F(inplace_ign_off); F(can_temperature_0_filter); F(max_speed_per_sec);
    F(max_speed); F(max_speed_red);
#undef FK
#undef F
    return d.Text();
}

// The two days every line is parsed on: inside and outside the fuel season
// that lines without season tokens get (March 1 to December 1).
const TDateTime kGoldenDays[] = {EncodeDateTime(2024, 6, 1, 12, 0, 0), EncodeDateTime(2024, 12, 20, 8, 0, 0)};

QString GoldenHash(const QString& line)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (TDateTime day : kGoldenDays) {
        ScopedTestClock clock(day);
        hash.addData(ProfileDump(ParseUserInfoLine(line)).toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex().left(kHashDigits));
}

// The lines of dump `now` that `before` lacks, at most `limit` of them.
QString DumpDifference(const QString& before, const QString& now, int limit)
{
    const QStringList old = before.split(u'\n');
    QStringList shown;
    for (const QString& line : now.split(u'\n', Qt::SkipEmptyParts)) {
        if (old.contains(line))
            continue;
        if (shown.size() == limit) {
            shown << QStringLiteral("...");
            break;
        }
        shown << QStringLiteral("  ") + line;
    }
    return shown.join(u'\n');
}

struct GoldenLine {
    QString hash;
    QString escaped;
    QString line;
};

// The file's lines; a comment line keeps its text in `escaped` and no hash.
std::vector<GoldenLine> ReadGolden(QString& error)
{
    QFile file(kGoldenFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + kGoldenFile;
        return {};
    }
    std::vector<GoldenLine> lines;
    QStringList previous;
    QStringList tokens;
    const QString text = QString::fromUtf8(file.readAll());
    for (QStringView row : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        GoldenLine g;
        if (row.startsWith(u'#')) {
            g.escaped = row.toString();
            lines.push_back(g);
            continue;
        }
        const qsizetype tab = row.indexOf(u'\t');
        g.hash = row.left(tab).toString();
        g.escaped = row.mid(tab + 1).toString();
        if (tab != kHashDigits || !DecodeLine(g.escaped, previous, tokens)) {
            error = QStringLiteral("unreadable golden line: ") + row.toString();
            return {};
        }
        g.line = tokens.join(u'\t');
        previous = tokens;
        lines.push_back(g);
    }
    return lines;
}

TEST(VehicleProfileGolden, EveryStoredLineParsesToItsStoredProfile)
{
    QString error;
    std::vector<GoldenLine> lines = ReadGolden(error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GT(lines.size(), 0u);

    if (qEnvironmentVariableIsSet("HALVETORN_TEST_REWRITE_GOLDEN")) {
        QSaveFile out(kGoldenFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const GoldenLine& g : lines) {
            if (g.hash.isEmpty())
                out.write(g.escaped.toUtf8() + '\n');
            else
                out.write((GoldenHash(g.line) + u'\t' + g.escaped).toUtf8() + '\n');
        }
        ASSERT_TRUE(out.commit());
        GTEST_SKIP() << "rewrote " << kGoldenFile.toStdString();
    }

    // A failure shows at most this many lines, each with at most this many fields.
    constexpr int kShownLines = 5;
    constexpr int kShownFields = 20;
    int checked = 0;
    int failed = 0;
    QString lastGood = ProfileDump(TUserInfo());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const GoldenLine& g = lines[n];
        if (g.hash.isEmpty())
            continue;
        ++checked;
        if (GoldenHash(g.line) == g.hash) {
            ScopedTestClock clock(kGoldenDays[0]);
            lastGood = ProfileDump(ParseUserInfoLine(g.line));
            continue;
        }
        if (++failed > kShownLines)
            continue;
        ScopedTestClock clock(kGoldenDays[0]);
        ADD_FAILURE() << "line " << n + 1 << " of the golden file, "
                      << g.escaped.left(200).toStdString()
                      << "\nparses to a profile whose fields differ from the last line parsing as "
                         "stored in:\n"
                      << DumpDifference(lastGood, ProfileDump(ParseUserInfoLine(g.line)),
                                        kShownFields)
                             .toStdString();
    }
    EXPECT_LE(failed, kShownLines)
        << failed << " lines parse differently; the first ones are shown above";
    EXPECT_GT(checked, 0);
}

TEST(VehicleProfileGolden, TheDumpTellsNullFromEmptyAndDoublesByTheirBits)
{
    TUserInfo a;
    TUserInfo b;
    b.uid = QStringLiteral("");
    EXPECT_NE(ProfileDump(a), ProfileDump(b));
    b = a;
    b.max_speed = -0.0;
    EXPECT_NE(ProfileDump(a), ProfileDump(b));
    const QString odd = QStringLiteral("a\\b\tc\r\n") + QChar(0x7F) + QChar(0xD800) + QStringLiteral("Я\\t");
    QStringList tokens;
    ASSERT_TRUE(DecodeLine(Escaped(odd), {}, tokens));
    EXPECT_EQ(tokens.join(u'\t'), odd);
    EXPECT_FALSE(Escaped(odd).contains(u'\t'));
    const QStringList previous = {QStringLiteral("1"), QString(), QStringLiteral("3"), QStringLiteral("4")};
    ASSERT_TRUE(DecodeLine(u"\\=2\\tx\\t\\=1", previous, tokens));
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("1"), QString(), QStringLiteral("x"), QStringLiteral("4")}));
    EXPECT_FALSE(DecodeLine(u"\\=5", previous, tokens));
}

}  // namespace
