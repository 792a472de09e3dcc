#pragma once
// The trip report's search for the trip over a whole history: the route
// checker's events of the first calculation pass are followed to find the
// last departure from the administrator's departure place (adminOBJ1) that is
// followed by an arrival at the arrival place (adminOBJ2). The report then
// calculates again over [beginInterval, endInterval].
//
// Places are compared by the route object's name ("route title|object title")
// with every blank removed on both sides, letter case included.

#include <QString>

struct TPBGTrackEvent;

class TTripSearch {
public:
    // The place names of the login reply; the search state is kept.
    void SetPlaces(const QString& adminOBJ1, const QString& adminOBJ2);

    // One route event of the first pass: an arrival at the arrival place ends
    // the trip when a departure came before it; any other event of the
    // departure place starts the search again from its index.
    void track_OnTrackEvent(const TPBGTrackEvent& re);

    bool Found() const { return beginInterval != -1 && endInterval != -1; }

    // Event indexes; -1 for none.
    int beginInterval = -1;
    int endInterval = -1;
    int tmp_beginInterval = -1;
    int tmp_endInterval = -1;
    QString myAdmOBJ1_woSpaces;
    QString myAdmOBJ2_woSpaces;
};

// The text with every blank (' ') removed.
QString WithoutBlanks(const QString& text);
