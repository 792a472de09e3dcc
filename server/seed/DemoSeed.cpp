#include "server/seed/DemoSeed.h"

#include "core/records/DemoHistory.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "platform/Numbers.h"

#include <QHash>
#include <QStringList>

#include <iterator>

namespace {

// The accumulator's voltage while the engine runs and while parked.
constexpr double kAccumulatorRunning = kDemoAccumulatorRunning;
constexpr double kAccumulatorParked = kDemoAccumulatorParked;
// The tracker's own battery: a charged cell's voltage, above the client's
// low-battery mark of 3.5 V.
constexpr double kBatteryCharged = 4.1;
// The analog tank of the last record: from half full up, by the vehicle's
// place in the fleet, never full (readings above the half-full one, within
// 80 % of the way to the full one).
constexpr int kLastFuelReadingSpread = (kDemoFuelFullReading - kDemoFuelMiddleReading) * 4 / 5;
constexpr int kLastFuelReadingStep = 29;
// Input byte: bit 0 accumulator connected, bit 1 ignition.
constexpr int kInputsParked = 0x01;
constexpr int kInputsDriving = 0x03;
// GPS status byte of a valid fix (bit 7); reason byte of a timer record.
constexpr int kStatusValidFix = 0x80;
constexpr int kReasonTimer = 0x01;
// A last record younger than this shows the object online.
constexpr int kOnlineMinutes = 10;
constexpr int kStatusOnline = 1;
constexpr int kStatusOffline = 0;
// Icons of the object list.
constexpr int kIconTruck = 1;
constexpr int kIconVan = 2;
// Parked vehicles stand within this many degrees of the place's centre,
// well inside its box of ±0.01°.
constexpr double kParkingSpread = 0.002;
constexpr double kCruiseSpeed = 84;
// Minutes since the engine was last switched on or off.
constexpr int kDrivingSinceMinutes = 95;
constexpr int kParkedSinceMinutes = 40;

// The dashboard vehicles' CAN bus: level, litres used, odometer, engine
// hours, driver key, and the chamber door open (input 2) while driving.
constexpr double kDashboardCanTankLevel = 312;
constexpr double kDashboardCanTotalFuel = 15234;
constexpr double kDashboardOdometerKm = 184532;
constexpr double kDashboardEngineHours = 6120;
const QString kDashboardDriverCode = QStringLiteral("4711");
constexpr int kInputDoorOpen = 0x40;

// Demo rights: what a dispatcher of a refrigerated fleet uses.
constexpr std::uint32_t kDemoRights = AdminRight::RequestHistory | AdminRight::EditUser |
                                      AdminRight::EditUserView | AdminRight::SendSms |
                                      AdminRight::EditLogProfile;
const QString kDemoRightsText = QStringLiteral(
    "|admGRPReport=1|admSPRTodayHistory=1|admSPRPeriodHistory=1|admSPRPathbook=1|"
    "admGRPUsersList=1|admGRPUsersTracks=1|");

QString PlaceName(const TDemoPlace& place)
{
    return kDemoRouteTitle + u'|' + place.title;
}

// The demo fleet's profile with the vehicle's own tokens.
QString ProfileLine(const TDemoVehicle& v)
{
    return DemoProfile(v.thermometers, v.equipment)
        .Token(pt_id, IntToStr(v.id))
        .Token(pt_uid, v.uid)
        .Token(pt_gsm, v.gsm)
        .Token(pt_model, v.model)
        .Token(pt_reg_number, v.regNumber)
        .Token(pt_driver, v.driver)
        .Token(pt_driver_phone, v.driverPhone)
        .Token(pt_category, IntToStr(v.categoryId))
        .EscapedText();
}

// Where and when a vehicle's last record was made, and what it then carried.
struct TDemoPosition {
    TDateTime time = 0;
    double latitude = 0;
    double longitude = 0;
    double speed = 0;
    double course = 0;
    bool ignition = false;
    TDateTime ignitionChanged = 0;
    int fuel = 0;  // sensor reading
    double temperatures[2] = {0, 0};
};

// Where a vehicle without a history is now, spread a little so parked ones
// do not overlap.
TDemoPosition PositionNow(const TDemoVehicle& v, int index, TDateTime now)
{
    TDemoPosition p;
    p.time = IncSecond(now, -60LL * v.minutesSinceRecord);
    p.ignition = v.where == TDemoWhere::OnRoad;
    p.ignitionChanged = IncSecond(p.time, -60LL * (p.ignition ? kDrivingSinceMinutes : kParkedSinceMinutes));
    p.fuel = kDemoFuelMiddleReading + index * kLastFuelReadingStep % kLastFuelReadingSpread;
    p.temperatures[0] = v.temperatures[0];
    p.temperatures[1] = v.temperatures[1];
    const double spreadLat = kParkingSpread * ((index % 5) - 2) / 2.0 + 0.0003;
    const double spreadLon = kParkingSpread * ((index % 3) - 1) / 2.0 + 0.0004;
    const TDemoPlace depot = DemoDepot();
    const TDemoPlace shop = DemoShop();
    switch (v.where) {
    case TDemoWhere::AtDepot:
        p.latitude = depot.latitude + spreadLat;
        p.longitude = depot.longitude + spreadLon;
        break;
    case TDemoWhere::AtShop:
        p.latitude = shop.latitude + spreadLat;
        p.longitude = shop.longitude + spreadLon;
        break;
    case TDemoWhere::OnRoad:
        p.latitude = depot.latitude + (shop.latitude - depot.latitude) * v.roadShare + 0.0007;
        p.longitude = depot.longitude + (shop.longitude - depot.longitude) * v.roadShare + 0.0009;
        p.speed = kCruiseSpeed + index % 7;
        p.course = 118;
        break;
    }
    return p;
}

// Where a vehicle with a history is: at its last record, so the object list,
// the dashboard and the track of its last positions agree.
TDemoPosition PositionAtEnd(const TDemoHistory& history)
{
    const TDemoHistoryEnd& end = history.end;
    TDemoPosition p;
    p.time = end.time;
    p.latitude = end.latitude;
    p.longitude = end.longitude;
    p.speed = end.speed;
    p.course = end.course;
    p.ignition = end.ignition;
    p.ignitionChanged = end.ignitionChanged;
    p.fuel = end.fuel;
    if (!history.thermometers.isEmpty()) {
        p.temperatures[0] = history.thermometers.last().chamber1;
        p.temperatures[1] = history.thermometers.last().chamber2;
    }
    return p;
}

bool Dashboard(const TDemoVehicle& v)
{
    return v.equipment == TDemoEquipment::DashboardTwoTanks || v.equipment == TDemoEquipment::DashboardThermometer;
}

TTrackedObject TrackedObject(const TDemoVehicle& v, const TDemoPosition& position, TDateTime now)
{
    const bool driving = position.ignition;
    FullRecordBuilder record;
    record.GpsStatus(kStatusValidFix)
        .Reason(kReasonTimer)
        .Type(0)
        .Time(position.time)
        .Position(position.latitude, position.longitude)
        .Speed(position.speed)
        .Course(position.course)
        .Inputs((driving ? kInputsDriving : kInputsParked) | (Dashboard(v) && driving ? kInputDoorOpen : 0))
        .Battery(static_cast<int>(Round(kBatteryCharged / kDemoBatteryVoltsPerStep)))
        .Accumulator(driving ? DemoAccumulatorReading(kAccumulatorRunning, true)
                             : DemoAccumulatorReading(kAccumulatorParked, false))
        .Analog2(0)
        .Fuel(position.fuel)
        .ExtensionHeader(0)
        .ExtensionFlags(0);

    TTrackedObject o;
    o.id = v.id;
    o.uid = v.uid;
    o.gsm = v.gsm;
    o.categoryId = v.categoryId;
    o.model = v.model;
    o.regNumber = v.regNumber;
    o.hasGps = QStringLiteral("1");
    o.hasGprs = QStringLiteral("1");
    o.hasMemory = QStringLiteral("1");
    o.cImg = v.truck ? kIconTruck : kIconVan;
    o.profileLine = ProfileLine(v);
    o.cDt = position.time;
    o.cStatus = SecondsBetween(position.time, now) <= 60LL * kOnlineMinutes ? kStatusOnline : kStatusOffline;
    o.cDriver = v.driver;
    o.cLat = RoundHalfEven(position.latitude * 100000) / 100000;
    o.cLon = RoundHalfEven(position.longitude * 100000) / 100000;
    o.cDirection = position.course;
    o.cSpeed = position.speed;
    o.cOnOffDt = position.ignitionChanged;
    o.lastRecord = record.Text();
    o.ceDrvName = v.driver;
    o.ceDrvPhone = v.driverPhone;
    o.ceTermosensor[0] = position.temperatures[0];
    o.ceTermosensor[1] = position.temperatures[1];
    if (v.equipment == TDemoEquipment::Vt310)
        o.mainType = kDemoVt310MainType;
    if (Dashboard(v)) {
        o.cbFuel = kDashboardCanTankLevel;
        o.cbTotalFuel = kDashboardCanTotalFuel;
        o.cbKmmeter = kDashboardOdometerKm;
        o.cbTotalEngtime = kDashboardEngineHours;
        o.ceDrvRemote = kDashboardDriverCode;
    }
    return o;
}

// Phone numbers: "+359" and a mobile network's two digits, then seven digits.
QString PhoneNumber(const QString& network, std::int64_t first, std::int64_t step, std::int64_t id)
{
    constexpr std::int64_t kSevenDigits = 10000000;
    return QStringLiteral("+359") + network + IntToStr(first + id * step % (kSevenDigits - first));
}

TDemoVehicle MakeVehicle(std::int64_t id, const QString& model, const QString& plate,
                         const QString& driver, std::int64_t category, bool truck, bool twoChambers,
                         double t1, double t2, TDemoWhere where, double roadShare, int minutes)
{
    // Thermometer ids differ between neighbouring vehicles: the lower byte
    // carries the vehicle's id modulo 100.
    const int serial = static_cast<int>(id % 100);
    const QString thermometers = DemoThermometers(0x1A00 + serial, twoChambers ? 0x3C00 + serial : 0);
    return TDemoVehicle{
        id,
        QStringLiteral("HV") + IntToStr(860000 + id),
        PhoneNumber(QStringLiteral("88"), 7100000, 37, id),
        model,
        plate,
        driver,
        PhoneNumber(QStringLiteral("87"), 6200000, 53, id),
        category,
        truck,
        thermometers,
        {t1, twoChambers ? t2 : 0},
        where,
        roadShare,
        minutes,
        TDemoEquipment::Plain,
    };
}

TDemoVehicle Equipped(TDemoVehicle v, TDemoEquipment equipment)
{
    v.equipment = equipment;
    return v;
}

TDemoVehicle Vehicle(std::int64_t id, const char* model, const char* plate, const char* driver,
                     std::int64_t category, bool truck, bool twoChambers, double t1, double t2,
                     TDemoWhere where, double roadShare, int minutes)
{
    return MakeVehicle(id, QString::fromUtf8(model), QString::fromUtf8(plate),
                       QString::fromUtf8(driver), category, truck, twoChambers, t1, t2, where,
                       roadShare, minutes);
}

// The vehicles after the demo fleet, n counting on from the fleet's size. A
// plate keeps the region of the vehicle copied, its number is n % 10000 and
// its letters one of 36 pairs beginning with E, O or Y (which no demo plate's
// letters begin with), picked by n / 10000 and shifted by the number: no two
// plates are alike up to kMaxDemoObjects.
const QString kPlateLetters = QStringLiteral("ABCEHKMOPTXY");
const QString kGrownPlateFirstLetters = QStringLiteral("EOY");
constexpr int kPlateNumbers = 10000;
constexpr int kPlateNumberDigits = 4;
// Ids of the demo vehicles count on from this one.
constexpr std::int64_t kFirstVehicleId = 1001;
const char* const kDriverNames[] = {"Иван",   "Георги", "Николай", "Димитър", "Стефан",   "Петър",
                                    "Христо", "Васил",  "Тодор",   "Калин",   "Радослав", "Асен",
                                    "Борис",  "Пламен", "Явор",    "Емил"};
const char* const kDriverSurnames[] = {"Петров",  "Димитров", "Стоянов", "Колев",    "Георгиев",
                                       "Иванов",  "Тодоров",  "Петков",  "Атанасов", "Ангелов",
                                       "Маринов", "Илиев",    "Василев", "Костов",   "Михайлов",
                                       "Николов", "Янев"};
// Ages of the grown fleet's last records: up to five hours.
constexpr int kGrownMaxMinutes = 300;

QString GrownPlate(const QString& likePlate, int n)
{
    const QString region = likePlate.section(u' ', 0, 0);
    const int number = n % kPlateNumbers;
    const int letters = static_cast<int>(kGrownPlateFirstLetters.size() * kPlateLetters.size());
    const int pair = (n / kPlateNumbers + 7 * number) % letters;
    return region + u' ' + IntToStr(number).rightJustified(kPlateNumberDigits, u'0') + u' ' +
           kGrownPlateFirstLetters[pair / kPlateLetters.size()] +
           kPlateLetters[pair % kPlateLetters.size()];
}

TDemoVehicle GrownVehicle(const TDemoVehicle& like, int n)
{
    constexpr int kNames = static_cast<int>(std::size(kDriverNames));
    constexpr int kSurnames = static_cast<int>(std::size(kDriverSurnames));
    const QString driver = QString::fromUtf8(kDriverNames[n % kNames]) + u' ' +
                           QString::fromUtf8(kDriverSurnames[(n / kNames + n) % kSurnames]);
    // Chamber temperatures vary by up to 1.5 degrees around the copied vehicle's.
    const double shift = ((n % 7) - 3) * 0.5;
    constexpr TDemoWhere kWheres[] = {TDemoWhere::AtDepot, TDemoWhere::AtShop, TDemoWhere::OnRoad};
    const TDemoWhere where = kWheres[n % std::size(kWheres)];
    const double roadShare = where == TDemoWhere::OnRoad ? 0.05 + (n * 37 % 90) / 100.0 : 0;
    const bool twoChambers = like.thermometers.contains(u'|');
    return MakeVehicle(kFirstVehicleId + n, like.model, GrownPlate(like.regNumber, n), driver,
                       like.categoryId, like.truck, twoChambers, like.temperatures[0] + shift,
                       like.temperatures[1] + shift, where, roadShare,
                       1 + n * 13 % kGrownMaxMinutes);
}

// The route of the demo account and its two point objects. A point object's
// box spans rLat degrees of longitude and rLon degrees of latitude either
// side of its centre: about 1.1 km each way at these latitudes.
constexpr std::int64_t kDemoRouteId = 1;
constexpr std::int64_t kDepotItemId = 11;
constexpr std::int64_t kShopItemId = 12;
constexpr double kPlaceHalfWidthLatitude = 0.01;    // rLon
constexpr double kPlaceHalfWidthLongitude = 0.0136; // rLat
constexpr double kRouteSpeedMax = 200;

QString PointItemData(const TDemoPlace& place)
{
    return QStringList{FloatToStr(place.latitude), FloatToStr(place.longitude),
                       FloatToStr(kPlaceHalfWidthLongitude), FloatToStr(kPlaceHalfWidthLatitude), place.title,
                       IntToStr(0), FloatToStr(kRouteSpeedMax), IntToStr(0)}
        .join(u'|');
}

// The chamber thermometers' ids as the profile names them ("1A2B;Камера 1|...").
int ThermometerId(const TDemoVehicle& v, int chamber)
{
    const QStringList sensors = v.thermometers.split(u'|');
    return chamber < sensors.size() ? HexToIntDef(sensors[chamber].section(u';', 0, 0), 0) : 0;
}

// A category of this tip is a group whose sub-categories the object search offers.
constexpr int kTipSearchGroup = 100;

namespace Category {
constexpr std::int64_t ColdChain = kDemoTipGroupId;
constexpr std::int64_t Trucks = 102;
constexpr std::int64_t Vans = 103;
constexpr std::int64_t Plovdiv = 104;
constexpr std::int64_t PlovdivDeliveries = kDemoSendToCategoryId;
}  // namespace Category

}  // namespace

