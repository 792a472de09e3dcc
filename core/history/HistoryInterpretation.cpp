#include "core/history/HistoryInterpretation.h"

#include "core/history/FuelPasses.h"
#include "core/history/GpsCorrection.h"
#include "core/history/HistoryLines.h"
#include "core/history/RecordReadAhead.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/ValueFormatters.h"
#include "platform/Numbers.h"
#include "platform/Prefetch.h"
#include "platform/SafeFile.h"
#include "platform/VectorState.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace {

// The driver key of no driver, and the code before any key was read.
const QString kNoDriverCode = QStringLiteral("0101");
const QString kDriverCodeUnread = QStringLiteral("...");
// The driver name while a driver list is given but no key has been read.
const QString kUnknownDriverName = QStringLiteral("Unknown");
// The temperature text that fills gaps before any reading.
const QString kFirstTemperatureText = QStringLiteral("20");
// Raw second-analog readings that are gaps: no reading, and a sensor fault.
constexpr int kTemperatureNone = 0;
constexpr int kTemperatureFault = 255;

// Events at or above this speed (km/h) or this course are dropped.
constexpr double kSpeedLimit = 230;
constexpr double kCourseLimit = 361;

// The timer rule clears states when a main type 0 device sent no timer
// record for longer than this.
constexpr std::int64_t kTimerRuleSeconds = 600;
constexpr int kMainTypeTimerRule = 0;
// Main type 100 devices send events without voltages or temperature: those are kept.
constexpr int kMainTypeKeepsBareEvents = 100;

// The second analog input is a fuel sensor.
constexpr int kAnalog2IsFuel = 1;
// The CAN tank's litres come through the CAN calibration table.
constexpr int kCanTankThroughTable = 2;

// JumpAllowed: moves up to this (degrees) are always plausible, and after a
// corrected position up to the second limit.
constexpr double kJumpPlain = 1;
constexpr double kJumpAfterFix = 7;
// The region where any jump is allowed, in units of 1/10000 degree (rounded
// half to even): longitude -10 .. 22, latitude 36 .. 45.5, upper bounds open.
constexpr double kBoxUnitsPerDegree = 10000;
constexpr std::int64_t kBoxLonMin = -100000;
constexpr std::int64_t kBoxLonMax = 220000;
constexpr std::int64_t kBoxLatMin = 360000;
constexpr std::int64_t kBoxLatMax = 455000;

// IsGoodGpsPoint's region, degrees.
constexpr double kGoodLatMin = 30;
constexpr double kGoodLatMax = 70;
constexpr double kGoodLonMin = -15;
constexpr double kGoodLonMax = 90;

// Bit6PositionOk: BIT6 positions below this latitude or longitude are bad.
constexpr double kBit6Min = 10;

constexpr std::int64_t kSecondsPerMinute = 60;

// What JumpAllowed reads of the last good event.
struct TJumpReference {
    bool valid = false;  // false before any good event ("-NOT VALID-")
    bool fixed_gps = false;
    double r_lat = 0;
    double r_lon = 0;
};

std::int64_t BoxUnits(double degrees)
{
    return Round(degrees * kBoxUnitsPerDegree);
}

bool InJumpBox(double lat, double lon)
{
    const std::int64_t x = BoxUnits(lon);
    const std::int64_t y = BoxUnits(lat);
    return x >= kBoxLonMin && x < kBoxLonMax && y >= kBoxLatMin && y < kBoxLatMax;
}

bool JumpAllowedFrom(const TJumpReference& d, double lat, double lon)
{
    if (!d.valid)
        return true;
    const double dlat = std::fabs(lat - d.r_lat);
    const double dlon = std::fabs(lon - d.r_lon);
    if ((d.fixed_gps && dlat < kJumpAfterFix && dlon < kJumpAfterFix) ||
        (dlat <= kJumpPlain && dlon <= kJumpPlain))
        return true;
    return InJumpBox(lat, lon) || InJumpBox(d.r_lat, d.r_lon);
}

void AppendNumber(QByteArray& text, std::int64_t value)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, static_cast<qsizetype>(r.ptr - digits));
}

