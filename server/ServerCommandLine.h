#pragma once
// The server's command line:
//   halvetorn-server --db FILE|URI [--port N] [--host ADDR] [--tls-cert FILE --tls-key FILE]
//                    [--log FILE [--log-max-bytes N]] [--updates DIR] [--public-url URL]
//                    [--tiles DIR] [--max-connections N] [--max-connections-per-address N]
//                    [--trusted-proxy ADDR]
//   halvetorn-server --db FILE|URI --seed-demo [--demo-objects N]
// --db names an SQLite file, or a PostgreSQL database by its URI
// (postgresql://user@host:port/name or postgres://...).

#include "server/seed/DemoSeed.h"
#include "server/http/HttpFrontEnd.h"
#include "server/actions/RequestLog.h"

#include <QString>
#include <QStringList>

struct TServerCommandLine {
    QString database;  // an SQLite file's path or a PostgreSQL URI
    TListenOptions listen;
    QString logFile;
    // The size past which the log is rotated to "<log>.1".
    std::int64_t logMaxBytes = kDefaultLogMaxBytes;
    QString updatesFolder;  // the files offered to the software updater
    QString tilesFolder;    // the web tiles served under /tiles/
    // The address the update list names its files under, as ReadPublicUrl
    // gives it; empty: our own listening address.
    QString publicUrl;
    // What the front end lets its clients hold; the command line sets the
    // connection caps.
    THttpLimits limits;
    bool seedDemo = false;
    // The objects of the seeded demo account; 0 means the demo fleet as it is.
    int demoObjects = 0;
};

// `args` without the program name. False, with `error` set, for a missing
// --db, an unknown option, an option without its value, a port outside
// 0-65535, only one of --tls-cert and --tls-key, --seed-demo with serving
// options, --demo-objects without --seed-demo or outside 1-kMaxDemoObjects,
// --log-max-bytes without --log or below kMinLogMaxBytes, a --public-url
// that ReadPublicUrl refuses, or a connection cap outside
// 1-kMaxConnectionsOption, a per-address cap above the cap in all, or a
// --trusted-proxy that is not one IP address.
// The largest connection cap the command line takes.
inline constexpr int kMaxConnectionsOption = 1 << 20;

bool ParseServerCommandLine(const QStringList& args, TServerCommandLine& out, QString* error);

QString ServerUsageText();
