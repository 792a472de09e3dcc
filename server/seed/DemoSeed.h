#pragma once
// The demo data of our server: the administrator "demo" (password "demo"), a
// small tree of categories and a fleet of refrigerated trucks and vans with
// full profile lines and last records, placed shortly before `now` so the
// demo is always "today". Running the seed again refreshes the same rows.
// A larger account for measuring the client grows the fleet with more
// vehicles of the same kinds (SeedDemoData's `objects`).
// The fleet's trips run between the depot "Склад" and the shop "Магазин" of
// the route "База", the administrator's departure and arrival places; the
// route (two point objects around them) applies to every demo object.
//
// The first kDemoHistoryObjects objects (the demo fleet itself) get three days
// of device records ending at `now` (MakeDemoHistory of DemoHistoryPlanOf),
// and each stands at its history's last record: its time, place, motion,
// ignition, fuel and thermometers make the object's current state, so the
// object list, the dashboard and its track agree (their `where`, `roadShare`
// and `minutesSinceRecord` place only the vehicles grown from them). The
// vehicles of a grown account have no records, so seeding 10,000 objects
// stays quick, and their histories are empty.

#include "core/records/DemoHistory.h"
#include "core/records/DemoProfiles.h"
#include "server/store/ServerStore.h"

#include <QList>
#include <QString>

inline constexpr std::int64_t kDemoAdminId = 7;
inline const QString kDemoUsername = QStringLiteral("demo");
inline const QString kDemoPassword = QStringLiteral("demo");

// The two places of the demo route, and where they lie.
struct TDemoPlace {
    QString title;
    double latitude;
    double longitude;
};
inline const QString kDemoRouteTitle = QStringLiteral("База");
TDemoPlace DemoDepot();
TDemoPlace DemoShop();

// Where a demo vehicle is at "now".
enum class TDemoWhere { AtDepot, AtShop, OnRoad };

struct TDemoVehicle {
    std::int64_t id;
    QString uid;
    QString gsm;
    QString model;
    QString regNumber;
    QString driver;
    QString driverPhone;
    std::int64_t categoryId;
    bool truck;
    QString thermometers;     // "1A2B;Камера 1|3C4D;Камера 2"
    double temperatures[2];   // the chambers' set temperatures (the readings without a history)
    // Where the vehicle is without a history of its own (see above).
    TDemoWhere where;
    double roadShare;         // on the road: the share of the way from the depot to the shop
    int minutesSinceRecord;   // age of the last record
    TDemoEquipment equipment;
};

// The fleet, always the same vehicles in the same order: the refrigerated
// trucks and vans, then the monitoring windows' vehicles (kDemoVt310Id,
// kDemoDashboardId, kDemoThermometerDashboardId).
QList<TDemoVehicle> DemoFleet();
// The first `count` vehicles of the fleet grown without end: after the demo
// fleet come vehicles of the same models, categories and chambers with plates,
// drivers, positions and ages of their own, the same for the same count.
QList<TDemoVehicle> DemoFleet(int count);
// The categories, each listing the vehicles of `fleet` it holds.
QList<TCategory> DemoCategories(const QList<TDemoVehicle>& fleet = DemoFleet());

// The most objects a seeded demo account may have: vehicle ids and plates
// stay distinct up to here.
inline constexpr int kMaxDemoObjects = 100000;

// The objects, from the first, that get a history: the whole demo fleet.
inline constexpr int kDemoHistoryObjects = 17;

// The monitoring windows' vehicles of the demo fleet.
inline constexpr std::int64_t kDemoVt310Id = 1015;
inline constexpr std::int64_t kDemoDashboardId = 1016;
inline constexpr std::int64_t kDemoThermometerDashboardId = 1017;
// The VT310's stored tracker profile.
TTrackerProfile DemoVt310Profile();

// The demo categories: "Хладилна верига" is the group (tip 100) whose
// sub-groups the object search offers, "Доставки" is sent to kDemoSendTo.
inline constexpr std::int64_t kDemoTipGroupId = 101;
inline constexpr std::int64_t kDemoSendToCategoryId = 105;
inline const QString kDemoSendTo = QStringLiteral("Пловдив");

// The weekly schedule of the demo route's point objects (Monday first): the
// depot Monday to Saturday, the shop on workdays.
inline const QString kDemoDepotDays = QStringLiteral("1111110");
inline const QString kDemoShopDays = QStringLiteral("1111100");

// The demo route with its two point objects.
TRoute DemoRoute();
// The plan of the history of the vehicle at `index` of the fleet, seeded at `now`.
TDemoHistoryPlan DemoHistoryPlanOf(const TDemoVehicle& vehicle, int index, TDateTime now);

struct TDemoSeedSummary {
    int categories = 0;
    int objects = 0;
    int records = 0;  // device records written
};

// Writes everything in one transaction, the demo administrator with `objects`
// vehicles of DemoFleet(objects) (0: the demo fleet as it is). Seeding fewer
// objects than before leaves the others stored but no longer the demo
// administrator's. Throws TStoreError when the store fails (for example when
// the demo administrator's id belongs to another user).
TDemoSeedSummary SeedDemoData(IServerStore& store, TDateTime now,
                              int pbkdf2Iterations = kDefaultPbkdf2Iterations, int objects = 0);
