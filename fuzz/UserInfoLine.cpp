// The vehicle-profile parser on arbitrary text, then the parsed profile at
// work: every kind of record parsed with it, and its calibration tables read.
#include "FuzzSupport.h"

#include <QStringList>

namespace {

const std::vector<QString>& Records()
{
    static const std::vector<QString> records = [] {
        std::vector<QString> v = {
            FullRecordBuilder().Inputs(0xC3).Speed(42).Analog2(0x10).Text(),
            FullRecordBuilder().CanFuel(1000, 50, 20, 21, 0xB7).Text(),
            FullRecordBuilder().CanOdometer(40, 5).Text(),
            FullRecordBuilder().Thermometers(0x28A1, -18, 0x28A4, 39).Text(),
            FullRecordBuilder().DriverKey(QStringLiteral("A1B2")).Text(),
            FullRecordBuilder().DriverCode(21, 0x0001).Text(),
            FullRecordBuilder().Extension(11).PayloadBytes(10, 0xA12345, 3)
                .PayloadBytes(14, 0x060708, 3).Text(),
            FullRecordBuilder().Extension(12).Text(),
            FullRecordBuilder().Extension(33).PayloadBytes(11, 40, 3).Text(),
            FullRecordBuilder().Extension(35).PayloadBytes(10, 0x80000320u, 4).Text(),
            FullRecordBuilder().Extension(36).PayloadBytes(10, 6213706, 4).Text(),
        };
        return v;
    }();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString line = FuzzText(data + 1, size - 1, (data[0] & 0x01) != 0);
    const TUserInfo profile = ParseUserInfoLine(line);

    TCarEvent result;
    TCarEvent previous = FuzzPreviousEvents()[data[0] % FuzzPreviousEvents().size()];
    for (const QString& record : Records()) {
        const TCarEvent before = result;
        const bool accepted = ParseCarEventRecord(record, profile, previous, true, result);
        CheckParseContract(accepted, before, result);
        if (accepted)
            previous = result;
    }
    TCarEvent shortRecord;
    ParseShortCarEventRecord(ShortRecordBuilder().Text(), profile, kShortRecordMinParts, shortRecord);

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
