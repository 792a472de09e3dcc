#pragma once
// The tables of the monitoring windows' actions in the server's SQLite file:
// the trackers' profiles, the command outbox, the objects' document fields
// and the route items' schedules. TSqliteServerStore makes them when it opens
// the file and reads and writes them in SqliteMonitoringStore.cpp.

// The tables' definitions, each made only when missing.
extern const char* const kSqliteMonitoringTables;
