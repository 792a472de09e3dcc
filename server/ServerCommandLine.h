#pragma once
// The server's command line:
//   halvetorn-server --db FILE [--port N] [--host ADDR] [--tls-cert FILE --tls-key FILE]
//                    [--log FILE] [--updates DIR]
//   halvetorn-server --db FILE --seed-demo

#include "server/HttpFrontEnd.h"

#include <QString>
#include <QStringList>

struct TServerCommandLine {
    QString database;
    TListenOptions listen;
    QString logFile;
    QString updatesFolder;  // the files offered to the software updater
    bool seedDemo = false;
};

// `args` without the program name. False, with `error` set, for a missing
// --db, an unknown option, an option without its value, a port outside
// 0-65535, only one of --tls-cert and --tls-key, or --seed-demo with
// serving options.
bool ParseServerCommandLine(const QStringList& args, TServerCommandLine& out, QString* error);

QString ServerUsageText();
