#pragma once
// The server's text description of one event (`ab_get_event_table`): titled
// groups of name/value rows, some carrying a payload the dashboard's event
// table acts on when the row is clicked. Read here without any widget, so the
// reader can be checked on its own.
//
// The text, line by line (LF-separated when it holds an LF, else
// CR-separated; one trailing CR comes off each line; empty lines are
// skipped):
//   "{N}" + title            starts a group;
//   name + TAB + value       inside a group, is a row: every "{br}" in the
//                            line is a blank first; a value holding "{" shows
//                            the part before the first "{", and the part after
//                            it less its last character (the closing "}") is
//                            the row's payload;
//   anything else            and rows before the first group, is ignored.
// The failure reply "-error-" therefore gives no groups. Text past
// kMaxEventTableChars, groups past kMaxEventTableGroups and rows past
// kMaxEventTableRows of a group are left out, and the table says so.

#include "monitoring/host/MonitoringHost.h"

#include <QString>

#include <vector>

struct TEventTableRow {
    QString name;     // first column
    QString value;    // second column, without the payload
    QString payload;  // empty: the row carries none
};

// The dashboard's table is made for an event of at most 11 groups of 21
// rows, and the server's tables hold fewer; about three times that is kept,
// and as much text as that many rows of a line or two take.
constexpr int kMaxEventTableGroups = 32;
constexpr int kMaxEventTableRows = 64;
constexpr qsizetype kMaxEventTableChars = 64 * 1024;

struct TEventTableGroup {
    QString title;
    std::vector<TEventTableRow> rows;  // kMaxEventTableRows at most
};

struct TEventTable {
    std::vector<TEventTableGroup> groups;  // group number n is groups[n - 1]; kMaxEventTableGroups at most
    bool cut = false;  // the text held more than is kept
};

TEventTable ParseEventTable(const QString& text);

// What a row's payload "coord:" + latitude + "|" + longitude + "|" + caption
// puts on the map.
inline constexpr const char* kCoordPayloadKind = "coord";
// The map layer the dashboard's event positions are shown in.
inline constexpr const char* kEventMapLayer = "right_evLayer";
// How the map shows such an event.
inline constexpr const char* kEventMapShowAs = "sot";

// The map event of a clicked row, when its payload is a position ("coord:"):
// id `lastEvent`, name group + "_" + row (counted from 0) + "_" + `lastEvent`,
// latitude and longitude ("." decimals; 0 when a text is no number), caption
// the rest after the second "|" or, when that is empty, the row's value,
// centred on the map and shown as "sot". False for any other payload.
bool CoordPayloadEvent(const TEventTableRow& row, int group, int rowIndex, int lastEvent,
                       TEventMapRecord& event);
