/*
 * Builds the trip report's texts from plain values. Place names are cut out of the administrator's
 * "…|…" strings, and event times are looked up by index in the history with a bounds check. The
 * pieces are joined into a three-line title, a no-trip message and interval strings formatted with
 * the application's date labels. No function here keeps state between calls.
 */
#include "app/report/TripReportTexts.h"

#include "core/texts/uLabels.h"

namespace {

const QString kTitleDateFormat = QStringLiteral("d mmmm yyyy");
const QString kTitleTimeFormat = QStringLiteral("hh:nn на dd.mm");

// The time of an event of the history; empty when there is no such event.
std::optional<TDateTime> EventTime(const TBulkEventsStructure& bulk, int index)
{
    // Callers subtract from pass numbers, so the index can be negative. The sign is checked before
    // the size_t cast so that -1 cannot wrap to a huge index. For example, y2 = 1 gives date index
    // -1, and the title comes back empty.
    if (index < 0 || static_cast<size_t>(index) >= bulk.bss.size())
        return std::nullopt;
    return bulk.bss[static_cast<size_t>(index)].CarEvents.addedDT;
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

}  // namespace

QString PlaceDisplayName(const QString& adminObj)
{
    const qsizetype bar = adminObj.indexOf(u'|');
    // Only the first bar splits: "A|B|C" gives "B|C", and "A|" gives an empty name, the same as no
    // bar.
    return bar < 0 ? QString() : adminObj.mid(bar + 1);
}

TTripTitles TripTitles(const QString& model, const QString& regNumber, TDateTime date,
                       const QString& departureName, TDateTime departure,
                       const QString& arrivalName, TDateTime arrival)
{
    TTripTitles titles;
    titles.bigTitle = QStringLiteral("Справка");
    // The three lines are joined by a lone carriage return, and each place name is wrapped in
    // straight double quotes by Quoted.
    titles.title = QStringLiteral("за температурния режим на ") + model + u',' + regNumber +
                   QStringLiteral(" за ") + FormatDateTime(kTitleDateFormat, date) + u'\r' +
                   QStringLiteral("Час на тръгване от ") + Quoted(departureName) +
                   QStringLiteral(" - ") + FormatDateTime(kTitleTimeFormat, departure) + u'\r' +
                   QStringLiteral("Час на пристигане в ") + Quoted(arrivalName) +
                   QStringLiteral(" - ") + FormatDateTime(kTitleTimeFormat, arrival);
    return titles;
}

std::optional<TTripTitles> TripTitlesForPass(const TUserInfo& userInfo,
                                             const TBulkEventsStructure& bulk, int y1, int y2,
                                             const TAdminOptions& admin)
{
    // Example: y1 = 3 and y2 = 10 take the departure from bss[2], the date from bss[8] and the
    // arrival from bss[9]. If any of the three is missing, no title is made.
    const std::optional<TDateTime> date = EventTime(bulk, y2 - 2);
    const std::optional<TDateTime> departure = EventTime(bulk, y1 - 1);
    const std::optional<TDateTime> arrival = EventTime(bulk, y2 - 1);
    if (!date || !departure || !arrival)
        return std::nullopt;
    return TripTitles(userInfo.model, userInfo.reg_number, *date, PlaceDisplayName(admin.adminOBJ1),
                      *departure, PlaceDisplayName(admin.adminOBJ2), *arrival);
}

QString NoTripMessage(const TAdminOptions& admin)
{
    return QStringLiteral("Избраният автомобил не се е движил по маршрута ") +
           Quoted(PlaceDisplayName(admin.adminOBJ1)) + QStringLiteral(" ... ") +
           Quoted(PlaceDisplayName(admin.adminOBJ2)) + QStringLiteral(" за последните 3 дни.");
}

QString DateTimeToStrMY(TDateTime dt)
{
    return FormatDateTime(ApplicationTexts().label_DateTimeFormatWOSec(), dt);
}

QString DateTimeToStrIntervalMY(TDateTime dt1, TDateTime dt2)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const QString to = u' ' + texts.label_PDHU_To() + u' ';
    // DateOf compares the calendar day only, so two times on the same day take the short branch
    // whatever their hours.
    if (DateOf(dt1) == DateOf(dt2))
        return FormatDateTime(texts.label_DateTimeFormatWODMY(), dt2) + to + DateTimeToStrMY(dt1);
    return DateTimeToStrMY(dt2) + to + DateTimeToStrMY(dt1);
}
