#pragma once
// The command line of halvetorn-monitor, the harness that runs the client's
// start-up and then opens one monitoring window:
//   halvetorn-monitor --window NAME [--maps DIR] [--object ID] [--view table|panel]
//                     [--url URL] [-U<user>] [-P<password>] [-D]
// Switches beginning with "--" are the harness's own; the rest are the
// client's, read as the client reads them (app/shell/MainUnit.h).

#include <QString>
#include <QStringList>
#include <optional>

struct TMonitorCommandLine {
    QString window;      // the window to open
    QString mapsFolder;  // the raster map sets; empty: none given
    // The object a window shows (the dashboard's); empty: the window's choice.
    std::optional<int> objectId;
    // The dashboard's view: false its panel, true its table.
    bool tableView = false;
    QString url;         // the page the browser window opens; empty: none given
    // The client's arguments as typed, for its own reading.
    QStringList clientArguments;
};

// `args` without the program name. False, with `error` set, for an unknown
// "--" switch, a switch without its value or given twice, a missing
// --window, an --object that is no whole number, a --view other than
// "table" or "panel", or an argument the client does not know.
bool ParseMonitorCommandLine(const QStringList& args, TMonitorCommandLine& out, QString* error);

QString MonitorUsageText();