TRoute DemoRoute()
{
    TRoute route;
    route.id = kDemoRouteId;
    route.title = kDemoRouteTitle;
    route.reportMode = 2;
    route.speedMin = 0;
    route.speedMax = kRouteSpeedMax;
    route.speedAlert = 0;
    route.items = {{kDepotItemId, QStringLiteral("PNT"), PointItemData(DemoDepot())},
                   {kShopItemId, QStringLiteral("PNT"), PointItemData(DemoShop())}};
    return route;
}

TDemoHistoryPlan DemoHistoryPlanOf(const TDemoVehicle& vehicle, int index, TDateTime now)
{
    TDemoHistoryPlan plan;
    plan.end = now;
    const TDemoPlace depot = DemoDepot();
    const TDemoPlace shop = DemoShop();
    plan.departLatitude = depot.latitude;
    plan.departLongitude = depot.longitude;
    plan.arriveLatitude = shop.latitude;
    plan.arriveLongitude = shop.longitude;
    plan.variant = index;
    plan.thermometer1 = ThermometerId(vehicle, 0);
    plan.thermometer2 = ThermometerId(vehicle, 1);
    plan.chamber1 = vehicle.temperatures[0];
    plan.chamber2 = vehicle.temperatures[1];
    return plan;
}

TTrackerProfile DemoVt310Profile()
{
    TTrackerProfile p;
    p.stack_size = 20;
    p.gprs_time = 6;
    p.gprs_stat = 45;
    p.gprs_confirm = 15;
    p.gprs_timeout = 60;
    return p;
}

