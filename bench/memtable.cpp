// Loading an objects reply into the in-memory table: 10,000 rows of the 43
// columns the objects list is requested with.
#include "app/data/uReplyTables.h"
#include "platform/MemTable.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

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

QString ObjectsReply()
{
    QStringList rows;
    rows.reserve(kRows);
    for (int id = 1; id <= kRows; ++id)
        rows << ObjectRow(id);
    return rows.join(QStringLiteral("\r\n"));
}

void BM_LoadObjectsReply(benchmark::State& state)
{
    const QString reply = ObjectsReply();
    MemTable table(QStringLiteral("dbUsers"), ObjectFields());
    for (auto _ : state) {
        LoadTableFromText(table, reply, QString(), QString(), nullptr, true, true);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);  // rows per second
    state.counters["bytes_per_row"] = static_cast<double>(reply.size() * 2) / kRows;
}
BENCHMARK(BM_LoadObjectsReply)->Unit(benchmark::kMillisecond);

// The object of a list row found by id, as the trip report and the objects
// cache do it.
void BM_LocateObjectById(benchmark::State& state)
{
    MemTable table(QStringLiteral("dbUsers"), ObjectFields());
    LoadTableFromText(table, ObjectsReply(), QString(), QString(), nullptr, true, true);
    int id = 0;
    for (auto _ : state) {
        id = id % kRows + 1;
        benchmark::DoNotOptimize(table.Locate(QStringLiteral("id"), TFieldValue(id)));
    }
}
BENCHMARK(BM_LocateObjectById);

}  // namespace

BENCHMARK_MAIN();
