#pragma once
// The server's command line:
//   halvetorn-server --db FILE|URI [--port N] [--host ADDR] [--tls-cert FILE --tls-key FILE]
//                    [--log FILE] [--updates DIR]
//   halvetorn-server --db FILE|URI --seed-demo [--demo-objects N]
// --db names an SQLite file, or a PostgreSQL database by its URI
// (postgresql://user@host:port/name or postgres://...).

#include "server/DemoSeed.h"
#include "server/HttpFrontEnd.h"

#include <QString>
#include <QStringList>

struct TServerCommandLine {
    QString database;  // an SQLite file's path or a PostgreSQL URI
    TListenOptions listen;
    QString logFile;
    QString updatesFolder;  // the files offered to the software updater
    bool seedDemo = false;
    // The objects of the seeded demo account; 0 means the demo fleet as it is.
    int demoObjects = 0;
};

// `args` without the program name. False, with `error` set, for a missing
// --db, an unknown option, an option without its value, a port outside
// 0-65535, only one of --tls-cert and --tls-key, --seed-demo with serving
// options, or --demo-objects without --seed-demo or outside 1-kMaxDemoObjects.
bool ParseServerCommandLine(const QStringList& args, TServerCommandLine& out, QString* error);

QString ServerUsageText();
