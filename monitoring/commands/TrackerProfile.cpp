/*
 * Converts a tracker's GPRS profile between its server form and the command window's edits.
 * TrackerProfileRequest asks for the five fields, and ParseTrackerProfileReply reads the
 * TAB-separated answer into a TTrackerProfile. TrackerEditsFromProfile clamps the profile into the
 * edits' ranges. In the other direction, TrackerCommandFor and TrackerCommandRequest turn one
 * edit's value into an update request through kCommands.
 */
#include "monitoring/commands/TrackerProfile.h"

#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "platform/Numbers.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// A stored count as an edit with the limits 0..max shows it.
int Clamped(std::int64_t value, int max)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, max));
}

// One row per button tag: the profile field written, the edit whose value is sent (a member
// pointer), the divisor to the stored unit, and the command passed on.
struct TCommandRow {
    int tag;
    const char* field;
    int TTrackerEdits::*edit;  // null: no value
    int divisor;
    const char* cmd;
};

constexpr int kTagInterval = 1;
constexpr int kTagAngle = 2;
constexpr int kTagSleep = 3;
constexpr int kTagPingPong = 4;
constexpr int kTagTimeout = 5;
constexpr int kTagGpsReset = 6;

// The timeout row has no command name, so its request carries an empty cmd. GPS reset has no
// field, so TrackerCommandIsSent refuses it.
constexpr std::array<TCommandRow, 6> kCommands = {{
    {kTagInterval, "gprs_time", &TTrackerEdits::interval, kSecondsPerIntervalUnit, "report_time"},
    {kTagAngle, "gprs_stat", &TTrackerEdits::angle, 1, "angle_change"},
    {kTagSleep, "stack_size", &TTrackerEdits::sleep, 1, "sleep_time"},
    {kTagPingPong, "gprs_confirm", &TTrackerEdits::pingPong, 1, "heart_beat"},
    {kTagTimeout, "gprs_timeout", &TTrackerEdits::timeout, 1, ""},
    {kTagGpsReset, "", nullptr, 1, "gps_reset"},
}};

}  // namespace

QString TrackerProfileRequest(int userId)
{
    return QStringLiteral("?action=vt_gprs_profile&user_id=") + IntToStr(userId) +
           QStringLiteral("&fields=") + kTrackerProfileFields;
}

std::optional<TTrackerProfile> ParseTrackerProfileReply(const QString& reply, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<TTrackerProfile> {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    QString text = reply;
    // A bare "\r\n" becomes empty and is refused; a trailing line break does not stick to the last
    // value.
    text.remove(u'\r').remove(u'\n');
    if (text.isEmpty())
        return fail(QStringLiteral("the server's reply is empty"));
    if (text == kErrorReply)
        return fail(QStringLiteral("the server answered ") + kErrorReply);
    // A reply of fewer values is read with the missing ones 0: one value
    // comes without a TAB, and must then be a number (a server's message is
    // no profile).
    int single = 0;
    // A single value such as "12" passes the second test and gives stack_size 12 with the rest 0;
    // "OK" fails TryStrToInt.
    if (!IsTableReply(text, kTrackerProfileFieldCount) &&
        (!IsTableReply(text, 1) || !TryStrToInt(text, single)))
        return fail(QStringLiteral("the server's reply is no table of the tracker's profile"));

    std::array<int, kTrackerProfileFieldCount> values{};
    qsizetype from = 0;
    // from <= size stops the loop once the text is used up. "5\t7" reads 5, then 7 with from
    // becoming 4 > 3, so values 2 to 4 stay 0. "5\t\t7" gives 5, 0, 7.
    for (int k = 0; k < kTrackerProfileFieldCount && from <= text.size(); ++k) {
        qsizetype to = text.indexOf(u'\t', from);
        if (to < 0)
            to = text.size();
        // An empty or non-numeric piece falls back to the default 0.
        values[static_cast<size_t>(k)] = StrToIntDef(QStringView(text).mid(from, to - from), 0);
        from = to + 1;
    }
    TTrackerProfile profile;
    profile.stack_size = values[0];
    profile.gprs_time = values[1];
    profile.gprs_stat = values[2];
    profile.gprs_confirm = values[3];
    profile.gprs_timeout = values[4];
    return profile;
}

TTrackerEdits TrackerEditsFromProfile(const TTrackerProfile& profile)
{
    TTrackerEdits edits;
    // Clamped also lifts negative stored values to 0.
    edits.sleep = Clamped(profile.stack_size, kTrackerCountMax);
    // 64 bits: a stored count near the top of the range would overflow x 10.
    edits.interval =
        Clamped(std::int64_t{profile.gprs_time} * kSecondsPerIntervalUnit, kTrackerCountMax);
    edits.angle = Clamped(profile.gprs_stat, kTrackerAngleMax);
    edits.pingPong = Clamped(profile.gprs_confirm, kTrackerCountMax);
    // A stored gprs_timeout of 500 shows as 360.
    edits.timeout = Clamped(profile.gprs_timeout, kTrackerTimeoutMax);
    return edits;
}

TTrackerCommand TrackerCommandFor(int tag, const TTrackerEdits& edits)
{
    // Linear search; the first row with the tag wins.
    for (const TCommandRow& row : kCommands) {
        if (row.tag != tag)
            continue;
        TTrackerCommand command;
        command.field = QString::fromLatin1(row.field);
        if (row.edit != nullptr)
            command.value = IntToStr(edits.*row.edit / row.divisor);
        command.cmd = QString::fromLatin1(row.cmd);
        return command;
    }
    // An empty field marks the command as not sent.
    return {};
}

bool TrackerCommandIsSent(const TTrackerCommand& command)
{
    return !command.field.isEmpty();
}

QString TrackerCommandRequest(int userId, const TTrackerCommand& command)
{
    // The parts are joined as they are: field and cmd come from kCommands, and value comes from
    // IntToStr.
    return QStringLiteral("?action=vt_update_gprs_profile&id=") + IntToStr(userId) +
           QStringLiteral("&field=") + command.field + QStringLiteral("&value=") + command.value +
           QStringLiteral("&cmd=") + command.cmd;
}
