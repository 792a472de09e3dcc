// Loading an objects reply into the in-memory table: 10,000 rows of the 43
// columns the objects list is requested with, beside the floor any reader of
// the same text pays (lines and values cut as views, numbers read with
// std::from_chars, nothing stored), so the ratio of the two is read off one
// run. The table's memory per row is what the heap holds for it once loaded.
// Beside them, the lookup of fields by name, and what a table of the most
// columns a sheet has holds for each blank field.
#include "app/data/uReplyTables.h"
#include "app/login/LoginSession.h"
#include "app/net/ZelkNetLib.h"
#include "app/shell/MainUsersList.h"
#include "bench/ProcessCpu.h"
#include "bench/SmokeRun.h"
#include "platform/MemTable.h"

#include <QHash>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

namespace {

// Rows of the reply; a few hundred in the smoke run.
const int kRows = BenchSize(10000, 500);

QList<TFieldDef> ObjectFields()
{
    using T = TFieldType;
    QList<TFieldDef> f = {
        {"id", T::Integer}, {"uid", T::String, 10}, {"gsm", T::String, 20}, {"category", T::Integer},
        {"model", T::String, 70}, {"reg_number", T::String, 20},
    };
    for (const char* name : {"has_gps", "has_voice", "has_data", "has_sms", "has_display", "has_memory", "has_gprs"})
        f.append({name, T::String, 10});
    f.append({
        {"c_dt", T::DateTime}, {"c_status", T::Integer}, {"c_img", T::Integer}, {"c_driver", T::String, 40},
        {"c_lat", T::Float}, {"c_lon", T::Float}, {"c_direction", T::Float}, {"c_speed", T::Float},
        {"c_onoff_dt", T::DateTime}, {"spec_new", T::Memo}, {"c_last_gprs", T::Memo}, {"active_services", T::Memo},
        {"local_visible_in_list", T::Boolean}, {"cb_fuel", T::Float}, {"cb_total_fuel", T::Float},
        {"cb_temperature_1", T::Float}, {"cb_temperature_2", T::Float}, {"cb_kmmeter", T::Float},
        {"cb_total_engtime", T::Float}, {"ce_drv_remote", T::String, 10}, {"ce_drv_name", T::String, 100},
        {"ce_drv_phone", T::String, 50},
    });
    for (const char* name : {"ce_termosensor_1", "ce_termosensor_2", "ce_termosensor_3", "ce_termosensor_4"})
        f.append({name, T::Float});
    f.append({{"main_type", T::Integer}, {"ce_daily_work_sec", T::Integer}, {"ce_laststart_work_sec", T::Integer},
              {"cb_nav", T::Integer}});
    return f;
}

// One realistic row: a long profile line with its own "\t" separators, a
// last device record, Cyrillic names and an escaped TAB.
QString ObjectRow(int id)
{
    QStringList profile;
    for (int token = 0; token < 145; ++token)
        profile << (token % 7 == 0 ? QStringLiteral("0.06") : QString());
    const QString n = QString::number(id);
    const QStringList values = {
        n, QStringLiteral("8A%1").arg(id, 6, 10, QLatin1Char('0')), QStringLiteral("+35988800%1").arg(id % 1000),
        QStringLiteral("3"), QStringLiteral("Хладилен камион %1").arg(id), QStringLiteral("СА %1 ВК").arg(id % 10000),
        QStringLiteral("YES"), QStringLiteral("NO"), QString(), QStringLiteral("YES"), QString(), QString(),
        QStringLiteral("YES"), QStringLiteral("2015-05-27 14:03:09"), QStringLiteral("1"), QStringLiteral("12"),
        QStringLiteral("Иван Петров"), QStringLiteral("42.652000"), QStringLiteral("23.326000"),
        QStringLiteral("180"), QStringLiteral("80.5"), QStringLiteral("2015-05-27 08:00:00"),
        profile.join(QStringLiteral("\\t")),
        QStringLiteral("$GPRMC*80;01;00;150527;140309;140309;4239.120;02319.560;80;180;00;C8;D2;00;7F;00;00;00"),
        QStringLiteral("1|Температура|3|1::2|Гориво#0x9ниво|4|0"), QString(), QStringLiteral("55.5"),
        QStringLiteral("12345.6"), QStringLiteral("4"), QStringLiteral("-18"), QStringLiteral("456789.1"),
        QStringLiteral("3456.5"), QStringLiteral("1A2B3C"), QStringLiteral("Петър Иванов"),
        QStringLiteral("+359888123456"), QStringLiteral("4.5"), QStringLiteral("-18.0"), QString(), QString(),
        QStringLiteral("1"), QStringLiteral("3600"), QStringLiteral("1200"), QStringLiteral("0"),
    };
    return values.join(QLatin1Char('\t'));
}

const QString& ObjectsReply()
{
    static const QString reply = [] {
        QStringList rows;
        rows.reserve(kRows);
        for (int id = 1; id <= kRows; ++id)
            rows << ObjectRow(id);
        return rows.join(QStringLiteral("\r\n"));
    }();
    return reply;
}

// The login sets the language the reply tables store their texts in; the
// client speaks Bulgarian, so texts are stored as received.
void SetClientLanguage()
{
    RequestContext.LoginRecord.lang = LoginLanguage(-1);
}

// Bytes the heap holds in use, in its own chunks and in mapped blocks. Under
// the sanitizers the heap is theirs and this says nothing.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void ReportRows(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kRows);  // rows per second
    state.counters["reply_bytes_per_row"] = static_cast<double>(ObjectsReply().size() * 2) / kRows;
}

