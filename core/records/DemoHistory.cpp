#include "core/records/DemoHistory.h"

#include "core/base/Geo.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kHistorySeconds = 72 * kSecondsPerHour;
constexpr std::int64_t kParkedRecordSeconds = 600;
constexpr std::int64_t kDrivingRecordSeconds = 60;
constexpr std::int64_t kThermometerSeconds = 300;
// Thermometer records come half a minute after the minute, between positions.
constexpr std::int64_t kThermometerOffsetSeconds = 30;

// The timeline, from the history's first moment.
constexpr std::int64_t kFirstDepartureSeconds = 26 * kSecondsPerHour;
constexpr std::int64_t kVariantShiftSeconds = 7 * kSecondsPerMinute;
constexpr int kVariantShifts = 12;
constexpr std::int64_t kStopSeconds = 25 * kSecondsPerMinute;
constexpr std::int64_t kRefuelAfterSeconds = 8 * kSecondsPerMinute;
constexpr std::int64_t kDropAfterArrivalSeconds = 9 * kSecondsPerHour;
constexpr std::int64_t kSecondTripAfterArrivalSeconds = 20 * kSecondsPerHour;

// The stop lies this share of the way, the customer this far from the arrival place.
constexpr double kStopShare = 0.45;
constexpr double kCustomerNorth = 0.045;  // degrees
constexpr double kCustomerEast = 0.06;
// How far the roads bend away from the straight line, as a share of its length.
constexpr double kMainRoadBend = 0.06;
constexpr double kCustomerRoadBend = 0.2;

// Road speeds, km/h: town limits near the places, a cruise that wanders.
constexpr double kTownSpeed = 48;
constexpr double kTownKm = 3;
constexpr double kCruiseSpeed = 84;
constexpr double kCruiseSwing = 9;
constexpr double kStartSpeeds[] = {22, 41};  // the first minutes after departure

// Fuel: litres per km on the road, the start level, the refuel and the drop.
constexpr double kLitresPerKm = kDemoLitresPerKm;
constexpr double kStartLitres = 150;
constexpr double kRefuelLitres = 120;
constexpr double kTankReserve = 12;  // a refuel stops this short of the brim
constexpr double kDropLitres = 42;

// Chamber temperatures wander by this much over three hours.
constexpr double kChamberSwing = 0.8;
constexpr double kChamberPeriodSeconds = 3 * kSecondsPerHour;

// Record bytes: GPS status of a valid fix (bit 7); reasons timer and status,
// type ignition change; inputs: bit 0 accumulator connected, bit 1 ignition.
constexpr int kStatusValidFix = 0x80;
constexpr int kReasonTimer = 0x01;
constexpr int kReasonStatus = 0x08;
constexpr int kTypeIgnition = 0x04;
constexpr int kInputsParked = 0x01;
constexpr int kInputsDriving = 0x03;

struct TPlace {
    double latitude = 0;
    double longitude = 0;
};

// One position record before it is written.
struct TSample {
    TDateTime time = 0;
    double latitude = 0, longitude = 0;
    double speed = 0, course = 0;
    bool ignition = false;
    int reason = kReasonTimer;
    int type = 0;
    int fuel = 0;  // sensor reading
};

// `seconds` after `t`, as the same moment read from a record's date and time
// parts, so times compare equal to the client's.
TDateTime Later(TDateTime t, std::int64_t seconds)
{
    const TDateTimeParts p = DecodeDateTime(IncSecond(t, seconds));
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
}

// A position as the client reads it back from the record's NMEA texts.
TPlace ReadBack(double latitude, double longitude)
{
    return {StrToFloatDef(NmeaToDegreesText(NmeaLatitudeText(latitude), true), 0),
            StrToFloatDef(NmeaToDegreesText(NmeaLongitudeText(longitude), true), 0)};
}

int FuelReading(double litres)
{
    const double half = kDemoTankLitres / 2;
    const double below = kDemoFuelMiddleReading - kDemoFuelEmptyReading;
    const double above = kDemoFuelFullReading - kDemoFuelMiddleReading;
    const double reading = litres < half ? kDemoFuelEmptyReading + litres * below / half
                                         : kDemoFuelMiddleReading + (litres - half) * above / half;
    return static_cast<int>(std::clamp<std::int64_t>(Round(reading), kDemoFuelEmptyReading,
                                                     kDemoFuelFullReading - 1));
}

double CourseDegrees(const TPlace& from, const TPlace& to)
{
    const double north = to.latitude - from.latitude;
    const double east = (to.longitude - from.longitude) * std::cos(DegToRad(from.latitude));
    if (north == 0 && east == 0)
        return 0;
    double degrees = RadToDeg(std::atan2(east, north));
    if (degrees < 0)
        degrees += 360;
    const auto whole = static_cast<double>(Round(degrees));
    return whole >= 360 ? 0 : whole;
}