TDemoPlace DemoDepot()
{
    return {QStringLiteral("Склад"), 42.6520, 23.3260};
}

TDemoPlace DemoShop()
{
    return {QStringLiteral("Магазин"), 42.1500, 24.7500};
}

QList<TDemoVehicle> DemoFleet()
{
    using W = TDemoWhere;
    return {
        Vehicle(1001, "Mercedes-Benz Actros 1845 хладилен", "CA 1234 BX", "Иван Петров",
                Category::Trucks, true, true, 3.5, -18.5, W::OnRoad, 0.35, 1),
        Vehicle(1002, "DAF XF 480 хладилен", "CA 5821 KM", "Георги Димитров", Category::Trucks,
                true, true, 4.0, -19.0, W::AtDepot, 0, 3),
        Vehicle(1003, "Volvo FH 460 хладилен", "CB 7310 AH", "Николай Стоянов", Category::Trucks,
                true, true, 2.5, -20.0, W::OnRoad, 0.7, 2),
        Vehicle(1004, "Scania R 450 хладилен", "CB 2047 PT", "Димитър Колев", Category::Trucks,
                true, false, -18.0, 0, W::AtShop, 0, 5),
        Vehicle(1005, "MAN TGX 18.470 хладилен", "C 9182 XA", "Стефан Георгиев", Category::Trucks,
                true, true, 5.0, -17.5, W::AtDepot, 0, 180),
        Vehicle(1006, "Iveco Eurocargo 120E25 хладилен", "PB 4410 BK", "Петър Иванов",
                Category::PlovdivDeliveries, true, false, 4.5, 0, W::AtShop, 0, 4),
        Vehicle(1007, "Mercedes-Benz Sprinter 516 хладилен", "CA 6603 TP", "Мария Николова",
                Category::Vans, false, false, 3.0, 0, W::OnRoad, 0.15, 1),
        Vehicle(1008, "Ford Transit 350 хладилен", "CA 3358 HK", "Христо Тодоров", Category::Vans,
                false, false, 4.0, 0, W::AtDepot, 0, 6),
        Vehicle(1009, "Renault Master хладилен", "CB 8876 MC", "Васил Петков", Category::Vans,
                false, false, 2.0, 0, W::AtDepot, 0, 2),
        Vehicle(1010, "Fiat Ducato Maxi хладилен", "PB 1290 AT", "Тодор Атанасов",
                Category::PlovdivDeliveries, false, false, 5.5, 0, W::AtShop, 0, 8),
        Vehicle(1011, "Volkswagen Crafter хладилен", "CA 7045 PX", "Елена Христова", Category::Vans,
                false, true, 3.5, -15.0, W::OnRoad, 0.55, 1),
        Vehicle(1012, "Isuzu NQR хладилен", "PB 6634 CK", "Красимир Ангелов",
                Category::PlovdivDeliveries, true, false, 4.0, 0, W::AtShop, 0, 240),
        Vehicle(1013, "Mitsubishi Fuso Canter хладилен", "CA 1577 BB", "Калин Маринов",
                Category::Vans, false, false, 1.5, 0, W::AtDepot, 0, 9),
        Vehicle(1014, "Iveco Daily 70C18 хладилен", "CB 4129 HA", "Радослав Илиев", Category::Vans,
                false, false, 3.0, 0, W::OnRoad, 0.85, 3),
        Equipped(Vehicle(kDemoVt310Id, "Schmitz Cargobull SKO 24 хладилен", "CA 8120 PH", "Ангел Борисов",
                         Category::Trucks, true, false, -20.0, 0, W::AtDepot, 0, 7),
                 TDemoEquipment::Vt310),
        Equipped(Vehicle(kDemoDashboardId, "Mercedes-Benz Atego 1230 хладилен", "CB 3391 KT", "Любомир Славов",
                         Category::Trucks, true, true, 3.5, -18.0, W::OnRoad, 0.25, 1),
                 TDemoEquipment::DashboardTwoTanks),
        Equipped(Vehicle(kDemoThermometerDashboardId, "Volvo FL 280 хладилен", "PB 7752 MA", "Огнян Райков",
                         Category::PlovdivDeliveries, true, true, 2.0, -21.5, W::OnRoad, 0.6, 2),
                 TDemoEquipment::DashboardThermometer),
    };
}