void BM_LoadObjectsReply(benchmark::State& state)
{
    SetClientLanguage();
    const QString& reply = ObjectsReply();
    double tableBytes = 0;
    {
        MemTable table(QStringLiteral("dbUsers"), ObjectFields());
        const double before = HeapInUse();
        LoadTableFromText(table, reply, QString(), QString(), nullptr, true, true);
        tableBytes = HeapInUse() - before;
    }
    MemTable table(QStringLiteral("dbUsers"), ObjectFields());
    for (auto _ : ProcessCpu(state)) {
        LoadTableFromText(table, reply, QString(), QString(), nullptr, true, true);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    if (table.RecordCount() != kRows)
        state.SkipWithError("the reply did not load");
    ReportRows(state);
    state.counters["table_bytes_per_row"] = tableBytes / kRows;
}
BENCHMARK(BM_LoadObjectsReply)->Unit(benchmark::kMillisecond);

// How the floor reads a value of each field type.
enum class TFloorKind { Text, Integer, Real, DateTime };

// A number's digits as from_chars wants them: ASCII bytes. False for what
// cannot be one.
bool Narrow(const char16_t* first, const char16_t* last, char (&out)[64], size_t& size)
{
    size = static_cast<size_t>(last - first);
    if (size > sizeof out)
        return false;
    for (size_t i = 0; i < size; ++i) {
        if (first[i] > 0x7F)
            return false;
        out[i] = static_cast<char>(first[i]);
    }
    return true;
}

// The floor: the reply cut into lines at CR and LF and into values at TAB,
// each value a view; integers, reals and the six numbers of a date-time read
// with std::from_chars; texts left where they are.
void BM_ViewFloor(benchmark::State& state)
{
    std::vector<TFloorKind> kinds;
    for (const TFieldDef& f : ObjectFields()) {
        switch (f.type) {
        case TFieldType::Integer:
        case TFieldType::LargeInt:
        case TFieldType::Boolean:
            kinds.push_back(TFloorKind::Integer);
            break;
        case TFieldType::Float:
            kinds.push_back(TFloorKind::Real);
            break;
        case TFieldType::DateTime:
            kinds.push_back(TFloorKind::DateTime);
            break;
        default:
            kinds.push_back(TFloorKind::Text);
            break;
        }
    }
    const QString& reply = ObjectsReply();
    const auto* const begin = reinterpret_cast<const char16_t*>(reply.utf16());
    const auto* const end = begin + reply.size();
    for (auto _ : ProcessCpu(state)) {
        double sum = 0;
        qsizetype rows = 0;
        const char16_t* p = begin;
        while (p < end) {
            size_t column = 0;
            const char16_t* value = p;
            for (;; ++p) {
                if (p != end && *p != u'\t' && *p != u'\r' && *p != u'\n')
                    continue;
                char digits[64];
                size_t size = 0;
                const TFloorKind kind = column < kinds.size() ? kinds[column] : TFloorKind::Text;
                if (kind != TFloorKind::Text && Narrow(value, p, digits, size)) {
                    if (kind == TFloorKind::Real) {
                        double d = 0;
                        std::from_chars(digits, digits + size, d);
                        sum += d;
                    } else {
                        // A date-time's numbers follow one another, each cut at its separator.
                        const char* q = digits;
                        const char* const last = digits + size;
                        while (q < last) {
                            long long i = 0;
                            q = std::from_chars(q, last, i).ptr + 1;
                            sum += static_cast<double>(i);
                        }
                    }
                }
                ++column;
                if (p == end || *p != u'\t')
                    break;
                value = p + 1;
            }
            rows += column > 1 ? 1 : 0;
            while (p < end && (*p == u'\r' || *p == u'\n'))
                ++p;
        }
        benchmark::DoNotOptimize(sum);
        if (rows != kRows)
            state.SkipWithError("the floor did not see every row");
    }
    ReportRows(state);
}
BENCHMARK(BM_ViewFloor)->Unit(benchmark::kMillisecond);

// The floor plus what any table of texts pays on top: each non-empty text
// value made into a text of its own and kept, the previous load's released.
void BM_ViewFloorWithTexts(benchmark::State& state)
{
    std::vector<bool> isText;
    for (const TFieldDef& f : ObjectFields())
        isText.push_back(f.type == TFieldType::String || f.type == TFieldType::Memo);
    const QString& reply = ObjectsReply();
    const auto* const begin = reinterpret_cast<const char16_t*>(reply.utf16());
    const auto* const end = begin + reply.size();
    std::vector<QString> texts;
    for (auto _ : ProcessCpu(state)) {
        texts.clear();
        double sum = 0;
        const char16_t* p = begin;
        while (p < end) {
            size_t column = 0;
            const char16_t* value = p;
            for (;; ++p) {
                if (p != end && *p != u'\t' && *p != u'\r' && *p != u'\n')
                    continue;
                if (column < isText.size() && isText[column]) {
                    if (p != value)
                        texts.emplace_back(reinterpret_cast<const QChar*>(value), p - value);
                } else {
                    char digits[64];
                    size_t size = 0;
                    double d = 0;
                    if (Narrow(value, p, digits, size))
                        std::from_chars(digits, digits + size, d);
                    sum += d;
                }
                ++column;
                if (p == end || *p != u'\t')
                    break;
                value = p + 1;
            }
            while (p < end && (*p == u'\r' || *p == u'\n'))
                ++p;
        }
        benchmark::DoNotOptimize(sum);
    }
    ReportRows(state);
}
BENCHMARK(BM_ViewFloorWithTexts)->Unit(benchmark::kMillisecond);

// The main window's object list filled from the loaded objects table without
// a search text, each row with its title, and what its rows hold on the heap.
void BM_FillObjectList(benchmark::State& state)
{
    SetClientLanguage();
    MemTable users(QStringLiteral("dbUsers"), ObjectFields());
    LoadTableFromText(users, ObjectsReply(), QString(), QString(), nullptr, true, true);
    TAdminOptions admin;
    admin.adminTYPE = 1;  // titles from the list row alone, without the objects cache
    const auto noProfile = [](int) { return TUserInfo(); };
    MemTable found(QStringLiteral("FoundUsersMem"), FoundUsersFields());
    const auto fill = [&] {
        found.DisableControls();
        FillUsersList(users, found, QString(), admin, noProfile);
        found.EnableControls();
    };
    found.LinkFields(&users, FoundUsersLinkedFields());
    const double before = HeapInUse();
    fill();
    const double listBytes = HeapInUse() - before;
    for (auto _ : ProcessCpu(state)) {
        fill();
        benchmark::DoNotOptimize(found.RecordCount());
    }
    if (found.RecordCount() != kRows)
        state.SkipWithError("the list is not full");
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["list_bytes_per_row"] = listBytes / kRows;
}
BENCHMARK(BM_FillObjectList)->Unit(benchmark::kMillisecond);

// The objects a search text lets through, the list filled with them.
void BM_SearchObjectList(benchmark::State& state)
{
    SetClientLanguage();
    MemTable users(QStringLiteral("dbUsers"), ObjectFields());
    LoadTableFromText(users, ObjectsReply(), QString(), QString(), nullptr, true, true);
    TAdminOptions admin;
    admin.adminTYPE = 1;
    MemTable found(QStringLiteral("FoundUsersMem"), FoundUsersFields());
    const QString filter = UsersFilterText(QStringLiteral("камион 12"));  // a model's Cyrillic word and a number
    for (auto _ : ProcessCpu(state)) {
        found.DisableControls();
        FillUsersList(users, found, filter, admin, [](int) { return TUserInfo(); });
        found.EnableControls();
        benchmark::DoNotOptimize(found.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);  // objects searched per second
}
BENCHMARK(BM_SearchObjectList)->Unit(benchmark::kMillisecond);

// The object of a list row found by id, as the trip report and the objects
// cache do it.
void BM_LocateObjectById(benchmark::State& state)
{
    SetClientLanguage();
    MemTable table(QStringLiteral("dbUsers"), ObjectFields());
    LoadTableFromText(table, ObjectsReply(), QString(), QString(), nullptr, true, true);
    int id = 0;
    for (auto _ : ProcessCpu(state)) {
        id = id % kRows + 1;
        benchmark::DoNotOptimize(table.Locate(QStringLiteral("id"), TFieldValue(id)));
    }
}
BENCHMARK(BM_LocateObjectById);

// Every field of the objects table looked up by its name as the code spells
// it (lower case), as the data module's readers do for each reply.
void BM_FieldByName(benchmark::State& state)
{
    MemTable table(QStringLiteral("dbUsers"), ObjectFields());
    const QStringList names = table.FieldNames();
    for (auto _ : ProcessCpu(state))
        for (const QString& name : names)
            benchmark::DoNotOptimize(&table.FieldByName(name));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FieldByName);

// Its floor: the same names found as they are, letter case not ignored, in
// a hash of Qt's.
void BM_FieldByNameFloor(benchmark::State& state)
{
    QHash<QString, int> index;
    const QStringList names = MemTable(QString(), ObjectFields()).FieldNames();
    for (int i = 0; i < names.size(); ++i)
        index.insert(names[i], i);
    for (auto _ : ProcessCpu(state))
        for (const QString& name : names)
            benchmark::DoNotOptimize(index.value(name));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FieldByNameFloor);

// A table of the most columns a sheet has, each a text field named after its
// number, holding 122 blank records (a sheet whose rows reach the last
// column, at the cells limit): what the table holds for each field.
void BM_WideTableOfBlanks(benchmark::State& state)
{
    constexpr int kColumns = 16'384;
    constexpr int kRecords = 122;
    QList<TFieldDef> defs;
    for (int c = 1; c <= kColumns; ++c) {
        const QString name = QString::number(c);
        defs.append(TFieldDef(name, TFieldType::String, 40, name));
    }
    double tableBytes = 0;
    for (auto _ : ProcessCpu(state)) {
        const double before = HeapInUse();
        MemTable table(QStringLiteral("wide"), defs);
        table.DisableControls();
        table.ReserveRecords(kRecords);
        for (int r = 0; r < kRecords; ++r) {
            table.Append();
            for (int c = 0; c < kColumns; ++c)
                table.SetFieldValue(c, TFieldValue(QString()));
            table.Post();
        }
        table.EnableControls();
        tableBytes = HeapInUse() - before;
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.counters["table_bytes_per_field"] = tableBytes / kColumns;
    // The floor: a table keeps each field's definition.
    state.counters["floor_bytes_per_field"] = static_cast<double>(sizeof(TFieldDef));
}
BENCHMARK(BM_WideTableOfBlanks)->Unit(benchmark::kMillisecond);

// The console's lines, then how many times the floor's time the load takes.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto load = seconds_.find("BM_LoadObjectsReply");
        for (const char* name : {"BM_ViewFloor", "BM_ViewFloorWithTexts"}) {
            const auto floor = seconds_.find(name);
            if (load != seconds_.end() && floor != seconds_.end() && floor->second > 0)
                std::printf("load / %s: %.2f\n", name + 3, load->second / floor->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