// The start fuel of the trailer: the last line's first TAB-separated field,
// the text after its first "=" read as a number.
double TrailerStartFuel(QStringView last)
{
    const qsizetype tab = last.indexOf(u'\t');
    const QStringView field = tab < 0 ? last : last.first(tab);
    const qsizetype eq = field.indexOf(u'=');
    return eq < 0 ? 0 : StrToFloatDef(field.sliced(eq + 1), 0);
}

// The state the interpretation carries from one history line to the next.
class TInterpreter {
public:
    TInterpreter(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk, bool strictDate,
                 const TDriversRemoteList& drivers, TRecordReadAhead* ahead)
        : kind_(kind), profile_(profile), bulk_(bulk), strictDate_(strictDate), drivers_(drivers),
          ahead_(ahead),
          driverName_(drivers.empty() ? profile.driver : kUnknownDriverName)
    {
        previous_.tip = kNotValidTip;
    }

    void Line(QStringView line, int index);
    void Finish();
    const QByteArray& Log() const { return log_; }

private:
    void PackedLine(TPackedResult read, const TPackedLine& packed);
    void Driver(TCarEvent& a);
    void FlowMeter(TCarEvent& a);
    void Engine(const TCarEvent& a);
    void TimerRule(const TCarEvent& a);
    void ClearStatesBackTo(int timerIndex);
    void GpsCorrection(TCarEvent& a);
    int Temperature(TCarEvent& a);
    void Values(TCarEvent& a) const;
    bool Accepted(const TCarEvent& a, int rawTemperature) const;

    int kind_;
    const TUserInfo& profile_;
    TBulkEventsStructure& bulk_;
    bool strictDate_;
    const TDriversRemoteList& drivers_;
    // The full records' own parts read ahead; null for the short records.
    TRecordReadAhead* ahead_;

    int b_ = 0;  // accepted events; entry b_ of bss holds the states of the record being read
    TCarEvent current_;  // the record being read
    bool currentUsed_ = false;  // current_ holds a record: cleared before the next is read
    // The parser's previous event: only what reading a record takes from it.
    TCarEvent previous_;

    QString driverCode_ = kDriverCodeUnread;
    QString driverName_;
    QString driverId_;
    QString lastFoundCode_, lastFoundId_, lastFoundName_;

    double flowIn_ = 0, flowOut_ = 0;
    QString flowSensor1_, flowSensor2_;

    bool engine_ = false;
    bool decided_ = false;
    bool backFilled_ = false;

    int timerIndex_ = 0;
    TDateTime timerTime_ = 0;  // the zero date before the first timer record
    bool suppress_ = false;
    // Entries timerIndex_ .. clearedTop_ hold cleared states and nothing has
    // set one since: a clearing stops there. Only the back-fill of the engine
    // state and the event being read write states of entries already passed.
    int clearedTop_ = -1;

    TJumpReference lastGood_;
    double goodLat_ = 0, goodLon_ = 0;
    bool pendingFill_ = false;

    QString lastTemperature_ = kFirstTemperatureText;
    QByteArray log_;
};