QList<TDemoVehicle> DemoFleet(int count)
{
    QList<TDemoVehicle> fleet = DemoFleet();
    const qsizetype kinds = fleet.size();
    if (count <= kinds) {
        fleet.resize(qMax(count, 0));
        return fleet;
    }
    fleet.reserve(count);
    for (int n = static_cast<int>(kinds); n < count; ++n) {
        const TDemoVehicle like = fleet[n % kinds];
        fleet.append(GrownVehicle(like, n));
    }
    return fleet;
}

QList<TCategory> DemoCategories(const QList<TDemoVehicle>& fleet)
{
    QList<TCategory> categories{
        {Category::ColdChain, 0, QStringLiteral("Хладилна верига"), kTipSearchGroup, QString(), QString()},
        {Category::Trucks, Category::ColdChain, QStringLiteral("Камиони"), 0, QString(), QString()},
        {Category::Vans, Category::ColdChain, QStringLiteral("Бусове"), 0, QString(), QString()},
        {Category::Plovdiv, 0, QStringLiteral("Пловдив"), 0, QString(), QString()},
        {Category::PlovdivDeliveries, Category::Plovdiv, QStringLiteral("Доставки"), 0, kDemoSendTo,
         QString()},
    };
    QHash<std::int64_t, QStringList> orders;
    for (const TDemoVehicle& v : fleet)
        orders[v.categoryId].append(IntToStr(v.id));
    for (TCategory& c : categories)
        c.usersOrder = orders.value(c.id).join(u',');
    return categories;
}

