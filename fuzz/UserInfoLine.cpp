// The vehicle-profile parser on arbitrary text, then the parsed profile at
// work: every kind of record parsed with it, and its calibration tables read.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProfiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString line = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    const TUserInfo profile = ParseUserInfoLine(line);

    TCarEvent result;
    // The first byte picks the starting previous event, modulo the count.
    TCarEvent previous = FuzzPreviousEvents()[data[0] % FuzzPreviousEvents().size()];
    for (const QString& record : FuzzProfileRecords()) {
        const TCarEvent before = result;
        // Each accepted result becomes the previous event for the next record, so the records are
        // parsed as a chain.
        const bool accepted = ParseCarEventRecord(record, profile, previous, true, result);
        CheckParseContract(accepted, before, result);
        if (accepted)
            previous = result;
    }
    TCarEvent shortRecord;
    // The result is not checked; the short parser only has to run with this profile.
    ParseShortCarEventRecord(ShortRecordBuilder().Text(), profile, kShortRecordMinParts, shortRecord);

    // The inputs cover negative values, zero, values in the middle and values far outside the
    // tables, for each of the three calibration tables.
    for (double x : {-1.0, 0.0, 17.5, 128.0, 255.0, 1e9}) {
        CalibratedValue(profile._fuel_data, profile._fuel_data_reversed, x);
        CalibratedValue(profile._temp_data, profile._temp_data_reversed, x);
        CalibratedValue(profile.cb_fuel_data, profile.cb_fuel_data_reversed, x);
    }
    GetDig1Caption(profile, true, true);
    GetDig2Caption(profile, true, false);
    GetDig3Caption(profile, false, false);
    return 0;
}