void TInterpreter::Line(QStringView line, int index)
{
    // A full record read ahead, or none.
    TFullRecordOwnParts* own = nullptr;
    if (ahead_) {
        TLineAhead& read = ahead_->TakeLine(index);
        if (const auto* packed = std::get_if<TPackedLineAhead>(&read)) {
            PackedLine(PackedLineAfter(previous_, packed->read, packed->line), packed->line);
            return;
        }
        own = &std::get<TFullRecordOwnParts>(read);
    } else if (IsPackedLine(line)) {
        TPackedLine packed;
        const TPackedResult read = DecodePackedLine(line, previous_, profile_, packed);
        PackedLine(read, packed);
        return;
    }
    // Kinds other than the two record formats read no record.
    if (kind_ != 1 && kind_ != 2)
        return;
    auto& bss = bulk_.bss;
    // The entry a few records on is memory no cache holds: asked for now, it
    // is at hand by the time it is cleared and filled.
    if (static_cast<size_t>(b_) + kPrefetchAhead < bss.capacity()) {
        const TBulkSubStructure* ahead = bss.data() + b_ + kPrefetchAhead;
        PrefetchBytesForWrite(ahead, ahead + 1);
    }
    if (bss.size() == static_cast<size_t>(b_))
        bss.emplace_back();
    // The record is read into the working event and its entry takes what a
    // history keeps of it once it is accepted; a record that is not
    // accepted leaves its states in the entry for the next one to overwrite.
    TCarEvent& a = current_;
    if (currentUsed_) {
        // Made fresh in place: an assignment of a fresh event would build
        // one beside it, swap every text and copy the numbers twice.
        static_assert(std::is_nothrow_default_constructible_v<TCarEvent>);
        std::destroy_at(&a);
        std::construct_at(&a);
    }
    currentUsed_ = true;
    const bool read =
        own ? ParseFullRecordIntoFresh(*own, profile_, strictDate_, previous_, a)
            : ParseRecordIntoFresh(kind_, profile_, line, strictDate_, previous_, a);
    if (!read)
        return;
    // The next record continues from this one as read, before the steps
    // below change it.
    if (ahead_)
        TakeFullRecordInputs(previous_, a);
    else
        TakeParserInputs(previous_, a);
    a.string_index = index;

    Driver(a);
    FlowMeter(a);
    a.driverREMOTE = driverCode_;
    a.driverNAME = driverName_;
    a.driverDBID = driverId_;
    a.fixed_gps = false;
    Engine(a);
    if (profile_.main_type == kMainTypeTimerRule)
        TimerRule(a);
    decided_ = false;
    TBulkSubStructure& entry = bss[static_cast<size_t>(b_)];
    entry.Dig1Status = a.dig1;
    entry.ArmStatus = a.dig2;
    entry.TamperStat = a.dig3;
    if (profile_.HAS_GPS && FixInvalidGpsCoordinates)
        GpsCorrection(a);
    const int t = Temperature(a);
    Values(a);
    if (!Accepted(a, t))
        return;
    bulk_.gps.push_back({b_, false, a.r_lat, a.r_lon, a.r_speed, a.r_direction, 0});
    // Entries one after another mostly carry the same driver and counters:
    // they share one block of those texts.
    const THistoryEvent* before = b_ > 0 ? &bss[static_cast<size_t>(b_ - 1)].CarEvents : nullptr;
    entry.CarEvents = THistoryEvent(std::move(a), before);
    ++b_;
}

void TInterpreter::PackedLine(TPackedResult read, const TPackedLine& packed)
{
    if (read != TPackedResult::Read)
        return;
    // The points belong to the next accepted event; they carry the previous
    // event's speed and course.
    for (int k = 0; k < packed.count; ++k) {
        const TPackedPoint& p = packed.points[static_cast<size_t>(k)];
        bulk_.gps.push_back({b_, true, packed.lat - p.dlat, packed.lon - p.dlon, previous_.r_speed,
                             previous_.r_direction, 0});
    }
}

void TInterpreter::Driver(TCarEvent& a)
{
    if (!a.generated_by.Has(evr_mk2_NewDriver))
        return;
    driverId_.clear();
    driverCode_.clear();
    if (!profile_.HAS_DRIVERS) {
        driverName_ = profile_.driver;
        return;
    }
    driverName_.clear();
    driverCode_ = a.driverREMOTE;
    if (DriverLookup(drivers_, driverCode_, driverName_, driverId_, a.addedDT)) {
        lastFoundCode_ = driverCode_;
        lastFoundId_ = driverId_;
        lastFoundName_ = driverName_;
        return;
    }
    if (!IsDriverCategory(profile_.category))
        return;
    if (!lastFoundId_.isEmpty()) {
        driverCode_ = lastFoundCode_;
        driverId_ = lastFoundId_;
        driverName_ = lastFoundName_;
    } else {
        driverCode_ = kNoDriverCode;
    }
}

