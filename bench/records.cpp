// Three days of one refrigerated truck, a record every 10 s, through the
// record parser as the history reader feeds it; beside it a memchr scan of
// the same bytes, the floor no parser can go below.
#include "core/DeviceRecordBuilder.h"
#include "core/DeviceRecordParser.h"
#include "core/UserInfo.h"
#include "platform/TDateTime.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSecondsPerRecord = 10;
constexpr int kDays = 3;

struct History {
    TUserInfo profile;
    QStringList records;
    QByteArray bytes;  // the records as the reply carries them, separated by "||"
};

// Working hours 08:00-17:00 with drives and deliveries, parked at night;
// every minute a thermometer record, and a driver key each morning.
History MakeHistory()
{
    History h;
    h.profile = ParseUserInfoLine(ProfileLineBuilder::ReeferTruck().Text());
    const TDateTime start = EncodeDateTime(2024, 5, 6, 0, 0, 0);
    double lat = 42.6959;
    double lon = 23.3232;
    double heading = 0.7;
    int fuel = 220;
    const int perDay = 86400 / kSecondsPerRecord;
    for (int i = 0; i < kDays * perDay; ++i) {
        const int second = (i % perDay) * kSecondsPerRecord;
        const TDateTime t = IncSecond(start, static_cast<std::int64_t>(i) * kSecondsPerRecord);
        const bool working = second >= 8 * 3600 && second < 17 * 3600;
        // Drive 40 minutes, deliver 20.
        const bool driving = working && (second / 60) % 60 < 40;
        const double speed = driving ? 55 + 25 * std::sin(i / 37.0) : 0;
        if (driving) {
            heading += 0.02 * std::sin(i / 11.0);
            const double km = speed * kSecondsPerRecord / 3600;
            lat += km / 111.19 * std::cos(heading);
            lon += km / 81.72 * std::sin(heading);
            if (i % 90 == 0 && fuel > 40)
                --fuel;
        }
        FullRecordBuilder b;
        b.Time(t).Position(lat, lon);
        if (working && second == 8 * 3600) {
            b.DriverKey(QStringLiteral("A1B2"));
        } else if (i % 6 == 3) {
            b.Thermometers(0x28A1, -18 + (i % 5) * 0.5, 0x28A2, -17.5);
        } else {
            b.Reason(driving ? 0x03 : 0x01)
                .Type(driving ? 0x01 : 0x00)
                .Speed(std::round(speed * 10) / 10)
                .Course(std::fmod(heading * 57.29578 + 360, 360))
                .Inputs(working ? 0x43 : 0x01)
                .Accumulator(working ? 0x83 : 0x73)
                .Analog2(0x2C + (i % 3))
                .Fuel(fuel);
        }
        h.records.append(b.Text());
    }
    h.bytes = h.records.join(QStringLiteral("||")).toUtf8();
    return h;
}

const History& TheHistory()
{
    static const History h = MakeHistory();
    return h;
}

void BM_ParseRecordByType(benchmark::State& state)
{
    const History& h = TheHistory();
    for (auto _ : state) {
        TCarEvent result;
        TCarEvent previous;
        for (const QString& record : h.records)
            ParseRecordByType(1, h.profile, record, result, true, previous);
        benchmark::DoNotOptimize(previous.cb_kmmeter);
    }
    state.SetItemsProcessed(state.iterations() * h.records.size());
    state.SetBytesProcessed(state.iterations() * h.bytes.size());
    state.counters["records"] = static_cast<double>(h.records.size());
}
BENCHMARK(BM_ParseRecordByType)->Unit(benchmark::kMillisecond);

// Finds every TAB of the same bytes.
void BM_MemchrFloor(benchmark::State& state)
{
    const History& h = TheHistory();
    const char* begin = h.bytes.constData();
    const char* end = begin + h.bytes.size();
    for (auto _ : state) {
        std::size_t tabs = 0;
        for (const char* p = begin;
             (p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p))));
             ++p)
            ++tabs;
        benchmark::DoNotOptimize(tabs);
    }
    state.SetItemsProcessed(state.iterations() * h.records.size());
    state.SetBytesProcessed(state.iterations() * h.bytes.size());
}
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
