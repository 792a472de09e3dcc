/*
 * Blank-stripped place names are stored once; each first-pass route event then moves a temporary
 * interval, which is copied into the found one only by an arrival after a departure.
 */
#include "core/trip/TripSearch.h"

#include "core/routes/TrackChecker.h"

QString WithoutBlanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

void TTripSearch::SetPlaces(const QString& adminOBJ1, const QString& adminOBJ2)
{
    myAdmOBJ1_woSpaces = WithoutBlanks(adminOBJ1);
    myAdmOBJ2_woSpaces = WithoutBlanks(adminOBJ2);
}

void TTripSearch::track_OnTrackEvent(const TPBGTrackEvent& re)
{
    const QString name = WithoutBlanks(re.obj_name);
    if (re.generated == kRouteEntered && name == myAdmOBJ2_woSpaces) {
        tmp_endInterval = re.index;
        if (tmp_beginInterval != -1) {
            beginInterval = tmp_beginInterval;
            endInterval = tmp_endInterval;
        }
    } else if (name == myAdmOBJ1_woSpaces) {
        tmp_beginInterval = re.index;
        tmp_endInterval = -1;
    }
}