void TInterpreter::FlowMeter(TCarEvent& a)
{
    // Events without a flow reading carry the last one.
    if (a.generated_by.Has(evr_mk2_Debitomer) || a.generated_by.Has(evr_mk2_DebitomerMY)) {
        flowIn_ = a.d_fuel_IN;
        flowOut_ = a.d_fuel_OUT;
        flowSensor1_ = a.d_sensor1_org;
        flowSensor2_ = a.d_sensor2_org;
    }
    a.d_fuel_IN = flowIn_;
    a.d_fuel_OUT = flowOut_;
    a.d_sensor1_org = flowSensor1_;
    a.d_sensor2_org = flowSensor2_;
}

void TInterpreter::Engine(const TCarEvent& a)
{
    auto& bss = bulk_.bss;
    // The accumulator volts with one decimal, rounded half to even.
    const double volts = static_cast<double>(Round(
                             AccumulatorVolts(a.vacc, a.ign, false, profile_.ACC_FACTOR) * 10)) /
                         10;
    if (profile_.ign_On_eng_On) {
        engine_ = a.ign;
        decided_ = true;
    } else {
        // Between the two thresholds the engine keeps its state.
        if (volts >= profile_.ENGINE_MIN) {
            engine_ = true;
            decided_ = true;
        }
        if (volts <= profile_.ENGINE_HIS) {
            engine_ = false;
            decided_ = true;
        }
    }
    TBulkSubStructure& entry = bss[static_cast<size_t>(b_)];
    if (!a.ign && profile_.ign_calc) {
        engine_ = false;
        decided_ = true;
        entry.EngineStatus = false;
    } else {
        entry.EngineStatus = engine_;
    }
    if (decided_ && !backFilled_) {
        // The events before the first decided one had the other state.
        backFilled_ = true;
        for (int j = 0; j < b_; ++j)
            bss[static_cast<size_t>(j)].EngineStatus = !engine_;
        clearedTop_ = timerIndex_ - 1;
    }
}

void TInterpreter::TimerRule(const TCarEvent& a)
{
    const TSetLogreason& r = a.generated_by;
    if (r.Has(evr_stat_Ignition) || r.Has(evr_arm_Door) || r.Has(evr_stat_MyEngineStop))
        suppress_ = true;
    // Before the first timer record the reference is the zero date, so the
    // rule clears back to entry 0 from the first record on.
    if (SecondsBetween(a.addedDT, timerTime_) > kTimerRuleSeconds && !suppress_) {
        AppendNumber(log_, b_);
        log_.append("..", 2);
        AppendNumber(log_, timerIndex_);
        log_.append("\r\n", 2);
        ClearStatesBackTo(timerIndex_);
    }
    if (r.Has(evr_Timer)) {
        timerTime_ = a.addedDT;
        timerIndex_ = b_;
        suppress_ = false;
        clearedTop_ = b_ - 1;
    }
}

void TInterpreter::ClearStatesBackTo(int timerIndex)
{
    auto& bss = bulk_.bss;
    const int stop = std::max(clearedTop_, timerIndex - 1);
    for (int j = b_; j > stop; --j) {
        TBulkSubStructure& e = bss[static_cast<size_t>(j)];
        e.EngineStatus = false;
        e.Dig1Status = false;
        // Entry b_ holds the record being read: it is stored with the
        // record's own inputs when accepted, or overwritten when not.
        if (j != b_) {
            e.CarEvents.ign = false;
            e.CarEvents.dig1 = false;
        }
    }
    // Entry b_ gets the record's input states next.
    clearedTop_ = b_ - 1;
}

