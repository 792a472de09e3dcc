#pragma once
// The raw device record parser: turns the text of one device record into a
// TCarEvent, inheriting from the previous event of the same object what the
// record does not carry (odometer, CAN values, thermometers, driver). Also
// the coordinate and time helpers of the record format and the digital-input
// rules. Every routine is reentrant and never reads past its input.

#include "core/records/CarEvent.h"
#include "core/records/RecordParts.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>
#include <QStringView>

// The tip of a rejected record.
inline const QString kNotValidTip = QStringLiteral("-NOT VALID-");

// Reads a full record (17 or more parts). Returns true and sets `result` to
// the new event when the record is accepted; otherwise only `result.tip`
// becomes "-NOT VALID-" and the rest of `result` is left as it was.
// `previous` may be `result` itself.
bool ParseCarEventRecord(QStringView text, const TUserInfo& profile, const TCarEvent& previous,
                         bool strictDate, TCarEvent& result);

// The parts a short record needs: its time text part may be missing.
constexpr int kShortRecordMinParts = srp_TimeText;

// Reads the older record whose parts are separated by "*", with the same
// contract; callers pass kShortRecordMinParts for minParts.
bool ParseShortCarEventRecord(QStringView text, const TUserInfo& profile, int minParts,
                              TCarEvent& result);

// Kind 1: a full record, kind 2: a short record; other kinds leave `result`
// as it is. An accepted record (or another kind) becomes `previous`; a
// rejected one leaves `previous` alone, so the odometer and the inherited
// values carry over it. `result.fixed_gps` is cleared either way.
void ParseRecordByType(int kind, const TUserInfo& profile, QStringView text, TCarEvent& result,
                       bool strictDate, TCarEvent& previous);

// For a reader that keeps its own previous event: reads a record of kind 1
// or 2 into `fresh`, an event as TCarEvent() makes it and not `previous`,
// without an event in between. True when accepted; a rejected record (or
// another kind) leaves `fresh` partly filled, fit only to be reset.
bool ParseRecordIntoFresh(int kind, const TUserInfo& profile, QStringView text, bool strictDate,
                          const TCarEvent& previous, TCarEvent& fresh);

// What reading a full record takes from its text alone, apart from the
// previous event, so many records can be read this far ahead (on other
// threads too) and each completed in order. The views point into the text.
struct TFullRecordOwnParts {
    TRecordPartViews parts;
    int count = 0;  // the parts found; below the minimum nothing else is read
    bool firstOf2000 = false;
    TDateTime moment = 0;
    int reason = 0, type = 0, flags = 0, gpsStatus = 0;
    QString added, addedSql, utc;
    QString lon, lat, speed, course;
    double r_lon = 0, r_lat = 0, speedNumber = 0, courseNumber = 0;
    // DistanceKm from (kmFromLat, kmFromLon) to this record, when known.
    bool kmFromKnown = false;
    double kmFromLat = 0, kmFromLon = 0, kmFrom = 0;

    // DistanceKm(lat, lon, r_lat, r_lon).
    double KmFrom(double lat, double lon) const;
};

// Which texts ReadFullRecordOwnParts makes: all of them, or all but the
// record time in database form (`added_sql`) and the fix time (`gps.utc`),
// which no reader of a history takes; those stay empty.
enum class TOwnPartTexts { All, ForHistory };

// Reads a full record's own parts. `before`, the own parts of the record
// before it when the caller has them, only lets equal texts share storage.
void ReadFullRecordOwnParts(QStringView text, TFullRecordOwnParts& own,
                            const TFullRecordOwnParts* before = nullptr,
                            TOwnPartTexts texts = TOwnPartTexts::All);

// ParseRecordIntoFresh for a full record (kind 1) whose own parts were read;
// it takes the texts out of `own`. The position texts (latitude, longitude,
// course) go into the event as `own` holds them, shared only as far as
// ReadFullRecordOwnParts shared them with the record before: the previous
// event's are not read, so `previous` may be kept by TakeFullRecordInputs.
bool ParseFullRecordIntoFresh(TFullRecordOwnParts& own, const TUserInfo& profile, bool strictDate,
                              const TCarEvent& previous, TCarEvent& fresh);

// Copies into `previous` what reading the next record (ParseRecordIntoFresh,
// the extension decoders) and a packed line (DecodePackedLine) take from
// the previous event, and nothing else: a reader that keeps its previous
// event apart from the events it hands on copies this much of each. (The
// thermometer ids are taken only to share their storage when equal.)
void TakeParserInputs(TCarEvent& previous, const TCarEvent& event);
// The same for a reader that reads only ParseFullRecordIntoFresh and packed
// lines: all but the position texts. Those texts were mostly made on the
// read-ahead's threads, and a copy of each would cost the reader a cache
// miss on another processor's memory for every record.
void TakeFullRecordInputs(TCarEvent& previous, const TCarEvent& event);

// NMEA degrees and minutes ("4236.123", "02336.123") as decimal degrees with
// five decimals ("42.60205"); without `scale` the digits after the degrees
// are taken as they stand. An empty text gives "0.0".
QString NmeaToDegreesText(QStringView text, bool scale);
// The number StrToFloatDef reads from NmeaToDegreesText(text, scale), 0 when
// none, without making the text.
double NmeaToDegreesNumber(QStringView text, bool scale);

// The moment of a "yymmdd" date and an "hhmmss" time. An unreadable day or
// month is 100 with `strict` (so the date is invalid), else 1; an invalid
// moment gives 2000-01-01 00:00:00.
TDateTime DateTimeFromYymmddHhmmss(QStringView date, QStringView time, bool strict);

// "dd-mm-20yy hh:nn:ss" and "20yy-mm-dd hh:nn:ss" from the record's texts.
QString RecordTimeText(QStringView date, QStringView time);
QString RecordTimeSqlText(QStringView date, QStringView time);

// The fix time: the first six characters (padded with "-"), then "000000".
QString UtcTimeText(QStringView text);

// GPS information of a record without a decoded fix.
TGPSinfo DefaultGpsInfo();

// Sets `i_ax_status`, the three digital inputs, `acc_connect` and `ign` from
// the input byte and the profile's input settings.
void ApplyDigitalInputRules(TCarEvent& event, const TUserInfo& profile);
