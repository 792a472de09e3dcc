#include "core/HistoryFixture.h"

#include "core/records/ProfileTokens.h"
#include "platform/Numbers.h"

#include <cmath>
#include <utility>

namespace {

// Kilometres per degree of latitude, and of longitude at the fixture's latitudes.
constexpr double kKmPerDegreeLat = 111.19;
constexpr double kKmPerDegreeLon = 81.72;
constexpr double kCourse = 45;  // degrees, north-east

// Record reasons: a timer record, and a position record.
constexpr int kReasonTimer = 0x01;
constexpr int kReasonPosition = 0x02;
// Inputs: accumulator connected (bit 0) and input 1, the ignition (bit 1).
constexpr int kInputsIgnitionOn = 0x03;
// Accumulator 0x83 x 0.1 V + 0.7 V with the ignition on: 13.8 V.
constexpr int kAccumulatorRunning = 0x83;
constexpr int kBattery = 0x29;  // 4.1 V
constexpr int kFuel = 200;
// Second analog input: 0x3C, and the two gap readings.
constexpr int kTemperatureReading = 0x3C;
constexpr int kTemperatureNone = 0x00;
constexpr int kTemperatureFault = 0xFF;

// Packed points of the fixture's profile: one every 2 s after the base.
constexpr int kPackedPointSeconds = 2;
constexpr int kPackedPoints = 5;
constexpr double kMillionths = 1000000;
// A record's position is kept to 1/1000 minute.
constexpr double kRecordUnitsPerDegree = 60000;

double RecordDegrees(double degrees)
{
    return static_cast<double>(Round(degrees * kRecordUnitsPerDegree)) / kRecordUnitsPerDegree;
}

// The degrees a packed line's base text ("%.5f") reads back as.
double FiveDecimals(double degrees)
{
    return StrToFloatDef(FloatToStrF(degrees, 5), 0);
}

// A packed line of five points from the record at `t`: the base at the
// record's position and four points kPackedPointSeconds apart along the
// drive. The points the interpretation must find are added to `points`.
QString PackedLine(const THistoryFixtureOptions& o, double secondsFromStart,
                   std::vector<TCarCoordinates>& points, int ceIndex, double speed)
{
    double lat = 0;
    double lon = 0;
    HistoryFixturePosition(o, secondsFromStart, lat, lon);
    const double baseLat = FiveDecimals(lat);
    const double baseLon = FiveDecimals(lon);
    PackedLineBuilder line(IncSecond(o.start, static_cast<std::int64_t>(secondsFromStart)), baseLat,
                           baseLon);
    points.push_back({ceIndex, true, baseLat, baseLon, speed, kCourse, 0});
    for (int k = 1; k < kPackedPoints; ++k) {
        double pointLat = 0;
        double pointLon = 0;
        HistoryFixturePosition(o, secondsFromStart + k * kPackedPointSeconds, pointLat, pointLon);
        // The point lies at base - delta.
        const int dlat = static_cast<int>(Round((baseLat - pointLat) * kMillionths));
        const int dlon = static_cast<int>(Round((baseLon - pointLon) * kMillionths));
        line.Delta(k, dlat, dlon);
        points.push_back({ceIndex, true, baseLat - dlat / kMillionths, baseLon - dlon / kMillionths,
                          speed, kCourse, 0});
    }
    return line.Text();
}

}  // namespace

void HistoryFixturePosition(const THistoryFixtureOptions& options, double seconds, double& latitude,
                            double& longitude)
{
    const double km = options.speed * seconds / 3600;
    const double along = km / std::sqrt(2.0);
    latitude = options.latitude + along / kKmPerDegreeLat;
    longitude = options.longitude + along / kKmPerDegreeLon;
}

