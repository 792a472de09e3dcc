// The history road end to end: a demo object's three days downloaded from our
// server through the request layer and the reply cache, interpreted, and held
// against what the server's demo generator says it put in.

#include "app/data/HistoryDownload.h"
#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "core/BulkEvents.h"
#include "core/DemoHistory.h"
#include "core/EZCrypt.h"
#include "core/Geo.h"
#include "core/HistoryInterpretation.h"
#include "core/String_Routines.h"
#include "platform/Clock.h"
#include "server/DemoSeed.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QHash>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr int kObjectIndex = 0;  // the first vehicle of the demo fleet

// The demo history the server seeded: its end is the last whole minute of
// the moment it was seeded, some time before now; the one whose records are
// the reply's.
std::optional<TDemoHistory> SeededHistory(const TDemoVehicle& vehicle, const QStringList& lines)
{
    const TDateTime now = Now();
    for (int minutes = 0; minutes <= 30; ++minutes) {
        TDemoHistory history =
            MakeDemoHistory(DemoHistoryPlanOf(vehicle, kObjectIndex, IncSecond(now, -60 * minutes)));
        if (!history.records.isEmpty() && history.records.size() == lines.size() - 1 &&
            history.records.first().text == lines.first() && history.records.last().text == lines[lines.size() - 2])
            return history;
    }
    return std::nullopt;
}

TEST(HistoryRoad, ADemoObjectsThreeDaysComeBackAsTheGeneratorMadeThem)
{
    DemoServer server;
    ASSERT_TRUE(server.Start());
    ScopedDialogRules rules{QByteArray()};
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    ScopedCurrentFolder folder(scratch.Path());  // the interpretation's timer-rule log
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.offline = false;
    MainState.crusername = ScrambleToCode(RequestContext.LoginRecord.username);

    TDM dm;
    dm.ExitProcess = [](int code) { FAIL() << "the load was aborted with " << code; };
    ASSERT_TRUE(dm.GetAvailableUsers());
    dm.doCreateUserCache();
    const TDemoVehicle vehicle = DemoFleet().at(kObjectIndex);
    TUserInfo profile;
    ASSERT_TRUE(FindUserInfoByKey(QStringLiteral("id"), QString::number(vehicle.id), *dm.dbUsers,
                                  dm.UsersCache.get(), profile));

    // Four days back, so the whole history lies in the period.
    const TDateTime now = Now();
    const QString period = DateTimeToIsoText(IncDay(now, -4)) + u'\t' + DateTimeToIsoText(IncSecond(now, 1200));
    QString cacheFile;
    QString reply;
    DownloadHistoryData(cacheFile, QStringLiteral("GPRS_AND_PATHBOOK"), QString(), static_cast<int>(vehicle.id),
                        period, reply);
    ASSERT_NE(reply, QStringLiteral("-error-"));
    EXPECT_EQ(rules.Log(), QString());
    const QStringList lines = reply.split(QStringLiteral("||"));
    ASSERT_GT(lines.size(), 2);
    const std::optional<TDemoHistory> seeded = SeededHistory(vehicle, lines);
    ASSERT_TRUE(seeded) << "the reply's records are not a seeded history";
    const TDemoHistory& truth = *seeded;

    TBulkEventsStructure bulk;
    InterpretEvents(1, profile, bulk, lines, false, {}, {});
    EXPECT_DOUBLE_EQ(bulk.startFUEL, truth.startFuel);
    ASSERT_FALSE(bulk.bss.empty());

    // Each trip: the engine starts at its departure, and the track between
    // departure and arrival is as long as the generator's, within 1 %.
    for (qsizetype t = 0; t < truth.trips.size(); ++t) {
        SCOPED_TRACE(t);
        const TDemoTrip& trip = truth.trips[t];
        bool started = false;
        for (size_t i = 1; i < bulk.bss.size(); ++i) {
            const TDateTime at = bulk.bss[i].CarEvents.addedDT;
            if (!bulk.bss[i - 1].EngineStatus && bulk.bss[i].EngineStatus &&
                std::abs(SecondsBetween(at, trip.start)) <= 60)
                started = true;
        }
        EXPECT_TRUE(started) << "no engine start at the trip's departure";
        double km = 0;
        const TCarCoordinates* last = nullptr;
        for (const TCarCoordinates& point : bulk.gps) {
            const TDateTime at = bulk.bss[static_cast<size_t>(point.ce_index)].CarEvents.addedDT;
            if (last && at > trip.start && at <= trip.end)
                km += DistanceKm(last->r_lat, last->r_lon, point.r_lat, point.r_lon);
            last = &point;
        }
        EXPECT_NEAR(km, trip.distanceKm, trip.distanceKm / 100);
    }

    // Every thermometer reading the generator wrote is an event with its values.
    QHash<qint64, const TCarEvent*> byTime;
    for (const TBulkSubStructure& entry : bulk.bss)
        if (entry.CarEvents.termometer[0] != 0 || entry.CarEvents.termometer[1] != 0)
            byTime.insert(static_cast<qint64>(std::llround(entry.CarEvents.addedDT * 86400)), &entry.CarEvents);
    int found = 0;
    for (const TDemoThermometerReading& reading : truth.thermometers) {
        const TCarEvent* e = byTime.value(static_cast<qint64>(std::llround(reading.time * 86400)));
        if (!e)
            continue;
        ++found;
        EXPECT_EQ(e->termometer[0], reading.chamber1);
        EXPECT_EQ(e->termometer[1], reading.chamber2);
    }
    EXPECT_EQ(found, truth.thermometers.size());
}

}  // namespace
