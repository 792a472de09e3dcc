#pragma once
// The server's reply to "gprs_get_last_100": an object's last positions as
// records separated by "|", each "yymmdd,hhmmss,lat,lon" with the latitude and
// longitude in NMEA degrees and minutes. The records keep the order the server
// sent them in.

#include "app/data/UsersDataObject.h"

#include <QString>
#include <QStringView>

// The first kUser100CoordSize usable records of `reply`, in order. A record is
// used only when its date and time are six digits each and both coordinates
// are numbers ("-4241.123", "02319.567"); any other record, "-error-" and an
// empty reply among them, is left out, so a failure never becomes a position.
// Blanks and line ends around a value are ignored. `problem`, when given,
// receives why the first record left out was (empty when none was), e.g.
// "record 2: the time is not six digits".
TUser100Coord ParseLast100Reply(QStringView reply, QString* problem = nullptr);