class TBuilder {
public:
    TBuilder(const TDemoHistoryPlan& plan, TDateTime first) : plan_(plan), now_(first)
    {
        litres_ = kStartLitres + 7 * (plan.variant % 10);
        place_ = {plan.departLatitude, plan.departLongitude};
    }

    TDateTime Now() const { return now_; }
    double Litres() const { return litres_; }

    // Parked where the vehicle stands, a record every ten minutes from `from`
    // until `until` (exclusive); with `drop`, fuel goes missing at the first
    // record at or after `dropAt`.
    void Park(TDateTime from, TDateTime until, TDateTime dropAt = 0, TDemoFuelChange* drop = nullptr)
    {
        for (now_ = from; now_ < until; now_ = Later(now_, kParkedRecordSeconds)) {
            if (drop && now_ >= dropAt && drop->time == 0) {
                const double before = DemoFuelLitres(FuelReading(litres_));
                litres_ -= kDropLitres + plan_.variant % 5;
                drop->time = now_;
                drop->litres = DemoFuelLitres(FuelReading(litres_)) - before;
            }
            Add(Standing(kReasonTimer, 0, false));
        }
        now_ = until;
    }

    // Drives along `path` (from where the vehicle stands) to its last point;
    // `trip` gathers the distance and the times.
    void Drive(const std::vector<TPlace>& path, TDemoTrip& trip, bool firstLeg)
    {
        Add(Standing(kReasonStatus, kTypeIgnition, true));
        if (firstLeg) {
            trip.start = now_;
            lastRead_ = ReadBack(place_.latitude, place_.longitude);
        }
        std::vector<double> lengths;
        double total = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            lengths.push_back(PointsDistanceKm(MapPoint(path[i - 1].latitude, path[i - 1].longitude),
                                               MapPoint(path[i].latitude, path[i].longitude)));
            total += lengths.back();
        }
        double along = 0;
        for (int minute = 0;; ++minute) {
            const double left = total - along;
            double speed = kCruiseSpeed + kCruiseSwing * std::sin(minute / 9.0 + plan_.variant);
            if (minute < static_cast<int>(std::size(kStartSpeeds)))
                speed = kStartSpeeds[minute];
            else if (along < kTownKm || left < kTownKm)
                speed = std::min(speed, kTownSpeed);
            const double step = speed * kDrivingRecordSeconds / kSecondsPerHour;
            now_ = Later(now_, kDrivingRecordSeconds);
            if (step >= left) {
                litres_ -= left * kLitresPerKm;
                Move(path.back(), trip);
                break;
            }
            along += step;
            double at = along;
            size_t segment = 0;
            while (segment + 1 < lengths.size() && at > lengths[segment]) {
                at -= lengths[segment];
                ++segment;
            }
            const double share = lengths[segment] > 0 ? at / lengths[segment] : 1;
            const TPlace& a = path[segment];
            const TPlace& b = path[segment + 1];
            const TPlace next{a.latitude + (b.latitude - a.latitude) * share,
                              a.longitude + (b.longitude - a.longitude) * share};
            course_ = CourseDegrees(place_, next);
            litres_ -= step * kLitresPerKm;
            // Speeds with one decimal, as the trackers send them.
            speed_ = static_cast<double>(Round(speed * 10)) / 10;
            Move(next, trip);
            Add(Sample(kReasonTimer, 0, true));
        }
        speed_ = 0;
        Add(Standing(kReasonStatus, kTypeIgnition, false));
        trip.end = now_;
    }

    // Stands with the ignition off on the way, a record every minute, and
    // fills the tank part of the way through.
    void Stop(std::int64_t seconds, TDemoFuelChange& refuel)
    {
        const TDateTime until = Later(now_, seconds);
        const TDateTime fillAt = Later(now_, kRefuelAfterSeconds);
        for (now_ = Later(now_, kDrivingRecordSeconds); now_ < until;
             now_ = Later(now_, kDrivingRecordSeconds)) {
            if (now_ >= fillAt && refuel.time == 0) {
                const double before = DemoFuelLitres(FuelReading(litres_));
                litres_ = std::min(litres_ + kRefuelLitres, kDemoTankLitres - kTankReserve);
                refuel.time = now_;
                refuel.litres = DemoFuelLitres(FuelReading(litres_)) - before;
            }
            Add(Standing(kReasonTimer, 0, false));
        }
        now_ = until;
    }

    const std::vector<TSample>& Samples() const { return samples_; }

