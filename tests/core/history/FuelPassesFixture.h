#pragma once
// Hand-built histories for the fuel passes: events at chosen seconds after
// 10:00:00 on 15 March 2024, times made from the record's own "yymmdd" and
// "hhmmss" texts as the parser makes them, the engine running.

#include "core/history/BulkEvents.h"
#include "core/records/DeviceRecordParser.h"

#include <QString>
#include <initializer_list>

inline TDateTime RecordMoment(int secondsAfterTen)
{
    const int t = 10 * 3600 + secondsAfterTen;
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    const QString hhmmss = two(t / 3600) + two(t / 60 % 60) + two(t % 60);
    return DateTimeFromYymmddHhmmss(u"240315", hhmmss, true);
}

inline TBulkEventsStructure HistoryAt(std::initializer_list<int> secondsAfterTen)
{
    TBulkEventsStructure bulk;
    for (int s : secondsAfterTen) {
        TBulkSubStructure entry;
        entry.EngineStatus = true;
        entry.CarEvents.addedDT = RecordMoment(s);
        bulk.bss.push_back(entry);
    }
    return bulk;
}
