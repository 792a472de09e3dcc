// The trip report's road against our demo server: for every object the demo
// login lists, the login's departure and arrival places, the object's
// route list and its three days downloaded, interpreted and calculated twice
// give the trip the server's demo generator put in.

#include "app/login/LoginSession.h"
#include "app/login/uSharedFunctions.h"
#include "app/net/netCommunication.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/RouteObjects.h"
#include "core/routes/TrackChecker.h"
#include "tests/support/app/DemoHistoryDownload.h"
#include "tests/support/core/TripReportRun.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// The box of the route's point object named `title` ("route|object"): a
// point object reaches rLat degrees of longitude and rLon of latitude either
// side of its centre.
std::optional<DemoPlaceBox> PlaceBox(const TMyTrackChecker& checker, const QString& title)
{
    for (const auto& object : checker.objects)
        if (object->title == title)
            return DemoPlaceBox{object->cLat, object->cLon, object->rLon, object->rLat};
    return std::nullopt;
}

TEST(TripReportRoad, EveryDemoObjectsHistoryGivesTheTripTheGeneratorPutIn)
{
    DemoHistoryDownload demo;
    ASSERT_TRUE(demo.Start());
    const std::optional<QString> reply =
        SendLoginRequest(QStringLiteral("demo"), QStringLiteral("demo"), [] { return false; });
    ASSERT_TRUE(reply && IsLoginSuccess(*reply));
    const TAdminOptions admin = ParseAdminOptions(*reply);

    // Every object the login lists, not only the ones the seed meant to give a history.
    const QList<TDemoVehicle> fleet = DemoFleet();
    MemTable& listed = *demo.dm.dbUsers;
    ASSERT_GT(listed.RecordCount(), 0);
    for (int record = 0; record < listed.RecordCount(); ++record) {
        const int id = listed.Value(record, listed.FieldByName(QStringLiteral("id")).Index()).AsInteger();
        const auto vehicle = std::find_if(fleet.begin(), fleet.end(), [id](const TDemoVehicle& v) { return v.id == id; });
        ASSERT_NE(vehicle, fleet.end()) << "object " << id << " is not of the demo fleet";
        const int index = static_cast<int>(vehicle - fleet.begin());
        DemoHistoryDownload::Object object;
        ASSERT_TRUE(demo.Download(index, object));
        SCOPED_TRACE(object.vehicle.regNumber.toStdString());
        std::unique_ptr<TMyTrackChecker> checker =
            LoadUserTracks(QString::number(object.vehicle.id), true, 0, 0);
        ASSERT_TRUE(checker);
        const std::optional<DemoPlaceBox> depart = PlaceBox(*checker, admin.adminOBJ1);
        const std::optional<DemoPlaceBox> arrive = PlaceBox(*checker, admin.adminOBJ2);
        ASSERT_TRUE(depart && arrive) << "the route list lacks the administrator's places";

        TBulkEventsStructure bulk;
        InterpretEvents(1, object.profile, bulk, object.lines, false);
        TripReportRun passes;
        passes.Run(bulk, object.profile, *checker, admin.adminOBJ1, admin.adminOBJ2);
        ExpectTheDemoTrip(bulk, object.profile, passes, object.truth, *depart, *arrive);
    }
    EXPECT_EQ(demo.rules.Log(), QString());
}

}  // namespace