private:
    TSample Standing(int reason, int type, bool ignition)
    {
        speed_ = 0;
        return Sample(reason, type, ignition);
    }

    TSample Sample(int reason, int type, bool ignition) const
    {
        TSample s;
        s.time = now_;
        s.latitude = place_.latitude;
        s.longitude = place_.longitude;
        s.speed = speed_;
        s.course = course_;
        s.ignition = ignition;
        s.reason = reason;
        s.type = type;
        s.fuel = FuelReading(litres_);
        return s;
    }

    void Move(const TPlace& to, TDemoTrip& trip)
    {
        place_ = to;
        const TPlace read = ReadBack(to.latitude, to.longitude);
        trip.distanceKm += DistanceKm(lastRead_.latitude, lastRead_.longitude, read.latitude,
                                      read.longitude);
        lastRead_ = read;
    }

    void Add(const TSample& s) { samples_.push_back(s); }

    const TDemoHistoryPlan& plan_;
    TDateTime now_;
    TPlace place_;
    TPlace lastRead_;
    double speed_ = 0;
    double course_ = 0;
    double litres_ = 0;
    std::vector<TSample> samples_;
};

// A way between two places that bends a little away from the straight line.
std::vector<TPlace> Road(const TPlace& from, const TPlace& to, double bend)
{
    const double north = to.latitude - from.latitude;
    const double east = to.longitude - from.longitude;
    std::vector<TPlace> road{from};
    for (const double share : {0.25, 0.5, 0.75}) {
        const double off = bend * std::sin(share * std::numbers::pi);
        road.push_back({from.latitude + north * share - east * off,
                        from.longitude + east * share + north * off});
    }
    road.push_back(to);
    return road;
}

// The point `share` of the way along a road (by its vertices' straight pieces).
TPlace PointOf(const std::vector<TPlace>& road, double share)
{
    std::vector<double> lengths;
    double total = 0;
    for (size_t i = 1; i < road.size(); ++i) {
        lengths.push_back(DistanceKm(road[i - 1].latitude, road[i - 1].longitude, road[i].latitude,
                                     road[i].longitude));
        total += lengths.back();
    }
    double at = total * share;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (at <= lengths[i] && lengths[i] > 0) {
            const double f = at / lengths[i];
            return {road[i].latitude + (road[i + 1].latitude - road[i].latitude) * f,
                    road[i].longitude + (road[i + 1].longitude - road[i].longitude) * f};
        }
        at -= lengths[i];
    }
    return road.back();
}

// Thermometer readings in the records' steps of half a degree.
double ChamberReading(double set, std::int64_t second, int variant)
{
    const double t = set + kChamberSwing * std::sin(2 * std::numbers::pi * static_cast<double>(second) /
                                                        kChamberPeriodSeconds +
                                                    variant);
    return static_cast<double>(RoundHalfEven(t * 2)) / 2;
}

}  // namespace

double DemoFuelLitres(int reading)
{
    // The client shows, and reads back, whole litres.
    return static_cast<double>(Round(AnalogFuelLevel(reading, kDemoTankLitres, kDemoFuelFullReading,
                                                     kDemoFuelMiddleReading, kDemoFuelEmptyReading)));
}

