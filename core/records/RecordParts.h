#pragma once
// Positions of the parts of the device records, shared by the parsers, the
// extension decoders and the record builder: trackers and stored histories
// send the parts in this order, so the numbers never change.

#include <QStringView>
#include <array>

// The parts of a full device record (TAB-separated).
enum TRecordPart : int {
    rp_Gps = 0,              // "GPS*" and the GPS status byte in hex
    rp_Reason = 1,           // reason byte R, hex
    rp_Type = 2,             // type byte S, hex
    rp_Date = 3,             // "yymmdd"
    rp_Time = 4,             // "hhmmss"
    rp_FixTime = 5,          // time of the fix, "hhmmss"
    rp_Latitude = 6,         // NMEA "ddmm.mmm"
    rp_Longitude = 7,        // NMEA "dddmm.mmm"
    rp_Speed = 8,            // decimal; times the profile's speed factor gives km/h
    rp_Course = 9,           // decimal degrees
    rp_Inputs = 10,          // input byte, hex
    rp_Battery = 11,         // raw battery reading, hex
    rp_Accumulator = 12,     // raw accumulator reading, hex
    rp_Analog2 = 13,         // raw reading of the second analog input, hex
    rp_Fuel = 14,            // raw reading of the analog fuel input, hex
    rp_Spare = 15,           // not read
    rp_ExtensionHeader = 16, // extension header byte, hex
    rp_ExtensionFlags = 17,  // extension flag byte, hex; may be missing
    rp_Count = 18,           // parts from here on are ignored

    // An extension record (R bit 5) carries its payload in these parts instead
    // of inputs, voltages, readings and extension bytes; the decoders number a
    // payload byte by its part.
    rp_PayloadFirst = rp_Inputs,
    rp_PayloadLast = rp_ExtensionFlags,
};

// The parts of a full record as views into its text; a missing part is empty.
using TRecordPartViews = std::array<QStringView, rp_Count>;

// The parts of the older short record ("*"-separated).
enum TShortRecordPart : int {
    srp_Head = 0,      // "$"
    srp_Protocol = 1,
    srp_CryptedID = 2,
    srp_InType = 3,    // type byte then reason byte, hex
    srp_Gsm = 4,       // GSM text, packed
    srp_MK2Info = 5,   // extension header then flag byte, hex
    srp_AXValues = 6,  // inputs, battery, accumulator, analog 2, analog, fuel: two hex digits each
    srp_Gps0 = 7,      // first GPS sentence, or the cells text ("M...") of a cell record
    srp_Gps1 = 8,      // second GPS sentence
    srp_Checksum = 9,  // may carry "|" and the time text
    srp_TimeText = 10, // "#" and the time text
    srp_Count = 11,

    // A cell record has no second GPS sentence: its checksum and time text
    // come one part earlier.
    srp_CellsChecksum = srp_Gps1,
    srp_CellsTimeText = srp_Checksum,
};
