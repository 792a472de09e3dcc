// The history interpretation stores the numbers the shown value texts begin
// with, computed without building the texts. These tests hold the two roads
// to the same bits over the profile settings that shape the texts.
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "core/records/ValueFormatters.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedProcessWideState.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Values are compared by their bit patterns because EXPECT_EQ on doubles treats -0.0 and 0.0 as
// equal and never matches two NaNs, so the bit compare separates signed zeros and lets identical
// NaNs agree.
std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

TEST(ValueTextNumber, ReadsTheNumberBeforeTheFirstBlank)
{
    struct Case {
        const char* text;
        double number;
    };
    // The cases pin these rules: only the text before the first blank is read, so a leading blank
    // or empty text gives 0. Text with no number before the blank also gives 0, and that includes
    // "NAN V", so the result is never NaN. Exponent notation is accepted, so "1e3 x" gives 1000.
    const Case cases[] = {
        {"12.7 V", 12.7},    {"36 от 60", 36},  {"36 ", 36},     {"-10 C°", -10},
        {"Не се отчита", 0}, {"Калкулация", 0}, {"", 0},         {" 5", 0},
        {"250", 250},        {"NAN V", 0},      {"1e3 x", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ValueTextNumber(QString::fromUtf8(c.text)), c.number);
    }
    // The sign of zero must survive the parse, and only the bit compare can tell -0.0 from 0.0.
    EXPECT_EQ(Bits(ValueTextNumber(u"-0.0 V")), Bits(-0.0));
}

struct ProfileCase {
    const char* name;
    std::vector<std::pair<int, const char*>> tokens;
};

TUserInfo MakeProfile(const ProfileCase& c)
{
    // Each case starts from the refrigerated-truck line and sets only the listed tokens by index.
    // The line then goes through ParseUserInfoLine, so the test uses the same parsing as stored
    // profiles.
    ProfileLineBuilder b = ProfileLineBuilder::ReeferTruck();
    for (const auto& [index, text] : c.tokens)
        b.Token(index, QString::fromUtf8(text));
    return ParseUserInfoLine(b.Text());
}

const std::vector<ProfileCase>& Profiles()
{
    // Each case changes the settings that shape one kind of text: temperature style, zero and
    // factor; fuel type and calibration tables; a sensor whose readings fall as the tank fills;
    // the second input; and voltage factors that are tiny, negative, large or near the double
    // limit.
    static const std::vector<ProfileCase> cases = {
        {"refrigerated truck", {}},
        {"LOG temperatures",
         {{pt_THEMPERATURE_STYLE, "LOG"},
          {pt_THEMPERATURE_ZERO, "3"},
          {pt_THEMPERATURE_FACTOR, "40"}}},
        {"LOG without a zero", {{pt_THEMPERATURE_STYLE, "LOG"}, {pt_THEMPERATURE_ZERO, "0"}}},
        {"DIG temperatures", {{pt_THEMPERATURE_STYLE, "DIG"}, {pt_THEMPERATURE_FACTOR, "0.37"}}},
        {"LIM temperatures", {{pt_THEMPERATURE_STYLE, "LIM"}, {pt_THEMPERATURE_ZERO, "300"}}},
        {"fuel not reported", {{pt_fuel_type, "0"}}},
        {"plain fuel, half steps", {{pt_fuel_type, "2"}, {pt_ANALOG_MAX, "101"}}},
        {"fuel type 3", {{pt_fuel_type, "3"}}},
        {"fuel type 3, calibrated", {{pt_fuel_type, "3"}, {pt_analog_data, "0,0;255,500"}}},
        {"calibrated fuel", {{pt_analog_data, "10,0;100,150;230,300"}}},
        {"falling sensor",
         {{pt_ANALOG_EMPTY, "200"}, {pt_ANALOG_MIDDLE, "120"}, {pt_ANALOG_FULL, "40"}}},
        {"no tank", {{pt_ANALOG_MAX, "-1"}}},
        {"second input as fuel", {{pt_analog2_type, "1"}, {pt_analog2_full, "200"}}},
        {"second input calibrated",
         {{pt_analog2_type, "1"}, {pt_analog2_full, "200"}, {pt_analog2_data, "0,0;255,127.5"}}},
        {"second input not shown", {{pt_analog2_type, "1"}, {pt_analog2_full, "-1"}}},
        {"voltage ties", {{pt_ACC_FACTOR, "0.05"}, {pt_NEXT_ACC_FACTOR, "0.025"}}},
        {"negative voltage factor", {{pt_ACC_FACTOR, "-0.1"}, {pt_NEXT_ACC_FACTOR, "-0.013"}}},
        {"huge voltage factor", {{pt_ACC_FACTOR, "1e306"}, {pt_NEXT_ACC_FACTOR, "1e307"}}},
        {"large voltage factor", {{pt_ACC_FACTOR, "12345678.9"}, {pt_NEXT_ACC_FACTOR, "-7e7"}}},
        {"voltages in hundredths", {{pt_ACC_FACTOR, "0.01"}, {pt_NEXT_ACC_FACTOR, "0.005"}}},
    };
    return cases;
}

