// The data part of the start-up road: an objects reply of 2,000 objects read
// into the objects table through the data module's load and the objects cache
// rebuilt from it, each stage on its own, beside the bare split of the same
// reply into lines and values, the floor any reader pays.
#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "core/DeviceRecordBuilder.h"
#include "platform/Numbers.h"

#include <QHash>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kObjects = 2000;

// A refrigerated truck in the order of the objects field list, with its own
// profile line and last record as the server writes them.
QString ObjectRow(int id)
{
    const QString n = IntToStr(id);
    const QString uid = QStringLiteral("35848008") + IntToStr(1000000 + id);
    const QString profile = ProfileLineBuilder::ReeferTruck()
                                .Token(pt_id, n)
                                .Token(pt_uid, uid)
                                .Token(pt_model, QStringLiteral("Хладилен камион ") + n)
                                .Token(pt_reg_number, QStringLiteral("СА ") + IntToStr(1000 + id % 9000) + QStringLiteral(" ВХ"))
                                .EscapedText();
    const QString record = FullRecordBuilder()
                               .Position(42.6 + (id % 100) * 0.001, 23.3 + (id % 77) * 0.001)
                               .Speed(id % 90)
                               .Text()
                               .replace(u'\t', u';');
    const QStringList values = {
        n, uid, QStringLiteral("359888") + n, QStringLiteral("3"), QStringLiteral("Хладилен камион ") + n,
        QStringLiteral("СА ") + IntToStr(1000 + id % 9000) + QStringLiteral(" ВХ"), QStringLiteral("YES"),
        QString(), QString(), QStringLiteral("YES"), QString(), QString(), QStringLiteral("YES"),
        QStringLiteral("2015-07-02 10:20:30"), QStringLiteral("1"), QStringLiteral("12"),
        QStringLiteral("Иван Петров"), QStringLiteral("42.652"), QStringLiteral("23.326"), QStringLiteral("180"),
        QStringLiteral("64"), QStringLiteral("2015-07-02 08:00:00"), profile, record,
        QStringLiteral("1|Температура|3|1"), QString(), QStringLiteral("55.5"), QStringLiteral("12345.6"),
        QStringLiteral("4.5"), QStringLiteral("-18.5"), QStringLiteral("456789.1"), QStringLiteral("3456.5"),
        QStringLiteral("1A2B3C"), QStringLiteral("Петър Иванов"), QStringLiteral("+359888123456"),
        QStringLiteral("4.5"), QStringLiteral("-18.0"), QString(), QString(), QStringLiteral("0"),
        QStringLiteral("3600"), QStringLiteral("1200"), QStringLiteral("0"),
    };
    return values.join(u'\t');
}

const QString& ObjectsReply()
{
    static const QString reply = [] {
        QStringList rows;
        rows.reserve(kObjects);
        for (int id = 1; id <= kObjects; ++id)
            rows << ObjectRow(id);
        return rows.join(QStringLiteral("\n")) + u'\n';
    }();
    return reply;
}

// The objects load keeps its offline copy here instead of in a folder, so the
// load is measured without the cipher and the disk.
TOfflineCopies MemoryOfflineCopies()
{
    auto copies = std::make_shared<QHash<QString, QString>>();
    return {[copies](const QString& fn, const QString& data) {
                (*copies)[fn] = data;
                return true;
            },
            [copies](const QString& fn, QString& data) {
                data = copies->value(fn);
                return true;
            }};
}

void StartupDataModule(TDM& dm)
{
    dm.Request = [](const QString&) { return ObjectsReply(); };
    dm.OfflineCopies = MemoryOfflineCopies();
}

void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kObjects);  // objects per second
    state.counters["bytes_per_object"] = static_cast<double>(ObjectsReply().size() * 2) / kObjects;
}

// The floor: every line cut into its values, nothing stored.
void BM_BareSplit(benchmark::State& state)
{
    const QString& reply = ObjectsReply();
    for (auto _ : state) {
        qsizetype values = 0;
        for (QStringView line : QStringView(reply).tokenize(u'\n', Qt::SkipEmptyParts))
            for (QStringView value : line.tokenize(u'\t'))
                values += value.size() > 0 ? 1 : 0;
        benchmark::DoNotOptimize(values);
    }
    Report(state);
}
BENCHMARK(BM_BareSplit)->Unit(benchmark::kMillisecond);

// The objects load as start-up runs it, the request answered at once.
void BM_ObjectsLoad(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.GetAvailableUsers());
    if (dm.dbUsers->RecordCount() != kObjects)
        state.SkipWithError("the reply did not load");
    Report(state);
}
BENCHMARK(BM_ObjectsLoad)->Unit(benchmark::kMillisecond);

// Profiles and last records of every object parsed into the cache.
void BM_ObjectsCache(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    dm.GetAvailableUsers();
    for (auto _ : state) {
        dm.doCreateUserCache();
        benchmark::DoNotOptimize(dm.UsersCache->Count());
    }
    if (dm.UsersCache->getCarEvent(kObjects).tip != QLatin1String("gps"))
        state.SkipWithError("the last records were not accepted");
    Report(state);
}
BENCHMARK(BM_ObjectsCache)->Unit(benchmark::kMillisecond);

// Both together: what start-up waits for after the reply has arrived.
void BM_ObjectsLoadAndCache(benchmark::State& state)
{
    TDM dm;
    StartupDataModule(dm);
    for (auto _ : state) {
        dm.GetAvailableUsers();
        dm.doCreateUserCache();
        benchmark::DoNotOptimize(dm.UsersCache->Count());
    }
    Report(state);
}
BENCHMARK(BM_ObjectsLoadAndCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The client's language, as the login sets it: texts of the replies are
    // stored as the server sent them.
    RequestContext.LoginRecord.lang = QStringLiteral("bg");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
