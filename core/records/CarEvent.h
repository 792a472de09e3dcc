#pragma once
// Device event records: the reasons a tracker sends a record for, and the
// event record every parsed device record becomes. All records are plain
// values; a fresh one has every text empty, every number 0 and every flag false.

#include "platform/TDateTime.h"

#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

// Why a device sent a record. The values are stored as bit numbers of
// TSetLogreason and index the reason names, so their order is fixed.
enum TLogReason : std::uint8_t {
    evr_Unknown,
    evr_Timer,
    evr_Position,
    evr_pos_BIT8,
    evr_pos_BIT7,
    evr_pos_BIT6,
    evr_pos_V_LT_VL,
    evr_pos_V_GT_VH,
    evr_pos_ZoneOut,
    evr_pos_ZoneIn,
    evr_pos_Distance,
    evr_Alarm,
    evr_alrm_Dig2,
    evr_alrm_Mk2Panic,
    evr_alrm_Mk2Ident,
    evr_alrm_Mk2CarAlarm,
    evr_alrm_Mk2NC,
    evr_alrm_Battery,
    evr_alrm_AccNC,
    evr_alrm_Tamper,
    evr_Status,
    evr_stat_BIT8,
    evr_stat_BIT7,
    evr_stat_Mk2Ok,
    evr_stat_EngineStop,
    evr_stat_EngineStart,
    evr_stat_Ignition,
    evr_stat_NewCell,
    evr_stat_BIT1,
    evr_stat_MyEngineStop,
    evr_stat_MyEngineStart,
    evr_Arm,
    evr_arm_BIT8,
    evr_arm_BIT7,
    evr_arm_BIT6,
    evr_arm_BIT5,
    evr_arm_Disarm,
    evr_arm_Arm,
    evr_arm_Door,
    evr_arm_Fuel,
    evr_arm_DoorMY,
    evr_MK2,
    evr_mk2_BIT8,
    evr_mk2_BIT7,
    evr_mk2_BIT6,
    evr_mk2_BIT5,
    evr_mk2_BIT4,
    evr_mk2_BIT3,
    evr_mk2_Debitomer,
    evr_mk2_NewDriver,
    evr_mk2_DebitomerMY,
    evr_mk2_CANBUS_FUEL,
    evr_mk2_CANBUS_KILOMETERS,
    evr_mk2_TERMOSENSORS,
    evr_mk2_ODB2,
    evr_mk2_ODB2_VIRTKM,
    evr_NewDay,
    evr_EndDay,
    evr_LastMark,
    evr_Compressed,
    evr_CompressedBEG,
    evr_Debitomer_RefStart,
    evr_Debitomer_RefStop,
    evr_LastOfSet,
};

constexpr int kLogReasonCount = evr_LastOfSet + 1;
static_assert(kLogReasonCount == 64, "a reason set is 64 bits");

// A set of reasons: bit n holds reason n.
class TSetLogreason {
public:
    constexpr TSetLogreason() = default;
    constexpr TSetLogreason(std::initializer_list<TLogReason> reasons)
    {
        for (TLogReason r : reasons)
            Include(r);
    }
    static constexpr TSetLogreason FromBits(std::uint64_t bits)
    {
        TSetLogreason s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Has(TLogReason r) const { return (bits_ & Bit(r)) != 0; }
    constexpr void Include(TLogReason r) { bits_ |= Bit(r); }
    constexpr void Exclude(TLogReason r) { bits_ &= ~Bit(r); }
    constexpr void Include(TSetLogreason other) { bits_ |= other.bits_; }
    constexpr void Clear() { bits_ = 0; }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr std::uint64_t Bits() const { return bits_; }

    constexpr bool operator==(const TSetLogreason&) const = default;

private:
    static constexpr std::uint64_t Bit(TLogReason r) { return std::uint64_t{1} << (r & 63); }
    std::uint64_t bits_ = 0;
};

// GPS information of a record, all as texts.
struct TGPSinfo {
    // First: the passes over a history read it of every event.
    QString valid;      // "A" valid fix, "V" invalid
    QString lat;        // decimal degrees, five decimals
    QString lon;
    QString speed;      // as the device sent it
    QString direction;  // course, as sent
    QString ns;         // hemisphere letters; the parsers leave them empty
    QString ew;
    QString utc;        // time of fix: six characters, then "000000"

    bool operator==(const TGPSinfo&) const = default;
};

// GSM information of a record.
struct TGSMinfo {
    QString TIMESTAMP;
    QString NETINFO;
    QString AZIMUTH;
    QString CELLID;
    QString OPERATORINFO;
    QString NET_REG_STAT;
    QString RSSI;
    QString BER;