TDemoSeedSummary SeedDemoData(IServerStore& store, TDateTime now, int pbkdf2Iterations, int objects)
{
    TAdminAccount admin;
    admin.id = kDemoAdminId;
    admin.username = kDemoUsername;
    admin.password = HashPassword(kDemoPassword, pbkdf2Iterations);
    admin.name = QStringLiteral("Демо диспечер");
    admin.type = kAdminTypeMain;
    admin.rights = kDemoRights;
    admin.departPlace = PlaceName(DemoDepot());
    admin.arrivePlace = PlaceName(DemoShop());
    admin.rightsText = kDemoRightsText;

    const QList<TDemoVehicle> fleet = objects > 0 ? DemoFleet(objects) : DemoFleet();
    const QList<TCategory> categories = DemoCategories(fleet);
    TDemoSeedSummary summary;
    store.InTransaction([&]() {
        QString error;
        if (!store.SaveAdmin(admin, &error))
            throw TStoreError("cannot save the demo administrator: " + error.toStdString());
        for (const TCategory& c : categories)
            if (!store.SaveCategory(c, &error))
                throw TStoreError("cannot save a demo category: " + error.toStdString());
        // The demo fleet's histories first: each object stands at its last record.
        QList<TDemoHistory> histories;
        for (int i = 0; i < fleet.size() && i < kDemoHistoryObjects; ++i)
            histories.append(MakeDemoHistory(DemoHistoryPlanOf(fleet[i], i, now)));
        QList<std::int64_t> ids;
        ids.reserve(fleet.size());
        for (int i = 0; i < fleet.size(); ++i) {
            const TDemoPosition position = i < histories.size() && !histories[i].records.isEmpty()
                                               ? PositionAtEnd(histories[i])
                                               : PositionNow(fleet[i], i, now);
            store.SaveObject(TrackedObject(fleet[i], position, now));
            ids.append(fleet[i].id);
        }
        store.SetAdminObjects(admin.id, ids);
        store.SaveRoute(DemoRoute());
        store.SetRouteObjects(kDemoRouteId, ids);
        store.SetItemSchedule(kDepotItemId, kDemoDepotDays);
        store.SetItemSchedule(kShopItemId, kDemoShopDays);
        for (const TDemoVehicle& v : fleet)
            if (v.equipment == TDemoEquipment::Vt310)
                store.SaveTrackerProfile(v.id, DemoVt310Profile());
        // Grown vehicles never get records: only the histories' owners are cleared.
        for (int i = 0; i < histories.size(); ++i) {
            store.RemoveDeviceRecords(fleet[i].id);
            const TDemoHistory& history = histories[i];
            QList<TStoredDeviceRecord> records;
            records.reserve(history.records.size());
            for (const TDemoHistoryRecord& r : history.records)
                records.append({r.time, r.text});
            store.AddDeviceRecords(fleet[i].id, records);
            summary.records += static_cast<int>(records.size());
        }
        summary.categories = static_cast<int>(categories.size());
        summary.objects = static_cast<int>(fleet.size());
    });
    return summary;
}
