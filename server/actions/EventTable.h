#pragma once
// The event table of the dashboard's table view: an object's last record
// described in groups of named values. Lines are separated by LF; a line
// "{N}" + title starts a group, and each row is name TAB value. The position
// row's value ends with "{coord:" latitude "|" longitude "|}" (decimal
// degrees with "."; the empty caption lets the client show the row's value),
// which the client offers to show on the map. Names and values never hold a
// TAB, a line break, "{" or "}" of their own.

#include "server/store/ServerStore.h"

#include <QString>

// The table of the object's last state as the objects reply gives it to the
// client: its last record read with its profile, completed by the CAN,
// driver and thermometer values kept beside it.
QString EventTableText(const TTrackedObject& object);
