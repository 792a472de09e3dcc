// Rebuilding the monitoring object list over 5,000 objects in five
// categories of 1,000: once for a search text under all the categories
// (every object's model, plate, SIM number and uid upper-cased and searched),
// once for one category without a search. The floor is a bare pass over the
// same objects table reading and upper-casing the same four fields and
// searching them. The window is made but not shown, so no row is painted.
// The ratio is read off one run.
#include "app/data/uDataUnit.h"
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "monitoring/objectlist/uUsersForm.h"
#include "tests/support/lib/RecordingMonitoringHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kObjects = 5000;
constexpr int kCategories = 5;
const QString kSearch = QStringLiteral("ca1");

struct TFleet {
    TFleet()
    {
        MemTable& categories = *dm.dbCategory;
        for (int c = 1; c <= kCategories; ++c) {
            categories.Append();
            categories.FieldByName(QStringLiteral("id")).SetAsInteger(c);
            categories.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("Група %1").arg(c));
            categories.Post();
        }
        MemTable& users = *dm.dbUsers;
        const QString models[] = {QStringLiteral("Actros"), QStringLiteral("Sprinter"), QStringLiteral("Хладилен")};
        for (int i = 0; i < kObjects; ++i) {
            users.Append();
            users.FieldByName(QStringLiteral("id")).SetAsInteger(i + 1);
            users.FieldByName(QStringLiteral("uid")).SetAsString(QStringLiteral("HV%1").arg(860000 + i));
            users.FieldByName(QStringLiteral("category")).SetAsInteger(i % kCategories + 1);
            users.FieldByName(QStringLiteral("model")).SetAsString(models[i % 3]);
            users.FieldByName(QStringLiteral("reg_number")).SetAsString(QStringLiteral("CA%1КМ").arg(1000 + i));
            users.FieldByName(QStringLiteral("gsm")).SetAsString(QStringLiteral("+35988%1").arg(7000000 + i));
            users.Post();
        }
        dm.doCreateUserCache();
        host.dataModule = &dm;
        host.cache = dm.UsersCache.get();
        host.admin.adminTYPE = 1;
        form = std::make_unique<TUsersForm>(host);
        // No server here: choosing a group fetches no last positions.
        form->user100Load = nullptr;
        form->StartupTimerTimer();
    }

    // Chooses the group as a click on its node does (0: the main group);
    // false when the list then shows other categories than `selectedCats`.
    bool ChooseGroup(int category, const QString& selectedCats)
    {
        const auto* nodes = qobject_cast<const TCatTreeModel*>(form->CategoryTree()->model());
        if (nodes == nullptr)
            return false;
        form->CatTreeChange(category == 0 ? nodes->MainNode() : nodes->FindNodeById(category));
        form->CatTreeChangeTimerTimer();
        return form->SelectedCats() == selectedCats;
    }

    // The search edit over the list, and the list.
    QLineEdit* Search() const { return form->findChild<QLineEdit*>(QStringLiteral("srchUsr")); }
    QTableView* List() const { return form->findChild<QTableView*>(QStringLiteral("NewLook")); }

    TDM dm;
    RecordingMonitoringHost host;
    std::unique_ptr<TUsersForm> form;
};

TFleet& Fleet()
{
    static TFleet fleet;
    return fleet;
}

void Rebuild(benchmark::State& state, int category, const QString& selectedCats,
             const QString& search)
{
    TFleet& fleet = Fleet();
    if (!fleet.ChooseGroup(category, selectedCats)) {
        state.SkipWithError("the group does not list the categories wanted");
        return;
    }
    fleet.Search()->setText(search);
    const QAbstractItemModel* listed = fleet.List()->model();
    int rows = 0;
    for (auto _ : ProcessCpu(state)) {
        fleet.form->CopyusersFromDMTable(false);
        rows = listed->rowCount();
    }
    if (rows == 0)
        state.SkipWithError("the rebuild listed nothing");
    state.counters["rows"] = rows;
}

void BM_RebuildSearch5000(benchmark::State& state)
{
    Rebuild(state, 0, QStringLiteral("0,1,2,3,4,5"), kSearch);
}
BENCHMARK(BM_RebuildSearch5000)->Unit(benchmark::kMillisecond);

void BM_RebuildCategory1000(benchmark::State& state)
{
    Rebuild(state, 3, QStringLiteral("3"), QString());
}
BENCHMARK(BM_RebuildCategory1000)->Unit(benchmark::kMillisecond);

// The floor: the four fields of every object read from the table,
// upper-cased and searched, nothing kept.
void BM_UpperCaseFloor(benchmark::State& state)
{
    const MemTable& users = *Fleet().dm.dbUsers;
    const int fields[] = {users.FindField(QStringLiteral("model"))->Index(),
                          users.FindField(QStringLiteral("reg_number"))->Index(),
                          users.FindField(QStringLiteral("gsm"))->Index(),
                          users.FindField(QStringLiteral("uid"))->Index()};
    const QString wanted = kSearch.toUpper();
    for (auto _ : ProcessCpu(state)) {
        int found = 0;
        for (int r = 0; r < users.RecordCount(); ++r) {
            bool hit = false;
            for (int f : fields)
                hit = users.Value(r, f).AsString().toUpper().contains(wanted) || hit;
            found += hit;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UpperCaseFloor)->Unit(benchmark::kMillisecond);

class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_UpperCaseFloor");
        if (floor <= 0)
            return;
        std::printf("upper-cased field pass over %d objects: %.2f ms\n", kObjects, floor * 1e3);
        for (const char* name : {"BM_RebuildSearch5000", "BM_RebuildCategory1000"}) {
            const double t = Seconds(name);
            if (t > 0)
                std::printf("%s: %.2f ms, %.1fx the floor (goal: at most 5x and 30 ms)\n", name, t * 1e3, t / floor);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    FloorReporter reporter;
    return RunOffscreenBenchmarks<QApplication>(argc, argv, reporter, {}, [] { Fleet().form.reset(); });
}
