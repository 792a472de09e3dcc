#pragma once
// Writes device records in the text form the server hands to the client: 18
// parts joined by TAB (GPS sentence and status byte, reason, type, date, time,
// fix time, latitude, longitude, speed, course, then eight bytes of inputs or
// extension payload as hex). Our server and its demo data build every record
// through here.

#include "platform/TDateTime.h"

#include <QString>
#include <cstdint>
#include <optional>

// Reason byte of a timer record and of an extension record (bit 5).
inline constexpr std::uint8_t kRecordReasonTimer = 0x01;
inline constexpr std::uint8_t kRecordReasonExtension = 0x20;
// Extension type of a record with two thermometer readings.
inline constexpr std::uint8_t kExtensionThermometers = 0x10;

// Where and how fast the vehicle was when the record was made.
struct TRecordPosition {
    TDateTime time = 0;   // local time, the zone the client asks its periods in
    double latitude = 0;  // degrees
    double longitude = 0;
    double speed = 0;     // km/h
    double course = 0;    // degrees, 0..360
    bool validFix = true;
};

// The input and voltage bytes of an ordinary record.
struct TRecordInputs {
    std::uint8_t inputs = 0;       // bit 0 accumulator connected, bit 1 input 1 (ignition), 6 and 7 inputs 2 and 3
    std::uint8_t battery = 0;      // internal battery, in the profile's battery steps
    std::uint8_t accumulator = 0;  // vehicle accumulator, in the profile's ACC_FACTOR volts
    std::uint8_t analog2 = 0;
    std::uint8_t fuel = 0;
    std::uint8_t extensionHeader = 0;
    std::uint8_t extensionFlags = 0;
};

// One thermometer of a thermometer record: its id (four hex digits) and the
// reading, or none (the device's "no reading" value).
struct TThermometerReading {
    QString id;
    std::optional<double> celsius;
};

// NMEA degrees and minutes with exactly three decimals of a minute:
// latitude "ddmm.mmm" (42.652 -> "4239.120"), longitude "dddmm.mmm"
// (23.326 -> "02319.560"); the client takes the degree digits from the
// text's length. Southern and western values get a leading "-".
QString NmeaLatitudeText(double degrees);
QString NmeaLongitudeText(double degrees);

// The value byte of a thermometer reading: (t + 40) x 2, rounded half to even
// and held to 0..255. +4.5 gives 89.
std::uint8_t ThermometerValueByte(double celsius);

// An ordinary record with the given reason (a timer record by default).
QString EncodeOrdinaryRecord(const TRecordPosition& position, const TRecordInputs& inputs,
                             std::uint8_t reason = kRecordReasonTimer);

// A thermometer record: parts 10-15 hold the two ids and value bytes, each
// byte inverted (written as 255 - byte). The client takes the other inputs
// from the record before it. False (and `record` untouched) for an id that is
// not four hex digits; an empty id stands for no second thermometer.
bool EncodeThermometerRecord(const TRecordPosition& position, const TThermometerReading& first,
                             const TThermometerReading& second, QString& record);