    bool operator==(const TGSMinfo&) const = default;
};

// The texts of a record that ordinary full records leave empty: the parts of
// the short record and its GSM and last-fix information, a packed point's
// coordinates, and the texts only the server's object rows fill. Full
// records all carry the same GSM texts ("-", azimuth "0").
struct TCarEventRareTexts {
    QString protocol;
    QString cryptedID;
    QString inType;
    QString gsmSRC;
    QString MK2Info;
    QString AXValues;
    QString GPS0;
    QString GPS1;
    QString CHKSUM;
    QString compSTR;
    QString allCELLS;
    QString driverPHONE;
    QString nearPlace;
    TGSMinfo gsm_info;
    TGPSinfo last_gps;
    QString src;

    bool operator==(const TCarEventRareTexts&) const = default;
};

// An event's rare texts, held apart so a history's entries carry none of
// them: nothing until a record fills one, and one block shared by copies
// until one of them changes it (every full record shares the block of the
// full records' GSM texts). Equal when the texts are.
class TCarEventRarePart {
public:
    const TCarEventRareTexts& Get() const { return d_ ? *d_ : Empty(); }
    // The texts to change: created when there are none, unshared when shared.
    TCarEventRareTexts& Edit();

    bool operator==(const TCarEventRarePart& other) const
    {
        return d_ == other.d_ || Get() == other.Get();
    }

private:
    struct Block : QSharedData, TCarEventRareTexts {};
    static const TCarEventRareTexts& Empty();
    QSharedDataPointer<Block> d_;
};

// The numbers, flags and reasons of a device record: the decoded GPS,
// voltage, input, fuel, flow-meter, CAN and thermometer values. An event
// record and a history's entry both hold them.
struct TCarEventNumbers {
    // Packed together, the few numbers the passes over a history read of
    // every event share a few cache lines; the order leaves no padding.
    TSetLogreason generated_by;
    // Record time, days since 1899-12-30; a full record with an unreadable date
    // has 2000-01-01 00:00, a short record 0.
    TDateTime addedDT = 0;
    int string_index = 0;  // not set by the parsers: an accepted record has 0
    int i_ax_status = 0;   // the input byte: ax_status read as hex, 0 when unreadable
    int cb_tmpr_1 = 0;  // CAN temperatures, degrees C; "no reading" keeps the previous value
    int cb_tmpr_2 = 0;
    int cb_oboroti_calc = 0;       // engine speed, rpm; 0 when the profile's encoding gives none
    int cb_oboroti = 0;            // engine speed as encoded: steps of the profile's CAN version
    bool acc_connect = false;
    bool ign = false;
    bool dig1 = false;
    bool dig2 = false;
    bool dig3 = false;
    bool cb_engine = false;
    bool fixed_gps = false;
    bool inCity = false;
    std::uint8_t cb_load_perc = 0;  // engine load, percent; no record carries it, so always 0
    // Fields marked "not filled" are set by no parser or decoder: they stay 0.
    double r_fuel = 0;          // not filled
    double r_fuel_org = 0;      // not filled
    double r_fuel_smallAv = 0;  // not filled
    double r_lat = 0;           // decimal degrees, north positive; 0 means no position
    double r_lon = 0;           // decimal degrees, east positive; 0 means no position
    double r_speed = 0;         // km/h: the speed part times the profile's speed factor
    double r_direction = 0;     // course, degrees 0 to 360
    double r_battery = 0;       // volts: battery reading x NEXT_ACC_FACTOR, as shown
    // Volts as shown: accumulator reading x ACC_FACTOR plus the alternator allowance.
    double r_acc = 0;
    double r_temp = 0;          // not filled
    double d_fuel_IN = 0;       // not filled
    double d_fuel_OUT = 0;      // not filled
    double d_fuel_IN_lm = 0;    // not filled
    double d_fuel_OUT_lm = 0;   // not filled
    // Fuel temperature at the flow meter's two sensors, degrees C. The second
    // reads 1 for any temperature below zero and 255 on a meter without it.
    double d_fuel_TempIN = 0;
    double d_fuel_TempOUT = 0;
    double d_fuel_IN_Correct = 0;      // not filled
    double d_fuel_OUT_Correct = 0;     // not filled
    double d_fuel_IN_Correct_lm = 0;   // not filled
    double d_fuel_OUT_Correct_lm = 0;  // not filled
    double r_analog3 = 0;              // not filled
    double r_fuel_org_AN2 = 0;         // not filled
    double r_fuel_AN2 = 0;             // not filled
    // Litres used in total (CAN); a decoded value below 50 keeps the previous one.
    double cb_fuel = 0;
    // CAN tank level after the profile's scale: percent of cb_tank_max when
    // cb_fuel_graph_precalc is 0, litres when 1, a calibration-table reading when 2.
    double cb_tank = 0;
    double cb_fuel_IN = 0;          // not filled
    double cb_fuel_OUT = 0;         // not filled
    double cb_tank_liters = 0;      // litres in the CAN tank
    double cb_tank_liters_org = 0;  // cb_tank_liters as this record decoded it
    // Odometer, km: the CAN odometer scaled by the profile, otherwise the
    // previous event's plus the GPS distance; 0 before any.
    double cb_kmmeter = 0;
    double cb_total_time = 0;  // engine hours (CAN)
    std::array<double, 4> termometer{};  // by thermometer slot 1 to 4, degrees C

