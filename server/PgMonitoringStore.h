#pragma once
// The tables of the monitoring windows' actions in the server's PostgreSQL
// schema, as in the SQLite file: the trackers' profiles, the command outbox,
// the objects' document fields and the route items' schedules.
// TPgServerStore makes them when it starts and reads and writes them in
// PgMonitoringStore.cpp.

// The tables' definitions, each made only when missing.
extern const char* const kPgMonitoringTables;