// Readings of every byte value and a few texts no device should send.
std::vector<QString> Readings()
{
    std::vector<QString> texts;
    // Every byte value is sent as a two-digit hex text, 00 through FF, so each formatter sees its
    // full normal range.
    for (int i = 0; i < 256; ++i)
        texts.push_back(IntToHex(static_cast<std::uint64_t>(i), 2));
    // The malformed texts are empty, not hex, too wide, 32-bit wide, or a single digit. Both roads
    // must still agree on these.
    for (const char* odd : {"", "ZZ", "1FF", "FFFFFFFF", "7FFFFFFF", "5"})
        texts.push_back(QString::fromLatin1(odd));
    return texts;
}

TEST(ValueNumbers, EqualTheNumbersTheShownTextsBeginWith)
{
    using Formatter = TColoredString (*)(const TCarEvent&, const TUserInfo&);
    using Number = double (*)(const TCarEvent&, const TUserInfo&);
    struct Pair {
        const char* name;
        Formatter text;
        Number number;
        // This member pointer picks the event field that carries the reading. The second-input
        // fuel pair reads the temp field, the same field the temperature pair uses.
        QString TCarEvent::*reading;
    };
    const Pair pairs[] = {
        {"accumulator", FormatAccumulatorVoltage, AccumulatorVoltageValueNumber, &TCarEvent::vacc},
        {"battery", FormatBatteryVoltage, BatteryVoltageValueNumber, &TCarEvent::vbat},
        {"temperature", FormatTemperatureValue, TemperatureValueNumber, &TCarEvent::temp},
        {"fuel", FormatFuelValue, FuelValueNumber, &TCarEvent::analog},
        {"second input fuel", FormatAnalog2FuelValue, Analog2FuelValueNumber, &TCarEvent::temp},
    };
    // The state object lives for the whole loop, so every formatter call and number call runs
    // under the same process-wide state.
    const ScopedProcessWideState state;
    const std::vector<QString> readings = Readings();
    for (const ProfileCase& pc : Profiles()) {
        SCOPED_TRACE(pc.name);
        const TUserInfo profile = MakeProfile(pc);
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.name);
            // Both ignition states are tried because the ignition flag is set on the event that
            // both functions receive.
            for (const bool ignition : {false, true}) {
                for (const QString& reading : readings) {
                    TCarEvent e;
                    e.ign = ignition;
                    // Only the chosen field is set. Every other event field keeps its default
                    // value.
                    e.*p.reading = reading;
                    const double fromText = ValueTextNumber(p.text(e, profile).value);
                    const double direct = p.number(e, profile);
                    // ADD_FAILURE lets the loop go on, so one run reports every mismatching
                    // reading, ignition state and both numbers.
                    if (Bits(fromText) != Bits(direct))
                        ADD_FAILURE() << "reading " << reading.toStdString() << " ignition "
                                      << ignition << ": text " << fromText << ", number " << direct;
                }
            }
        }
    }
}

}  // namespace
