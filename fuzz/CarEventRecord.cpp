// The full device record parser on arbitrary text: alone against a usable
// previous event, and as a history of records separated by "||".
#include "FuzzSupport.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProfiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Bit 0 chooses Latin-1 over UTF-8 and bit 1 strict dates; the remaining bits, taken modulo
    // the number of profiles, pick the profile.
    const std::uint8_t mode = data[0];
    const QString text = FuzzText(data + 1, size - 1, (mode & 0x01) != 0);
    const bool strictDate = (mode & 0x02) != 0;
    const std::size_t pick = (mode >> 2) % FuzzProfiles().size();
    const TUserInfo& profile = FuzzProfiles()[pick];
    const TCarEvent& previous = FuzzPreviousEvents()[pick];

    TCarEvent result = previous;
    // before keeps this exact starting state so that CheckParseContract can tell whether a
    // rejected record changed anything but the tip.
    result.string_index = 7;
    const TCarEvent before = result;
    const bool accepted = ParseCarEventRecord(text, profile, previous, strictDate, result);
    CheckParseContract(accepted, before, result);

    TCarEvent chained;
    TCarEvent last = previous;
    // Each "||" record is parsed with last carried over from the record before it; a record marked
    // not valid must leave last unchanged.
    for (const QString& record : text.split(QStringLiteral("||"))) {
        const TCarEvent lastBefore = last;
        ParseRecordByType(1, profile, record, chained, strictDate, last);
        FuzzCheck(!chained.fixed_gps);
        if (chained.tip == kNotValidTip)
            FuzzCheck(last == lastBefore);
    }
    return 0;
}
