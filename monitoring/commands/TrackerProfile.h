#pragma once
// The GPRS reporting profile of a VT310 tracker as the server keeps it, and
// the single changes the tracker command window sends: the texts of the
// requests, the reading of the profile reply and the values the window's
// edits take. No widgets: the reader runs under the fuzzer too.

#include <QString>
#include <optional>

// The profile fields in the order the server is asked for them and answers
// them, separated by TAB.
inline const QString kTrackerProfileFields =
    QStringLiteral("stack_size,gprs_time,gprs_stat,gprs_confirm,gprs_timeout");
constexpr int kTrackerProfileFieldCount = 5;

// One profile as stored on the server; an unreadable or missing value is 0.
struct TTrackerProfile {
    int stack_size = 0;    // sleep time, minutes
    int gprs_time = 0;     // report interval, tens of seconds
    int gprs_stat = 0;     // report on a change of course, degrees
    int gprs_confirm = 0;  // heartbeat ("ping-pong"), minutes
    int gprs_timeout = 0;  // server timeout, minutes

    bool operator==(const TTrackerProfile&) const = default;
};

// The values of the window's five edits.
struct TTrackerEdits {
    int interval = 0;  // seconds
    int angle = 0;     // degrees
    int sleep = 0;     // minutes
    int pingPong = 0;  // minutes
    int timeout = 0;   // minutes

    bool operator==(const TTrackerEdits&) const = default;
};

// The edits' limits. Those the tracker sets none for take any count an
// edit can hold.
constexpr int kTrackerCountMax = 2147483647;
constexpr int kTrackerAngleMax = 359;
constexpr int kTrackerTimeoutMax = 360;
// The interval is stored in tens of seconds.
constexpr int kSecondsPerIntervalUnit = 10;

// "?action=vt_gprs_profile&user_id=<id>&fields=stack_size,...".
QString TrackerProfileRequest(int userId);

// Reads a profile reply: every CR and LF is dropped, then the values are
// taken in the order of kTrackerProfileFields, TAB between them; a value that
// is no decimal integer reads as 0, values that are missing as 0, values
// beyond the fifth are ignored. No profile (with `error` saying why) for an
// empty reply, "-error-", or a reply that is no table (a web page, binary
// bytes, a first line without TAB that is not one number).
std::optional<TTrackerProfile> ParseTrackerProfileReply(const QString& reply,
                                                        QString* error = nullptr);

// The edits showing a profile, each within its edit's limits: the interval
// is gprs_time x 10 seconds.
TTrackerEdits TrackerEditsFromProfile(const TTrackerProfile& profile);

// One change sent to a tracker.
struct TTrackerCommand {
    QString field;  // the profile field; empty: the command is not sent
    QString value;
    QString cmd;  // the command the server passes on to the tracker; may be empty

    bool operator==(const TTrackerCommand&) const = default;
};

// The command of the window's button with `tag` (1 to 6) and the edits'
// values; an unknown tag gives an empty command. The interval is sent in
// tens of seconds, cut toward zero (35 s gives 3).
TTrackerCommand TrackerCommandFor(int tag, const TTrackerEdits& edits);
// Whether a command goes to the server: only one that names a field. "GPS
// Reset" names none and is not sent from this window.
bool TrackerCommandIsSent(const TTrackerCommand& command);
// "?action=vt_update_gprs_profile&id=<id>&field=...&value=...&cmd=...".
QString TrackerCommandRequest(int userId, const TTrackerCommand& command);