    bool operator==(const TCarEventNumbers&) const = default;
};

// One device record as the program understands it: its numbers, its raw
// texts, and the reasons it was sent for.
struct TCarEvent : TCarEventNumbers {
    // The texts the passes over a history read of every event come right
    // after the numbers, so they share a few cache lines with them.
    QString tip;        // "gps" full record, "cells" short record with cells, "-NOT VALID-" rejected
    QString added;      // "dd-mm-20yy hh:nn:ss" ("dd-mm-yyyy hh:nn:ss" for packed points)
    QString driverREMOTE;
    QString driverDBID;
    QString driverNAME;
    QString inCitySTR;
    QString d_sensor1_org;
    QString d_sensor2_org;
    TGPSinfo gps;
    QString added_sql;  // "20yy-mm-dd hh:nn:ss"
    QString statbyte;   // bits 7..4 of the GPS status byte as "0"/"1" digits
    QString mk2header;
    QString mk2flags;
    // Raw readings as the record sends them, in hex.
    QString ax_status;  // input byte
    QString vbat;       // battery
    QString vacc;       // accumulator
    QString temp;       // second analog input (temperature or a fuel sensor)
    QString analog;     // analog fuel input
    QString fuel;       // a short record's own fuel reading; a full record repeats `analog`
    QString msg_type;   // "01" timer, position, status or extension; "02" alarm; "03" arm
    QString msg_reason;
    QString cb_kmmeter_str;
    QString cb_tank_str;
    QString cb_tmpr_1_str;
    QString cb_tmpr_2_str;
    QString cb_oboroti_str;
    QString termo_ID1;
    QString termo_ID2;
    QString termo_VAL1;
    QString termo_VAL2;

    // The texts ordinary full records leave empty; change them through rare.Edit().
    TCarEventRarePart rare;
    const QString& protocol() const { return rare.Get().protocol; }
    const QString& cryptedID() const { return rare.Get().cryptedID; }
    const QString& inType() const { return rare.Get().inType; }
    const QString& gsmSRC() const { return rare.Get().gsmSRC; }
    const QString& MK2Info() const { return rare.Get().MK2Info; }
    const QString& AXValues() const { return rare.Get().AXValues; }
    const QString& GPS0() const { return rare.Get().GPS0; }
    const QString& GPS1() const { return rare.Get().GPS1; }
    const QString& CHKSUM() const { return rare.Get().CHKSUM; }
    const QString& compSTR() const { return rare.Get().compSTR; }
    const QString& allCELLS() const { return rare.Get().allCELLS; }
    const QString& driverPHONE() const { return rare.Get().driverPHONE; }
    const QString& nearPlace() const { return rare.Get().nearPlace; }
    const TGSMinfo& gsm_info() const { return rare.Get().gsm_info; }
    const TGPSinfo& last_gps() const { return rare.Get().last_gps; }
    const QString& src() const { return rare.Get().src; }

    bool operator==(const TCarEvent&) const = default;
};

// Up to five events, the points of one packed line.
struct TCarEvents5 {
    int count = 0;  // valid entries; -1 when the packed line was rejected
    std::array<TCarEvent, 5> events{};
};

// The text of an event field. Most parts of a record are one or two
// characters ("01", "7F", "0"): those of printable ASCII (one character) or of
// digits and hex letters (two) are shared texts of a table, so an event
// filled with them allocates nothing; any other text is copied.
QString EventText(QStringView text);
// A byte (value & 0xFF) as two upper-case hex digits, a shared text of the same table.
QString HexByteText(int value);

// Decodes an extension record's payload: adds its reasons to `reasons` and may
// change the flag byte. Returns false when the record must be rejected.
using TExtensionDecoder = std::function<bool(TSetLogreason& reasons, int& flags)>;

// Turns the reason byte R and the type byte S of a record into the event's
// reasons, `msg_type` and `mk2flags`. `flags` comes in as the record's
// extension flag byte and leaves with the alarm, status and arm bits added.
// `msg_type` must hold the type byte's text; it keeps it when R has no group.
// For an extension record (R bit 5) the decoder runs first; when it fails, or
// there is none, the result is false and the reasons, `msg_type`, `mk2flags`
// and `flags` are left as they were.
bool DecodeLogReasons(int reasonByte, int typeByte, const TExtensionDecoder& decodeExtension,
                      int& flags, TCarEvent& event);

// The same once the extension decoder of an extension record has run and
// succeeded: `extensionReasons` are the reasons it found (none gives
// evr_MK2) and `flags` the flag byte it left; they are ignored without R bit 5.
void ApplyLogReasons(int reasonByte, int typeByte, TSetLogreason extensionReasons, int& flags,
                     TCarEvent& event);