void TInterpreter::GpsCorrection(TCarEvent& a)
{
    auto& bss = bulk_.bss;
    auto& gps = bulk_.gps;
    const bool good = IsGoodGpsPoint(profile_, a.r_lat, a.r_lon, a.r_speed) &&
                      JumpAllowedFrom(lastGood_, a.r_lat, a.r_lon) && Bit6PositionOk(a);
    if (good) {
        goodLat_ = a.r_lat;
        goodLon_ = a.r_lon;
        lastGood_ = {true, a.fixed_gps, a.r_lat, a.r_lon};
        if (pendingFill_) {
            // Every point written so far belongs to this event or an earlier one.
            for (TCarCoordinates& p : gps) {
                p.r_lat = goodLat_;
                p.r_lon = goodLon_;
            }
            for (int j = b_ - 1; j >= 0; --j) {
                THistoryEvent& e = bss[static_cast<size_t>(j)].CarEvents;
                if (e.r_lat != 0)
                    break;
                e.r_lat = goodLat_;
                e.r_lon = goodLon_;
                e.fixed_gps = true;
            }
            pendingFill_ = false;
        }
        return;
    }
    if (goodLat_ == 0) {
        pendingFill_ = true;
        a.r_lat = 0;
        a.r_lon = 0;
        return;
    }
    a.r_lat = goodLat_;
    a.r_lon = goodLon_;
    a.fixed_gps = true;
    lastGood_ = {true, true, goodLat_, goodLon_};
    // The packed points read since the last accepted event are the last
    // points (points are written in the order of their events).
    for (auto p = gps.rbegin(); p != gps.rend() && p->ce_index == b_; ++p) {
        p->r_lat = goodLat_;
        p->r_lon = goodLon_;
    }
}

int TInterpreter::Temperature(TCarEvent& a)
{
    const int t = HexToIntDef(a.temp, 0);
    if (t != kTemperatureNone && t != kTemperatureFault)
        lastTemperature_ = a.temp;
    else
        a.temp = lastTemperature_;
    return t;
}

void TInterpreter::Values(TCarEvent& a) const
{
    const TUserInfo& u = profile_;
    // The numbers the shown texts begin with, so a value on screen and in a
    // calculation agree.
    if (u.analog2_type == kAnalog2IsFuel)
        a.r_fuel_org_AN2 = Analog2FuelValueNumber(a, u);
    a.r_fuel_org = FuelValueNumber(a, u);
    a.r_temp = u.analog2_type == kAnalog2IsFuel ? Analog2FuelValueNumber(a, u)
                                                : TemperatureValueNumber(a, u);
    a.r_acc = AccumulatorVoltageValueNumber(a, u);
    a.r_battery = BatteryVoltageValueNumber(a, u);
    if (u.cb_fuel_graph_precalc == kCanTankThroughTable) {
        const auto tank = static_cast<std::uint64_t>(std::max<std::int64_t>(Round(a.cb_tank), 0));
        a.cb_tank_str = tank <= 0xFF ? HexByteText(static_cast<int>(tank)) : IntToHex(tank, 2);
        a.cb_tank_liters = CanTankLitersNumber(a, u);
        a.cb_tank_liters_org = a.cb_tank_liters;
        // Without a capacity the percentage has no meaning: the decoded level stays.
        if (u.cb_tank_max > 0)
            a.cb_tank = static_cast<double>(Round(a.cb_tank_liters / u.cb_tank_max * 100));
    }
}

bool TInterpreter::Accepted(const TCarEvent& a, int rawTemperature) const
{
    if (!(a.r_speed >= 0 && a.r_speed < kSpeedLimit && a.r_direction < kCourseLimit))
        return false;
    if (profile_.main_type == kMainTypeKeepsBareEvents)
        return true;
    return (rawTemperature != kTemperatureNone || !profile_.has_temperature_sensor) &&
           (a.r_acc != 0 || a.r_battery != 0);
}

void TInterpreter::Finish()
{
    auto& bss = bulk_.bss;
    auto& gps = bulk_.gps;
    bss.resize(static_cast<size_t>(b_));
    // Points after the last accepted event belong to no event.
    while (!gps.empty() && gps.back().ce_index >= b_)
        gps.pop_back();
}

}  // namespace