THistoryFixture MakeHistoryFixture(const THistoryFixtureOptions& o)
{
    THistoryFixture f;
    f.records = o.records;
    double lastSpeed = 0;
    for (int i = 0; i < o.records; ++i) {
        const double seconds = static_cast<double>(i) * o.secondsPerRecord;
        const bool fix = i >= o.withoutFixFirst;
        const bool timer = o.timerEvery > 0 && i % o.timerEvery == 0;
        double lat = 0;
        double lon = 0;
        if (fix) {
            HistoryFixturePosition(o, seconds, lat, lon);
            lat = RecordDegrees(lat);
            lon = RecordDegrees(lon);
        }
        const double speed = fix ? o.speed : 0;
        int temperature = kTemperatureReading;
        if (o.temperatureGaps) {
            static constexpr int kCycle[] = {kTemperatureReading, kTemperatureNone,
                                             kTemperatureFault};
            temperature = kCycle[i % 3];
        }
        FullRecordBuilder b;
        b.Time(IncSecond(o.start, static_cast<std::int64_t>(seconds)))
            .GpsStatus(fix ? 0x80 : 0x00)
            .Reason(timer ? kReasonTimer : kReasonPosition)
            .Type(0)
            .Position(lat, lon)
            .Speed(speed)
            .Course(fix ? kCourse : 0)
            .Inputs(kInputsIgnitionOn)
            .Battery(kBattery)
            .Accumulator(kAccumulatorRunning)
            .Analog2(temperature)
            .Fuel(kFuel);
        f.lines.append(b.Text());
        f.track.push_back({i, false, lat, lon, speed, fix ? kCourse : 0, 0});
        if (timer)
            f.timerRecords.push_back(i);
        lastSpeed = speed;

        const bool last = i == o.records - 1;
        if (i == 0 && o.packedWithoutCount) {
            std::vector<TCarCoordinates> none;
            QString line = PackedLine(o, seconds, none, i + 1, speed);
            line.truncate(line.lastIndexOf(QLatin1Char('\t')));
            f.lines.append(line);
            ++f.packedLines;
        }
        // A packed line's base must lie near the record before it: none after a
        // record without a fix.
        if (o.packedEvery > 0 && fix && !last && i % o.packedEvery == o.packedEvery - 1) {
            f.lines.append(PackedLine(o, seconds, f.track, i + 1, speed));
            ++f.packedLines;
        }
    }
    if (o.trailingPacked && o.records > 0) {
        std::vector<TCarCoordinates> dropped;
        const double seconds = static_cast<double>(o.records - 1) * o.secondsPerRecord;
        f.lines.append(PackedLine(o, seconds, dropped, o.records, lastSpeed));
        ++f.packedLines;
    }
    if (o.startFuelTrailer)
        f.lines.append(QStringLiteral("start_fuel=") + FloatToStr(o.startFuel));
    return f;
}

ProfileLineBuilder HistoryFixtureProfile()
{
    ProfileLineBuilder b;
    const std::pair<TProfileToken, const char*> tokens[] = {
        {pt_id, "1301"},
        {pt_uid, "358480081239999"},
        {pt_model, "Бус"},
        {pt_driver, "Петър Иванов"},
        {pt_THEMPERATURE_FACTOR, "0.5"},
        {pt_THEMPERATURE_ZERO, "80"},
        {pt_ACC_FACTOR, "0.1"},
        {pt_ACC_MIN, "11.5"},
        {pt_NEXT_ACC_FACTOR, "0.1"},
        {pt_ENGINE_MIN, "13.2"},
        {pt_ENGINE_HIS, "12.9"},
        {pt_ANALOG_EMPTY, "10"},
        {pt_ANALOG_MIDDLE, "120"},
        {pt_ANALOG_FULL, "230"},
        {pt_ANALOG_MAX, "300"},
        {pt_fuel_type, "1"},
        {pt_digIN1, "Запалване|Вкл.|Изкл.|00CC00|FF0000|0|0|1|1|0|0|0|3"},
        {pt_ignition_from, "1"},
        {pt_speed_factor, "1"},
        {pt_log_time_interval, "2,2"},
        {pt_inPlaceSpeed, "5"},
        {pt_main_type, "0"},
        {pt_max_speed, "250"},
        {pt_max_speed_red, "110"},
    };
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return b;
}