TDemoHistory MakeDemoHistory(const TDemoHistoryPlan& plan)
{
    // Whole minutes, so the records fall on the minute.
    const TDateTime day = DateOf(plan.end);
    const std::int64_t seconds = SecondsBetween(plan.end, day);
    const TDateTime end = Later(day, seconds - seconds % kSecondsPerMinute);
    const TDateTime first = Later(end, -kHistorySeconds);
    const TPlace depart{plan.departLatitude, plan.departLongitude};
    const TPlace arrive{plan.arriveLatitude, plan.arriveLongitude};
    const TPlace customer{arrive.latitude + kCustomerNorth, arrive.longitude + kCustomerEast};
    const std::vector<TPlace> road = Road(depart, arrive, kMainRoadBend);
    const TPlace stopPlace = PointOf(road, kStopShare);
    std::vector<TPlace> legA{depart};
    std::vector<TPlace> legB{stopPlace};
    {
        // Split the road at the stop.
        double total = 0;
        std::vector<double> at{0};
        for (size_t i = 1; i < road.size(); ++i) {
            total += DistanceKm(road[i - 1].latitude, road[i - 1].longitude, road[i].latitude,
                                road[i].longitude);
            at.push_back(total);
        }
        for (size_t i = 1; i + 1 < road.size(); ++i)
            (at[i] < total * kStopShare ? legA : legB).push_back(road[i]);
        legA.push_back(stopPlace);
        legB.push_back(arrive);
    }

    TDemoHistory history;
    TDemoTrip firstTrip;
    TDemoTrip secondTrip;
    TBuilder b(plan, first);
    const std::int64_t shift = (plan.variant % kVariantShifts) * kVariantShiftSeconds;
    b.Park(first, Later(first, kFirstDepartureSeconds + shift));
    b.Drive(legA, firstTrip, true);
    history.stop.start = b.Now();
    history.stop.latitude = stopPlace.latitude;
    history.stop.longitude = stopPlace.longitude;
    b.Stop(kStopSeconds, history.refuel);
    history.stop.end = b.Now();
    b.Drive(legB, firstTrip, false);
    const TDateTime arrived = b.Now();
    b.Park(Later(arrived, kParkedRecordSeconds), Later(arrived, kSecondTripAfterArrivalSeconds),
           Later(arrived, kDropAfterArrivalSeconds), &history.drop);
    b.Drive(Road(arrive, customer, kCustomerRoadBend), secondTrip, true);
    b.Park(Later(b.Now(), kParkedRecordSeconds), Later(end, 1));
    history.trips = {firstTrip, secondTrip};

    // Position records and thermometer records in time order; a thermometer
    // record carries the position and speed of the record before it.
    const std::vector<TSample>& samples = b.Samples();
    const int accumulatorRunning = DemoAccumulatorReading(kDemoAccumulatorRunning, true);
    const int accumulatorParked = DemoAccumulatorReading(kDemoAccumulatorParked, false);
    history.records.reserve(static_cast<qsizetype>(samples.size() + kHistorySeconds / kThermometerSeconds + 1));
    size_t next = 0;
    std::int64_t thermometerSecond = kThermometerOffsetSeconds;
    TDateTime thermometerAt = Later(first, thermometerSecond);
    const auto addThermometer = [&](const TSample& at) {
        TDemoThermometerReading reading;
        reading.time = thermometerAt;
        reading.chamber1 = ChamberReading(plan.chamber1, thermometerSecond, plan.variant);
        reading.chamber2 = plan.thermometer2 != 0
                               ? ChamberReading(plan.chamber2, thermometerSecond, plan.variant + 1)
                               : 0;
        history.thermometers.append(reading);
        FullRecordBuilder record;
        record.GpsStatus(kStatusValidFix)
            .Time(thermometerAt)
            .Position(at.latitude, at.longitude)
            .Speed(at.speed)
            .Course(at.course)
            .Thermometers(plan.thermometer1, reading.chamber1, plan.thermometer2, reading.chamber2);
        history.records.append({thermometerAt, record.Text()});
        thermometerSecond += kThermometerSeconds;
        thermometerAt = Later(first, thermometerSecond);
    };
    for (; next < samples.size(); ++next) {
        const TSample& s = samples[next];
        while (next > 0 && thermometerAt < s.time && thermometerAt <= end)
            addThermometer(samples[next - 1]);
        FullRecordBuilder record;
        record.GpsStatus(kStatusValidFix)
            .Reason(s.reason)
            .Type(s.type)
            .Time(s.time)
            .Position(s.latitude, s.longitude)
            .Speed(s.speed)
            .Course(s.course)
            .Inputs(s.ignition ? kInputsDriving : kInputsParked)
            .Battery(0)
            .Accumulator(s.ignition ? accumulatorRunning : accumulatorParked)
            .Analog2(0)
            .Fuel(s.fuel)
            .ExtensionHeader(0)
            .ExtensionFlags(0);
        history.records.append({s.time, record.Text()});
    }
    while (!samples.empty() && thermometerAt <= end)
        addThermometer(samples.back());
    history.startFuel = samples.empty() ? 0 : DemoFuelLitres(samples.front().fuel);
    if (!samples.empty()) {
        const TSample& last = samples.back();
        TDemoHistoryEnd& e = history.end;
        e.time = history.records.last().time;
        e.latitude = last.latitude;
        e.longitude = last.longitude;
        e.speed = last.speed;
        e.course = last.course;
        e.ignition = last.ignition;
        e.fuel = last.fuel;
        e.ignitionChanged = samples.front().time;
        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i].ignition != samples[i - 1].ignition)
                e.ignitionChanged = samples[i].time;
    }
    return history;
}

int DemoAccumulatorReading(double volts, bool ignition)
{
    const double alternator = AccumulatorVolts(QStringLiteral("0"), ignition, false, kDemoAccumulatorVoltsPerStep);
    return static_cast<int>(Round((volts - alternator) / kDemoAccumulatorVoltsPerStep));
}
