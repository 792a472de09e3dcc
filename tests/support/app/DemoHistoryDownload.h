#pragma once
// The demo server with a client logged in as the demo administrator, its
// objects loaded, and each demo object's three days downloaded through the
// request layer and the reply cache, beside the demo history the server
// seeded them from (found again from the reply's records).

#include "app/data/HistoryDownload.h"
#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "core/base/String_Routines.h"
#include "core/cipher/EZCrypt.h"
#include "core/records/DemoHistory.h"
#include "platform/Clock.h"
#include "server/seed/DemoSeed.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

class DemoHistoryDownload {
public:
    // One demo object's download.
    struct Object {
        TDemoVehicle vehicle;
        TUserInfo profile;
        QStringList lines;  // the reply's lines, as the trip report hands them on
        TDemoHistory truth;
    };

    // Starts the server and loads the objects as the client does after a login.
    testing::AssertionResult Start()
    {
        if (testing::AssertionResult started = server.Start(); !started)
            return started;
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                      QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
        MainState.offline = false;
        MainState.crusername = ScrambleToCode(RequestContext.LoginRecord.username);
        dm.ExitProcess = [](int code) { ADD_FAILURE() << "the load was aborted with " << code; };
        if (!dm.GetAvailableUsers())
            return testing::AssertionFailure() << "the objects did not load";
        dm.doCreateUserCache();
        return testing::AssertionSuccess();
    }

    // The object at `index` of the demo fleet: its profile from the objects
    // cache, its history reply and the seeded history the reply holds.
    testing::AssertionResult Download(int index, Object& object)
    {
        object.vehicle = DemoFleet().at(index);
        if (!FindUserInfoByKey(QStringLiteral("id"), QString::number(object.vehicle.id),
                               *dm.dbUsers, dm.UsersCache.get(), object.profile))
            return testing::AssertionFailure() << "no profile for object " << object.vehicle.id;
        // Four days back, so the whole history lies in the period.
        const TDateTime now = Now();
        const QString period =
            DateTimeToIsoText(IncDay(now, -4)) + u'\t' + DateTimeToIsoText(IncSecond(now, 1200));
        QString cacheFile;
        QString reply;
        DownloadHistoryData(cacheFile, QStringLiteral("GPRS_AND_PATHBOOK"), QString(),
                            static_cast<int>(object.vehicle.id), period, reply);
        if (reply == QStringLiteral("-error-"))
            return testing::AssertionFailure() << "the history request failed";
        object.lines = reply.split(QStringLiteral("||"));
        if (object.lines.size() <= 2)
            return testing::AssertionFailure() << "the reply holds no history";
        const std::optional<TDemoHistory> seeded =
            SeededHistory(object.vehicle, index, object.lines);
        if (!seeded)
            return testing::AssertionFailure() << "the reply's records are not a seeded history";
        object.truth = *seeded;
        return testing::AssertionSuccess();
    }

    DemoServer server;
    ScopedDialogRules rules{QByteArray()};
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    ScopedCurrentFolder folder{scratch.Path()};  // the interpretation's timer-rule log
    TDM dm;

private:
    // The demo history the server seeded: its end is the last whole minute
    // of the moment it was seeded, some time before now; the one whose
    // records are the reply's (the reply's last line is its start fuel).
    static std::optional<TDemoHistory> SeededHistory(const TDemoVehicle& vehicle, int index,
                                                     const QStringList& lines)
    {
        const TDateTime now = Now();
        for (int minutes = 0; minutes <= 30; ++minutes) {
            TDemoHistory history =
                MakeDemoHistory(DemoHistoryPlanOf(vehicle, index, IncSecond(now, -60 * minutes)));
            if (!history.records.isEmpty() && history.records.size() == lines.size() - 1 &&
                history.records.first().text == lines.first() &&
                history.records.last().text == lines[lines.size() - 2])
                return history;
        }
        return std::nullopt;
    }
};
