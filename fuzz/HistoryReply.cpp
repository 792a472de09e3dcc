// A history reply on arbitrary text, split into lines at "||" as the trip
// report splits it: every line through the packed-line reader against a
// usable previous event, and the whole history through the interpretation.
// The interpretation's structure must stay consistent: no more events than
// lines, every track point belonging to an event, in order.
#include "FuzzSupport.h"

#include "core/base/String_Routines.h"
#include "core/history/GpsCorrection.h"
#include "core/history/HistoryInterpretation.h"
#include "core/history/PackedEvents.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace {

const TDriversRemoteList& FuzzDrivers()
{
    static const TDriversRemoteList drivers = {
        {1, QStringLiteral("A"), QStringLiteral("A1B2"), 0, 2e6},
        {2, QStringLiteral("B"), QStringLiteral("9ABC"), 0, 0},
        {3, QStringLiteral("C"), QStringLiteral("12XY"), 45000, 46000},
    };
    return drivers;
}

// A count the reader never writes: the line was left alone.
constexpr int kUntouched = 99;

void CheckPacked(const TCarEvents5& packed, const TCarEvent& previous)
{
    if (packed.count == kUntouched)
        return;
    FuzzCheck(packed.count <= kPackedPointsMax);
    for (int k = 0; k < packed.count; ++k) {
        const TCarEvent& e = packed.events[static_cast<size_t>(k)];
        // A point lies within a 16-bit delta of a base within 2 degrees.
        FuzzCheck(std::fabs(e.r_lat - previous.r_lat) <= 2 + 0.0328);
        FuzzCheck(std::fabs(e.r_lon - previous.r_lon) <= 2 + 0.0328);
        FuzzCheck(e.r_speed == previous.r_speed);
    }
}

void CheckBulk(const TBulkEventsStructure& bulk, const QStringList& lines)
{
    FuzzCheck(bulk.bss.size() <= static_cast<size_t>(lines.size()));
    FuzzCheck(bulk.gps.size() <= static_cast<size_t>(lines.size()) * kPackedPointsMax);
    FuzzCheck(std::isfinite(bulk.startFUEL));
    int last = 0;
    for (const TCarCoordinates& p : bulk.gps) {
        FuzzCheck(p.ce_index >= last);
        FuzzCheck(p.ce_index < static_cast<int>(bulk.bss.size()));
        last = p.ce_index;
    }
    for (const TBulkSubStructure& e : bulk.bss) {
        FuzzCheck(e.CarEvents.r_speed >= 0 && e.CarEvents.r_speed < 230);
        FuzzCheck(e.CarEvents.r_direction < 361);
        FuzzCheck(e.CarEvents.string_index >= 0 && e.CarEvents.string_index < lines.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The interpretation writes its log into the current folder. The runs go
    // on in a folder that is gone, so every write fails quickly: the failing
    // write must never disturb the interpretation.
    static QTemporaryDir folder;
    if (folder.isValid() && QDir::setCurrent(folder.path()))
        folder.remove();
    PrepareFuzzProfiles();
    FuzzDrivers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QString text = FuzzText(data + 1, size - 1, (mode & 0x01) != 0);
    const bool strictDate = (mode & 0x02) != 0;
    const std::size_t pick = (mode >> 2) % FuzzProfiles().size();
    const TUserInfo& profile = FuzzProfiles()[pick];
    const TCarEvent& previous = FuzzPreviousEvents()[pick];
    FixInvalidGpsCoordinates = (mode & 0x40) != 0;
    const int kind = (mode & 0x80) != 0 ? 2 : 1;

    const QStringList lines = SplitByDelimiter(text, QStringLiteral("||"));
    for (const QString& line : lines) {
        TCarEvents5 packed;
        packed.count = kUntouched;
        ParsePackedEvents(line, previous, packed, 3, profile);
        CheckPacked(packed, previous);
    }

    TBulkEventsStructure bulk;
    int reported = 0;
    InterpretEvents(
        kind, profile, bulk, lines, strictDate, [&](int) { ++reported; }, FuzzDrivers());
    FuzzCheck(reported == lines.size());
    CheckBulk(bulk, lines);
    return 0;
}
