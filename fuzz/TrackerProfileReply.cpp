// The tracker profile reader on arbitrary text: a reply it takes gives edits
// within their limits, and the same reply read again gives the same profile;
// a reply it refuses says why.
#include "FuzzSupport.h"

#include "monitoring/commands/TrackerProfile.h"
#include "platform/Numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString reply = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    QString error;
    const std::optional<TTrackerProfile> profile = ParseTrackerProfileReply(reply, &error);
    if (!profile) {
        FuzzCheck(!error.isEmpty());
        return 0;
    }
    FuzzCheck(ParseTrackerProfileReply(reply) == profile);
    const TTrackerEdits edits = TrackerEditsFromProfile(*profile);
    FuzzCheck(edits.interval >= 0 && edits.sleep >= 0 && edits.pingPong >= 0);
    FuzzCheck(edits.angle >= 0 && edits.angle <= kTrackerAngleMax);
    FuzzCheck(edits.timeout >= 0 && edits.timeout <= kTrackerTimeoutMax);
    // A value shown is sent back as it was stored, unless it was clamped.
    const TTrackerCommand interval = TrackerCommandFor(1, edits);
    if (profile->gprs_time >= 0 && profile->gprs_time <= kTrackerCountMax / kSecondsPerIntervalUnit)
        FuzzCheck(StrToIntDef(interval.value, -1) == profile->gprs_time);
    return 0;
}
