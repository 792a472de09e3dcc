/*
 * Turns the harness's arguments into a TMonitorCommandLine in one pass: each "--" switch takes the
 * next argument as its value, and every other argument is kept untouched, in typed order, as the
 * client's arguments. After the pass, the required and typed switches are checked. Then the
 * client's own parser reads the kept arguments, so a client argument it does not know fails here,
 * before start-up. The usage text lists the same switches the parser accepts.
 */
#include "monitoring/harness/MonitorCommandLine.h"

#include "app/shell/MainUnit.h"
#include "platform/Numbers.h"

QString MonitorUsageText()
{
    return QStringLiteral(
        "usage: halvetorn-monitor --window NAME [--maps DIR] [--object ID] [--view table|panel]\n"
        "                         [--url URL] [-U<user>] [-P<password>] [-D]\n"
        "Runs the client's start-up beside it (its settings, data folder and login dialog),\n"
        "then opens the monitoring window NAME; --maps names a folder of raster map sets,\n"
        "--object the object the dashboard or the visited-objects report shows (the first\n"
        "one when not given), --view the dashboard's view, --url the page the browser\n"
        "window opens.\n");
}

bool ParseMonitorCommandLine(const QStringList& args, TMonitorCommandLine& out, QString* error)
{
    // Resets `out` first, so no field from an earlier parse survives a failed or partial one.
    out = TMonitorCommandLine();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    bool windowGiven = false;
    bool mapsGiven = false;
    bool objectGiven = false;
    bool viewGiven = false;
    QString objectText;
    QString viewText;
    bool urlGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Anything not starting with "--" goes to the client as typed, e.g. "-Uivan" or "-D".
        if (!arg.startsWith(QStringLiteral("--"))) {
            out.clientArguments << arg;
            continue;
        }
        // `target` and `given` point at the field that takes the value and at its seen flag, so
        // the repeat and value checks below serve all five switches alike.
        QString* target = nullptr;
        bool* given = nullptr;
        if (arg == QLatin1String("--window")) {
            target = &out.window;
            given = &windowGiven;
        } else if (arg == QLatin1String("--maps")) {
            target = &out.mapsFolder;
            given = &mapsGiven;
        } else if (arg == QLatin1String("--object")) {
            target = &objectText;
            given = &objectGiven;
        } else if (arg == QLatin1String("--view")) {
            target = &viewText;
            given = &viewGiven;
        } else if (arg == QLatin1String("--url")) {
            target = &out.url;
            given = &urlGiven;
        } else {
            return fail(QStringLiteral("unknown option ") + arg);
        }
        if (*given)
            return fail(arg + QStringLiteral(" is given twice"));
        // The value must exist, be non-empty and not look like a switch: "--window --maps x" fails
        // on --window instead of taking "--maps" as the window name.
        if (i + 1 >= args.size() || args[i + 1].isEmpty() || args[i + 1].startsWith(QStringLiteral("--")))
            return fail(arg + QStringLiteral(" needs a value"));
        *target = args[++i];
        *given = true;
    }
    if (!windowGiven)
        return fail(QStringLiteral("--window NAME is required"));
    // --object and --view stay text during the pass and are checked only after it, so a missing
    // --window is reported before a bad --object or --view.
    if (objectGiven) {
        int id = 0;
        if (!TryStrToInt(objectText, id))
            return fail(QStringLiteral("--object needs an object id, not ") + objectText);
        out.objectId = id;
    }
    if (viewGiven) {
        if (viewText != QLatin1String("table") && viewText != QLatin1String("panel"))
            return fail(QStringLiteral("--view is table or panel, not ") + viewText);
        out.tableView = viewText == QLatin1String("table");
    }
    // Only the unknown list is used here; the arguments stay in clientArguments for the client to
    // read again.
    const TCommandLine client = ParseCommandLine(out.clientArguments);
    if (!client.unknown.isEmpty())
        return fail(QStringLiteral("unknown argument ") + client.unknown.join(QStringLiteral(", ")));
    return true;
}