TInterpretedLines InterpretEventLines(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                                      std::span<const QStringView> lines, bool strictDate,
                                      const THistoryProgress& progress, const TDriversRemoteList& drivers)
{
    bulk.bss.clear();
    bulk.gps.clear();
    bulk.startFUEL = 0;
    TInterpretedLines read;
    if (lines.empty())
        return read;
    read.any = true;
    bulk.startFUEL = TrailerStartFuel(lines.back());
    // Only a record makes an event, and a packed line up to five points:
    // the entries' blocks are brought in whole when reserved, so a place
    // for every line would hold memory no event uses, and the points grown
    // by doubling would copy them all and hold both arrays for a moment.
    qsizetype packed = 0;
    const auto count = static_cast<qsizetype>(lines.size());
    for (const QStringView line : lines)
        packed += IsPackedLine(line) ? 1 : 0;
    bulk.bss.reserve(static_cast<size_t>(count - packed));
    bulk.gps.reserve(static_cast<size_t>(count - packed + packed * kPackedPointsMax));

    // The full records' own parts and the packed lines' points are read
    // ahead on other threads.
    std::optional<TRecordReadAhead> ahead;
    if (kind == 1)
        ahead.emplace(lines, profile, TRecordReadAhead::HelpersFor(count),
                      TOwnPartTexts::ForHistory);
    TInterpreter interpreter(kind, profile, bulk, strictDate, drivers, ahead ? &*ahead : nullptr);
    // Called from the GUI thread: its libraries may have left the vector
    // registers in a state that slows every floating-point step, and so may
    // the caller's progress.
    ClearUpperVectorState();
    for (qsizetype i = 0; i < count; ++i) {
        interpreter.Line(lines[static_cast<size_t>(i)], static_cast<int>(i));
        if (progress) {
            progress(static_cast<int>(i));
            ClearUpperVectorState();
        }
    }
    ahead.reset();
    interpreter.Finish();
    read.log = interpreter.Log();
    return read;
}

void FinishInterpretation(TBulkEventsStructure& bulk, const TUserInfo& profile,
                          const TInterpretedLines& read)
{
    WriteTimerRuleLog(read);
    FinishInterpretedEvents(bulk, profile, read);
}

void WriteTimerRuleLog(const TInterpretedLines& read)
{
    // The log is only ever written, never read: a folder that cannot take
    // it leaves it out and the history is interpreted all the same.
    WriteFileAtomically(kTimerRuleLogName, read.log);
}

void FinishInterpretedEvents(TBulkEventsStructure& bulk, const TUserInfo& profile,
                             const TInterpretedLines& read)
{
    if (!read.any)
        return;
    ClearUpperVectorState();
    if (profile.inplace_ign_off > 0)
        InPlaceIgnitionOff(bulk, profile);
    FlagEngineChanges(bulk);
    FuelPasses(bulk, profile);
    CarryCompressedValues(bulk);
}

TInterpretedLines InterpretEventLines(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                                      const QStringList& lines, bool strictDate,
                                      const THistoryProgress& progress, const TDriversRemoteList& drivers)
{
    return InterpretEventLines(kind, profile, bulk, THistoryLines(lines).Lines(), strictDate, progress, drivers);
}

void InterpretEvents(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                     const QStringList& lines, bool strictDate, const THistoryProgress& progress,
                     const TDriversRemoteList& drivers)
{
    FinishInterpretation(bulk, profile,
                         InterpretEventLines(kind, profile, bulk, lines, strictDate, progress, drivers));
}

bool DriverLookup(const TDriversRemoteList& drivers, const QString& code, QString& name,
                  QString& dbid, TDateTime time)
{
    if (code == kNoDriverCode) {
        name.clear();
        dbid.clear();
        return true;
    }
    // The key readers send some codes with padding: "xx00y" and "xxx0y".
    QString s = code;
    if (s.indexOf(QLatin1String("00")) == 2)
        s.remove(2, 2);
    if (s.indexOf(QLatin1Char('0')) == 3)
        s.remove(3, 1);
    for (const TDriverItem& d : drivers) {
        // The validity period belongs to the key itself; a shortened code
        // matches whatever the period.
        const bool exact = d.remote == code && d.startDT <= time && time <= d.endDT;
        const bool three = s.size() == 3 && d.remote.indexOf(s) == 1;
        const bool two = s.size() == 2 && d.remote.indexOf(s) == 2;
        if (exact || three || two) {
            dbid = IntToStr(d.id);
            name = d.name;
            return true;
        }
    }
    return false;
}

