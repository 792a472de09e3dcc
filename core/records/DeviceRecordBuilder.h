#pragma once
// Writes device records as the trackers send them: the full record by named
// parts (extension payloads written inverted), the older "*"-separated short
// record, and the packed line that carries extra track points. Tests and the
// server's demo data build their records here, so no record text is written
// by hand.

#include "core/records/ProfileTokens.h"
#include "core/records/RecordParts.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <array>
#include <cstdint>

// NMEA degrees and minutes with three minute decimals: latitude "ddmm.mmm"
// (8 characters), longitude "dddmm.mmm" (9). A negative value gets a "-".
QString NmeaLatitudeText(double degrees);
QString NmeaLongitudeText(double degrees);

// A vehicle-profile line of pt_Count TAB-separated tokens; empty tokens take
// the profile's defaults.
class ProfileLineBuilder {
public:
    static constexpr int kTokenCount = pt_Count;

    ProfileLineBuilder();

    // The token at a position (a TProfileToken); other positions are ignored.
    ProfileLineBuilder& Token(int index, const QString& text);

    // With real TABs, as the profile parser reads it.
    QString Text() const;
    // With every TAB written as the two characters "\t", as the objects reply
    // carries it.
    QString EscapedText() const;

    // A refrigerated truck: analog fuel and temperature, three digital inputs,
    // two thermometers, driver identification, packed points every 15 s.
    static ProfileLineBuilder ReeferTruck();
    // A truck with CAN fuel, odometer and engine speed, a flow meter and the
    // engine state taken from the ignition.
    static ProfileLineBuilder CanBusTruck();

private:
    QStringList tokens_;
};

// A full device record of 18 parts.
class FullRecordBuilder {
public:
    // A timer record with a valid fix, parked at 42.6959 N 23.3232 E on
    // 2015-07-02 10:20:30, accumulator connected, ignition off.
    FullRecordBuilder();

    // Any part (a TRecordPart) as it stands; parts beyond the last are added empty.
    FullRecordBuilder& Part(int index, const QString& text);
    // "GPS*" and the status byte in hex; bit 7 marks a valid fix.
    FullRecordBuilder& GpsStatus(int statusByte);
    FullRecordBuilder& Reason(int reasonByte);
    FullRecordBuilder& Type(int typeByte);
    // The record time and the fix time.
    FullRecordBuilder& Time(TDateTime moment);
    FullRecordBuilder& Position(double latitude, double longitude);
    FullRecordBuilder& Speed(double kmh);
    FullRecordBuilder& Course(double degrees);
    FullRecordBuilder& Inputs(int byte);
    FullRecordBuilder& Battery(int raw);
    FullRecordBuilder& Accumulator(int raw);
    FullRecordBuilder& Analog2(int raw);
    FullRecordBuilder& Fuel(int raw);
    FullRecordBuilder& ExtensionHeader(int byte);
    FullRecordBuilder& ExtensionFlags(int byte);

    // Makes the record an extension record of `type`: reason 0x20 plus
    // `moreReasons`, the type in the type part.
    FullRecordBuilder& Extension(int type, int moreReasons = 0);
    // One payload byte, written inverted into its part (rp_PayloadFirst to
    // rp_PayloadLast).
    FullRecordBuilder& PayloadByte(int part, int value);
    // `count` payload bytes from `firstPart` on, most significant first.
    FullRecordBuilder& PayloadBytes(int firstPart, std::uint64_t value, int count);
    // Type 16: two thermometers with 16-bit ids and temperatures in degrees C
    // (stored as (t + 40) x 2).
    FullRecordBuilder& Thermometers(int id1, double t1, int id2, double t2);
    // Type 1: a driver key of four hex digits, sent as it stands in the
    // extension header and flags parts.
    FullRecordBuilder& DriverKey(const QString& code);
    // Types 20 and 21: a 16-bit driver code in payload bytes 11 and 12.
    FullRecordBuilder& DriverCode(int type, int code);
    // Type 30: fuel used in total, tank percent, two temperatures, status byte.
    FullRecordBuilder& CanFuel(double totalLitres, double tankPercent, int temperature1,
                               int temperature2, int status);
    // Type 31: CAN odometer and engine hours.
    FullRecordBuilder& CanOdometer(double km, double engineHours);

