#pragma once
// What the history interpretation's tests share: a scratch current folder
// for the timer-rule log, the GPS-correction switch put back after each test,
// the fixture's profile with changes, and records of a drive near Sofia.

#include "core/fixtures/HistoryFixture.h"
#include "core/history/GpsCorrection.h"
#include "core/history/HistoryInterpretation.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedCurrentFolder.h"
#include "tests/support/lib/ScopedProcessWideState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <utility>

namespace history_test {

// Reasons of the test records.
constexpr int kReasonTimer = 0x01;
constexpr int kReasonPosition = 0x02;
// Inputs byte: accumulator connected, input 1 (the ignition) on.
constexpr int kIgnitionOn = 0x03;
constexpr int kIgnitionOff = 0x01;

// 2024-05-06 10:00:00 plus `seconds`.
inline TDateTime At(int seconds)
{
    return IncSecond(EncodeDateTime(2024, 5, 6, 10, 0, 0), seconds);
}

// A timer record of the fixture's profile at At(seconds): a fix near Sofia,
// ignition on, 13.8 V, temperature reading 3C, fuel 200, 10 km/h.
inline FullRecordBuilder Record(int seconds)
{
    FullRecordBuilder b;
    b.Time(At(seconds))
        .Reason(kReasonTimer)
        .Type(0)
        .Position(42.6959 + seconds * 1e-5, 23.3232 + seconds * 1e-5)
        .Speed(10)
        .Course(45)
        .Inputs(kIgnitionOn)
        .Battery(0x29)
        .Accumulator(0x83)
        .Analog2(0x3C)
        .Fuel(200);
    return b;
}

// The fixture's profile with tokens changed.
inline TUserInfo Profile(std::initializer_list<std::pair<int, const char*>> tokens = {})
{
    ProfileLineBuilder b = HistoryFixtureProfile();
    for (const auto& [index, text] : tokens)
        b.Token(index, QString::fromUtf8(text));
    return ParseUserInfoLine(b.Text());
}

class HistoryTest : public testing::Test {
protected:
    TBulkEventsStructure Interpret(const QStringList& lines, const TUserInfo& profile,
                                   const TDriversRemoteList& drivers = {}, int kind = 1)
    {
        TBulkEventsStructure bulk;
        InterpretEvents(kind, profile, bulk, lines, true, {}, drivers);
        return bulk;
    }

    // The timer-rule log the last interpretation wrote.
    std::optional<QByteArray> Log() const
    {
        return ScratchFolder::Contents(folder_.PathOf(kTimerRuleLogName));
    }

    ScratchFolder folder_;

private:
    ScopedCurrentFolder current_{folder_.Path()};
    ScopedProcessWideState state_;
};

}  // namespace history_test
