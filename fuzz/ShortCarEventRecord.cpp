// The short "*"-separated record parser on arbitrary text.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Prepared once before any input, because each input picks from FuzzProfiles.
    PrepareFuzzProfiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QString text = FuzzText(data + 1, size - 1, (mode & 0x01) != 0);
    // The bits from 2 up pick a profile, modulo the count.
    const TUserInfo& profile = FuzzProfiles()[(mode >> 2) % FuzzProfiles().size()];
    // Without bit 1, the high nibble sets the minimum from 1 to 16: mode 0x30 gives 4.
    const int minParts = (mode & 0x02) ? kShortRecordMinParts : 1 + (mode >> 4);

    // Seeded from a previous event, so the contract check can compare the result with what it was
    // before.
    TCarEvent result = FuzzPreviousEvents().front();
    const TCarEvent before = result;
    const bool accepted = ParseShortCarEventRecord(text, profile, minParts, result);
    CheckParseContract(accepted, before, result);
    return 0;
}
