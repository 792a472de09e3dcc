// A month's visited-objects report: 500 scheduled points on 50 routes and
// 5,000 visits read from the server's two replies and computed for the whole
// period and per day, beside a bare pass over the same lines and fields as
// its floor. The goal is a report in 50 ms at most.
#include "bench/RunTimesReporter.h"
#include "core/texts/uLabels.h"
#include "monitoring/visited/VisitedObjects.h"

#include <QStringView>

#include <cstdio>

namespace {

constexpr int kRoutes = 50;
constexpr int kPointsPerRoute = 10;
constexpr int kVisits = 5000;
constexpr int kMonthDays = 31;
const QDate kFirstDay(2024, 1, 1);

// The two replies as the server sends them; the same for every run.
struct TMonthReplies {
    QString visits;
    QString schedule;
};

const TMonthReplies& MonthReplies()
{
    static const TMonthReplies replies = [] {
        TMonthReplies r;
        // Each point is due on three weekdays that move with its number.
        for (int route = 0; route < kRoutes; ++route) {
            for (int point = 0; point < kPointsPerRoute; ++point) {
                const int n = route * kPointsPerRoute + point;
                r.schedule += QString::number(route + 1) + QStringLiteral("\tМаршрут %1|Обект %2").arg(route).arg(n);
                for (int day = 0; day < kDaysPerWeek; ++day)
                    r.schedule += (day - n % kDaysPerWeek + kDaysPerWeek) % kDaysPerWeek < 3 ? QStringLiteral("\t1")
                                                                                             : QStringLiteral("\t0");
                r.schedule += QStringLiteral("\n");
            }
        }
        // Visits spread over the month and the points, one in ten of a point
        // that is not in the schedule; a fixed generator keeps runs alike.
        unsigned seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFu;
        };
        for (int k = 0; k < kVisits; ++k) {
            const int point = static_cast<int>(next() % (kRoutes * kPointsPerRoute));
            const QDate day = kFirstDay.addDays(static_cast<qint64>(next() % kMonthDays));
            const int minute = static_cast<int>(next() % (24 * 60));
            const QString title = k % 10 == 0 ? QStringLiteral("Извън|Обект %1").arg(point)
                                              : QStringLiteral("Маршрут %1|Обект %2").arg(point / kPointsPerRoute).arg(point);
            r.visits += title + QStringLiteral("\t%1 %2:%3:00\t\tИван Петров\t%4\n")
                                    .arg(day.toString(QStringLiteral("yyyy-MM-dd")))
                                    .arg(minute / 60, 2, 10, QChar(u'0'))
                                    .arg(minute % 60, 2, 10, QChar(u'0'))
                                    .arg(point / kPointsPerRoute + 1);
        }
        return r;
    }();
    return replies;
}

void CountLines(benchmark::State& state)
{
    state.counters["lines"] = kVisits + kRoutes * kPointsPerRoute;
}

// Both replies read, the month's day rows made and the report computed.
void BM_VisitedReport(benchmark::State& state)
{
    const TMonthReplies& replies = MonthReplies();
    for (auto _ : ProcessCpu(state)) {
        const std::optional<std::vector<TVisit>> visits = ParseTrackHistoryReply(replies.visits);
        const std::optional<std::vector<TScheduleObject>> schedule = ParseScheduleObjectsReply(replies.schedule);
        if (!visits || !schedule || visits->size() != static_cast<size_t>(kVisits)) {
            state.SkipWithError("the replies did not read");
            return;
        }
        const TVisitedReport report =
            ComputeVisitedReport(*visits, *schedule, BuildDayRows(kFirstDay, kFirstDay.addDays(kMonthDays - 1)));
        benchmark::DoNotOptimize(report.days.size());
    }
    CountLines(state);
}
BENCHMARK(BM_VisitedReport)->Unit(benchmark::kMillisecond);

// The floor: the same replies cut into lines and TAB fields, each field's
// length read, nothing kept.
void BM_ReplyLinesFloor(benchmark::State& state)
{
    const TMonthReplies& replies = MonthReplies();
    for (auto _ : ProcessCpu(state)) {
        qsizetype total = 0;
        for (const QString* reply : {&replies.visits, &replies.schedule}) {
            for (const QStringView line : QStringView(*reply).split(u'\n', Qt::SkipEmptyParts)) {
                for (const QStringView field : line.split(u'\t'))
                    total += field.size();
            }
        }
        benchmark::DoNotOptimize(total);
    }
    CountLines(state);
}
BENCHMARK(BM_ReplyLinesFloor)->Unit(benchmark::kMillisecond);

class VisitedReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double report = Seconds("BM_VisitedReport");
        const double floor = Seconds("BM_ReplyLinesFloor");
        if (report > 0 && floor > 0)
            std::printf("a month's visited report: %.2f ms (goal <= 50 ms); bare pass over its lines: %.2f ms; "
                        "%.1fx the floor\n",
                        report * 1e3, floor * 1e3, report / floor);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ApplicationTexts().InitVars();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    VisitedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