bool IsGoodGpsPoint(const TUserInfo& profile, double lat, double lon, double speed)
{
    return lat != 0 && lon != 0 && lat != std::trunc(lat) && lon != std::trunc(lon) &&
           speed <= profile.max_speed && lon >= kGoodLonMin && lon <= kGoodLonMax &&
           lat >= kGoodLatMin && lat <= kGoodLatMax;
}

bool JumpAllowed(const THistoryEvent& lastGood, const TCarEventNumbers& event)
{
    const TJumpReference d{lastGood.tip != kNotValidTip, lastGood.fixed_gps, lastGood.r_lat,
                           lastGood.r_lon};
    return JumpAllowedFrom(d, event.r_lat, event.r_lon);
}

bool Bit6PositionOk(const TCarEventNumbers& event)
{
    return !(event.generated_by.Has(evr_pos_BIT6) &&
             (event.r_lat < kBit6Min || event.r_lon < kBit6Min));
}

void InPlaceIgnitionOff(TBulkEventsStructure& bulk, const TUserInfo& profile)
{
    auto& bss = bulk.bss;
    if (bss.size() < 2)
        return;
    TDateTime lastMoving = 0;
    size_t last = 0;
    bool stretch = false;
    for (size_t i = 1; i < bss.size(); ++i) {
        const THistoryEvent& e = bss[i].CarEvents;
        if (e.r_speed >= profile.inPlaceSpeed) {
            stretch = false;
            lastMoving = e.addedDT;
            last = i;
            continue;
        }
        if (lastMoving == 0 || !bss[i].EngineStatus ||
            SecondsBetween(e.addedDT, lastMoving) / kSecondsPerMinute < profile.inplace_ign_off)
            continue;
        if (stretch) {
            bss[i].EngineStatus = false;
        } else {
            // The stand began at the last moving event.
            for (size_t j = last; j <= i; ++j)
                bss[j].EngineStatus = false;
            stretch = true;
        }
    }
}

void FlagEngineChanges(TBulkEventsStructure& bulk)
{
    auto& bss = bulk.bss;
    for (size_t i = 0; i < bss.size(); ++i) {
        const bool on = bss[i].EngineStatus;
        if (i == 0 || on != bss[i - 1].EngineStatus)
            bss[i].CarEvents.generated_by.Include(on ? evr_stat_MyEngineStart
                                                     : evr_stat_MyEngineStop);
    }
}

void CarryCompressedValues(TBulkEventsStructure& bulk)
{
    auto& bss = bulk.bss;
    const THistoryEvent* remembered = nullptr;
    for (TBulkSubStructure& entry : bss) {
        THistoryEvent& e = entry.CarEvents;
        if (!e.generated_by.Has(evr_Compressed) && !e.generated_by.Has(evr_CompressedBEG)) {
            remembered = &e;
            continue;
        }
        if (!remembered)
            continue;
        const THistoryEvent& r = *remembered;
        e.r_fuel = r.r_fuel;
        e.r_fuel_org = r.r_fuel_org;
        e.r_fuel_smallAv = r.r_fuel_smallAv;
        e.d_fuel_IN = r.d_fuel_IN;
        e.d_fuel_OUT = r.d_fuel_OUT;
        e.d_fuel_IN_lm = r.d_fuel_IN_lm;
        e.d_fuel_OUT_lm = r.d_fuel_OUT_lm;
        e.d_fuel_TempIN = r.d_fuel_TempIN;
        e.d_fuel_TempOUT = r.d_fuel_TempOUT;
        e.d_fuel_IN_Correct = r.d_fuel_IN_Correct;
        e.d_fuel_OUT_Correct = r.d_fuel_OUT_Correct;
        e.d_fuel_IN_Correct_lm = r.d_fuel_IN_Correct_lm;
        e.d_fuel_OUT_Correct_lm = r.d_fuel_OUT_Correct_lm;
        e.r_fuel_org_AN2 = r.r_fuel_org_AN2;
        e.r_fuel_AN2 = r.r_fuel_AN2;
    }
}

bool IsDriverCategory(int category)
{
    return std::find(DriverCategoryIds.begin(), DriverCategoryIds.end(), category) !=
           DriverCategoryIds.end();
}
