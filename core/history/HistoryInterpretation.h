#pragma once
// Interpretation of a downloaded history: the server's lines (device records,
// packed lines that carry up to five track points, and a trailer with the fuel
// level at the start) become a TBulkEventsStructure with one entry per
// accepted event and its decided engine, input and tamper states, one
// coordinate entry per track point, and the start fuel. On the way driver key
// codes are resolved, the engine state is decided from the accumulator
// voltage with hysteresis, the timer rule of main type 0 devices clears
// states, implausible GPS positions are replaced when FixInvalidGpsCoordinates
// is on, temperature gaps are filled and the shown values are computed; at
// the end the engine changes are flagged and the fuel passes run. The
// entries keep what a history keeps of each event (THistoryEvent).

#include "core/history/BulkEvents.h"
#include "core/history/PackedEvents.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <span>

// Called after each history line with the line's index.
using THistoryProgress = std::function<void(int lineIndex)>;

// The timer rule's log, rewritten in the current folder by every
// interpretation: one line "b..j" per clearing of the states of entries b down to j.
inline const QString kTimerRuleLogName = QStringLiteral("My.txt");

// Fills `bulk` (overwriting it) from the history `lines`. `kind` is the record
// format of ParseRecordByType (1 full records, 2 the short record); other
// kinds read no record. `progress` may be empty, `drivers` may be empty. A
// history without lines gives start fuel 0 and empty lists. A timer-rule log
// that cannot be written is left unwritten: nothing of it reaches the caller.
void InterpretEvents(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                     const QStringList& lines, bool strictDate,
                     const THistoryProgress& progress = {}, const TDriversRemoteList& drivers = {});

// InterpretEvents in two steps, so the second can run on another thread
// while the caller goes on: the lines read into events and points (the
// lists have their final sizes once it returns; nothing else of them may
// be read before the second step), then the steps over the whole history
// (in-place ignition off, the engine changes, the fuel passes, the packed
// points' values) and the timer rule's log. FinishInterpretation does both
// parts of the second step; they share nothing, so a caller may write the
// log at another time or on another thread than it runs the steps.
struct TInterpretedLines {
    bool any = false;  // the history had lines
    QByteArray log;    // the timer rule's log
};
// The lines may be views into a reply's text: nothing of the bulk refers
// to them once InterpretEventLines has returned.
TInterpretedLines InterpretEventLines(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                                      std::span<const QStringView> lines, bool strictDate,
                                      const THistoryProgress& progress = {},
                                      const TDriversRemoteList& drivers = {});
TInterpretedLines InterpretEventLines(int kind, const TUserInfo& profile, TBulkEventsStructure& bulk,
                                      const QStringList& lines, bool strictDate,
                                      const THistoryProgress& progress = {},
                                      const TDriversRemoteList& drivers = {});
void FinishInterpretation(TBulkEventsStructure& bulk, const TUserInfo& profile,
                          const TInterpretedLines& read);
void FinishInterpretedEvents(TBulkEventsStructure& bulk, const TUserInfo& profile,
                             const TInterpretedLines& read);
void WriteTimerRuleLog(const TInterpretedLines& read);

// Finds a driver key in the driver list. "0101" is the key of no driver
// (name and id empty). Otherwise the first driver whose key is `code` and
// whose validity period holds `time`, or whose key holds the shortened code
// (a code "xx00y..." loses the "00" at position 3, then a "0" at position 4):
// of three characters from position 2, of two characters from position 3.
// On success `name` and `dbid` (decimal) are set; otherwise they are unchanged.
bool DriverLookup(const TDriversRemoteList& drivers, const QString& code, QString& name,
                  QString& dbid, TDateTime time);

// A plausible position of this service's region: both coordinates set and
// not whole numbers, latitude 30..70, longitude -15..90, speed at most the
// profile's max_speed.
bool IsGoodGpsPoint(const TUserInfo& profile, double lat, double lon, double speed);
// Whether `event` may follow the last good event without an implausible jump.
bool JumpAllowed(const THistoryEvent& lastGood, const TCarEventNumbers& event);
// False for a BIT6 position event with a latitude or longitude below 10.
bool Bit6PositionOk(const TCarEventNumbers& event);

// After inplace_ign_off minutes standing with the engine on, the engine
// counts as off from the last moving event on.
void InPlaceIgnitionOff(TBulkEventsStructure& bulk, const TUserInfo& profile);
// Adds evr_stat_MyEngineStart / evr_stat_MyEngineStop to the first event and
// to every event whose EngineStatus differs from the previous one's.
void FlagEngineChanges(TBulkEventsStructure& bulk);
// Packed-point events take the fuel and flow values of the last ordinary event.
void CarryCompressedValues(TBulkEventsStructure& bulk);

// The categories whose objects keep their last found driver after a failed
// driver lookup, in the server's order.
inline constexpr std::array<int, 46> DriverCategoryIds = {
    1347, 1606, 1596, 1608, 1584, 1607, 1581, 1609, 1568, 1605, 1597, 1600, 1571, 1573, 1627, 1611,
    1709, 1585, 1586, 1626, 1580, 1575, 1576, 1599, 1625, 1546, 1657, 1619, 1618, 1616, 1601, 1615,
    1617, 1613, 1620, 1642, 1658, 1635, 1614, 1570, 1556, 1572, 1594, 1598, 1595, 1574,
};
bool IsDriverCategory(int category);