    // The separator between parts: TAB, or "#0x9" / three blanks as some
    // replies write it.
    FullRecordBuilder& Separator(const QString& separator);
    // Keeps only the first n parts (a short, damaged record).
    FullRecordBuilder& PartCount(int n);

    QString Text() const;
    QStringList Parts() const;

private:
    // A part: the characters the builder wrote itself (hex bytes, dates,
    // NMEA positions, numbers), held in place while they fit, or a text given
    // to Part. The demo histories build tens of thousands of records, and
    // a text per part would cost an allocation each.
    struct TPart {
        QString text;  // unless inPlace
        std::array<char, 14> chars{};
        std::uint8_t size = 0;
        bool inPlace = true;  // a part added empty reads as a null text
    };
    using TChars = QVarLengthArray<char, 32>;

    FullRecordBuilder& SetChars(int index, const TChars& chars);
    TPart& At(int index);
    static QString TextOf(const TPart& part);

    QVarLengthArray<TPart, rp_Count> parts_;
    QString separator_;
    int count_ = rp_Count;
};

// The older record of eleven "*"-separated parts.
class ShortRecordBuilder {
public:
    // A "gps" record with neutral values.
    ShortRecordBuilder();

    ShortRecordBuilder& Part(int index, const QString& text);
    ShortRecordBuilder& TypeAndReason(int typeByte, int reasonByte);
    // The GSM text: time stamp (10), network (4), cell number whose last
    // decimal digit is the azimuth (4 hex digits), operator (5), registration
    // state (1), then "rssi.ber".
    ShortRecordBuilder& Gsm(const QString& timestamp, const QString& network, int cell,
                            const QString& operatorInfo, const QString& registration,
                            const QString& signal);
    ShortRecordBuilder& ExtensionInfo(int header, int flags);
    ShortRecordBuilder& Values(int inputs, int battery, int accumulator, int analog2, int analog,
                               int fuel);
    // A cell record: the cells text begins with "M"; the time text follows
    // the checksum.
    ShortRecordBuilder& Cells(const QString& cells, const QString& checksum, const QString& time);
    // A GPS record whose checksum part carries "|" and the time.
    ShortRecordBuilder& ChecksumWithTime(const QString& checksum, const QString& time);

    QString Text() const;

private:
    QStringList parts_;
};

// A packed line: a base point and up to four more points, each given as its
// offset from the base in millionths of a degree (the point lies at
// base - offset).
class PackedLineBuilder {
public:
    PackedLineBuilder(TDateTime base, double latitude, double longitude);

    // Point k (1 to 4).
    PackedLineBuilder& Delta(int k, int dlat, int dlon);
    // The count part; by default 1 + the highest point given.
    PackedLineBuilder& Count(int n);

    QString Text() const;

private:
    TDateTime base_;
    double latitude_;
    double longitude_;
    std::array<std::array<int, 2>, 4> deltas_{};
    int highest_ = 0;
    int count_ = -1;
};

// A day of the refrigerated truck's history: a record every 10 s.
constexpr int kReeferTruckSecondsPerRecord = 10;

// The refrigerated truck's history (ProfileLineBuilder::ReeferTruck) as the
// server sends it, `days` days from 2024-05-06 00:00: working hours 08:00 to
// 17:00 with drives (40 minutes of every hour) and deliveries, parked at
// night; every minute a thermometer record, and a driver key each morning.
// The benchmarks and the parser's tests read the same records.
QStringList ReeferTruckHistory(int days);
