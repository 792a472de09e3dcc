#pragma once
// What the fuzz targets share: profiles that reach every decoder and rule, a
// previous event with values to inherit, and the parsers' contract checks.
// A broken contract stops the run like a crash does.

#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

inline void FuzzCheck(bool condition, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "contract broken at %s:%d\n", file, line);
    std::abort();
}

// The input as a text: UTF-8 (with replacement characters) or Latin-1, so
// both Cyrillic texts and every single byte value reach the parsers.
inline QString FuzzText(const std::uint8_t* data, std::size_t size, bool latin1)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    const auto n = static_cast<qsizetype>(size);
    return latin1 ? QString::fromLatin1(chars, n) : QString::fromUtf8(chars, n);
}

inline const std::vector<TUserInfo>& FuzzProfiles()
{
    static const std::vector<TUserInfo> profiles = [] {
        std::vector<TUserInfo> v;
        v.push_back(ParseUserInfoLine(QString()));
        v.push_back(ParseUserInfoLine(ProfileLineBuilder::ReeferTruck().Text()));
        v.push_back(ParseUserInfoLine(ProfileLineBuilder::CanBusTruck().Text()));
        // Engine speed of version 3 with a scale that rounds to 0, swapped
        // flow-meter sensors, drivers, CAN temperature filter, second analog
        // input as a fuel sensor, precalculated tank graph.
        ProfileLineBuilder odd = ProfileLineBuilder::CanBusTruck();
        odd.Token(pt_canbus_ver, QStringLiteral("3"))
            .Token(pt_oboroti_step, QStringLiteral("250"))
            .Token(pt_debitomer_who_inout, QStringLiteral("2"))
            .Token(pt_HAS_DRIVERS, QStringLiteral("1"))
            .Token(pt_cb_fuel_only_to_127, QStringLiteral("YES"))
            .Token(pt_can_temperature_0_filter, QStringLiteral("YES"))
            .Token(pt_analog2_type, QStringLiteral("1"))
            .Token(pt_min_value_analog2, QStringLiteral("40"))
            .Token(pt_cb_fuel_graph_precalc, QStringLiteral("2"))
            .Token(pt_can_distance_factor, QStringLiteral("1.5"))
            .Token(pt_termoSensors, QStringLiteral("28A1;A|28A2;B|28A3;C|28A4;D"));
        v.push_back(ParseUserInfoLine(odd.Text()));
        return v;
    }();
    return profiles;
}

// The records whose parsing gives each profile's previous event: CAN,
// thermometer and driver values, and a position.
inline const std::vector<QString>& FuzzPreviousRecords()
{
    static const std::vector<QString> records = {
        FullRecordBuilder().Inputs(0x43).Speed(20).Text(),
        FullRecordBuilder().CanFuel(1000, 50, 20, 21, 0x05).Text(),
        FullRecordBuilder().CanOdometer(12345, 678).Text(),
        FullRecordBuilder().Thermometers(0x28A1, -18, 0x28A2, 4).Text(),
        FullRecordBuilder().DriverCode(20, 0xA1B2).Text(),
        FullRecordBuilder().Position(42.70, 23.33).Speed(35).Text(),
    };
    return records;
}

// A usable previous event of `profile` holding CAN, thermometer and driver values.
inline TCarEvent FuzzPrevious(const TUserInfo& profile)
{
    TCarEvent result;
    TCarEvent previous;
    for (const QString& text : FuzzPreviousRecords())
        ParseRecordByType(1, profile, text, result, true, previous);
    return previous;
}

inline const std::vector<TCarEvent>& FuzzPreviousEvents()
{
    static const std::vector<TCarEvent> events = [] {
        std::vector<TCarEvent> v;
        for (const TUserInfo& u : FuzzProfiles())
            v.push_back(FuzzPrevious(u));
        return v;
    }();
    return events;
}

// One record of every kind a profile's settings act on: inputs and the
// second analog input, CAN fuel and odometer, thermometers, both driver
// records, the flow meter and on-board diagnostics.
inline const std::vector<QString>& FuzzProfileRecords()
{
    static const std::vector<QString> records = {
        FullRecordBuilder().Inputs(0xC3).Speed(42).Analog2(0x10).Text(),
        FullRecordBuilder().CanFuel(1000, 50, 20, 21, 0xB7).Text(),
        FullRecordBuilder().CanOdometer(40, 5).Text(),
        FullRecordBuilder().Thermometers(0x28A1, -18, 0x28A4, 39).Text(),
        FullRecordBuilder().DriverKey(QStringLiteral("A1B2")).Text(),
        FullRecordBuilder().DriverCode(21, 0x0001).Text(),
        FullRecordBuilder()
            .Extension(11)
            .PayloadBytes(10, 0xA12345, 3)
            .PayloadBytes(14, 0x060708, 3)
            .Text(),
        FullRecordBuilder().Extension(12).Text(),
        FullRecordBuilder().Extension(33).PayloadBytes(11, 40, 3).Text(),
        FullRecordBuilder().Extension(35).PayloadBytes(10, 0x80000320u, 4).Text(),
        FullRecordBuilder().Extension(36).PayloadBytes(10, 6213706, 4).Text(),
    };
    return records;
}

// A rejected record changes only the tip of the caller's record; an accepted
// one is a usable event with finite readings. (A profile may scale the
// odometer beyond any range, so the odometer is only required to be a number.)
inline void CheckParseContract(bool accepted, const TCarEvent& before, const TCarEvent& after)
{
    if (!accepted) {
        TCarEvent expected = before;
        expected.tip = kNotValidTip;
        FuzzCheck(after == expected);
        return;
    }
    FuzzCheck(after.tip == QStringLiteral("gps") || after.tip == QStringLiteral("cells"));
    FuzzCheck(std::isfinite(after.r_lat) && std::isfinite(after.r_lon));
    FuzzCheck(std::isfinite(after.r_speed) && std::isfinite(after.r_direction));
    FuzzCheck(!std::isnan(after.cb_kmmeter) && !std::isnan(after.cb_total_time));
    FuzzCheck(after.tip != QStringLiteral("gps") || after.statbyte.size() == 4);
}

// Makes the shared profiles and previous events before the first input, from
// the target's LLVMFuzzerInitialize, so no input pays for them.
inline void PrepareFuzzProfiles()
{
    FuzzProfiles();
    FuzzPreviousEvents();
}
