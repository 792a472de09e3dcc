#pragma once
// The texts of the temperature trip report that depend only on the history,
// the object's profile and the administrator's places: the titles of the
// report, the message when no trip was found, and the date-time texts of an
// interval. No window is needed to build them.

#include "core/base/AdminOptions.h"
#include "core/history/BulkEvents.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>
#include <optional>

// The shown name of a place of the login reply ("route title|object title"):
// the text after its first "|", empty when it has none.
QString PlaceDisplayName(const QString& adminObj);

// The report's two title labels.
struct TTripTitles {
    QString bigTitle;  // "Справка"
    QString title;     // three lines joined by CR
};

// The titles from their parts: the date is written "d mmmm yyyy" with the
// application's month names, the two times "hh:nn на dd.mm".
TTripTitles TripTitles(const QString& model, const QString& regNumber, TDateTime date,
                       const QString& departureName, TDateTime departure,
                       const QString& arrivalName, TDateTime arrival);

// The titles of a pass over events y1 .. y2 (the pass's first and last event
// numbers): the date of event y2 - 2, the departure time of event y1 - 1 and
// the arrival time of event y2 - 1 (indexes into bulk.bss); the place names
// from adminOBJ1 and adminOBJ2. Empty when one of those events does not exist.
std::optional<TTripTitles> TripTitlesForPass(const TUserInfo& userInfo,
                                             const TBulkEventsStructure& bulk, int y1, int y2,
                                             const TAdminOptions& admin);

// The message when the history holds no trip between the two places.
QString NoTripMessage(const TAdminOptions& admin);

// dt with the application text label_DateTimeFormatWOSec.
QString DateTimeToStrMY(TDateTime dt);
// The interval from dt1 to dt2 written end first: on one day dt2's time
// (label_DateTimeFormatWODMY), else dt2 in full; then label_PDHU_To and dt1
// in full, with blanks between.
QString DateTimeToStrIntervalMY(TDateTime dt1, TDateTime dt2);
