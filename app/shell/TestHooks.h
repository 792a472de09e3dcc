#pragma once
// Hooks that let tests and the headless demo drive the real program. Each is
// inactive unless its environment variable is set; none is a command-line
// switch, so the program's own reading of its command line stays as it is.
//
//   HALVETORN_TEST_AUTOLOGIN=1          presses the login button once the
//                                       login dialog shows (the values are
//                                       those "-U" and "-P" put there)
//   HALVETORN_TEST_LOGIN_RETRY=<word>   when that login was refused and the
//                                       dialog is still open, types <word> as
//                                       the password and presses once more
//   HALVETORN_TEST_AUTOUPDATE=1         in the updater, presses "continue" on
//                                       the file list and "Ok" when finished
//   HALVETORN_TEST_DUMP=<dir>           after the first fill of the object
//                                       list writes <dir>/objects.tsv (per row
//                                       as listed: id, TAB, model, TAB, plate),
//                                       <dir>/main.png (the main window) and
//                                       <dir>/usage.txt (the process's user
//                                       and system CPU time in microseconds
//                                       and peak resident set size in KiB
//                                       when the dump began: "user_us N",
//                                       "system_us N", "peak_rss_kib N")
//   HALVETORN_TEST_QUIT_AFTER=loaded    ends the run with exit code 0 once
//                                       that dump is written
//   HALVETORN_TEST_REPORT=<object id>   after the first fill of the object
//                                       list (and its dump) makes that
//                                       object's row current and double-clicks
//                                       it, so its trip report opens as a
//                                       user's would
//   with HALVETORN_TEST_DUMP, once the report is shown: <dir>/sensors.tsv
//                                       (the sensor table, SensorTableTsv),
//                                       <dir>/charts.tsv (every chart's series,
//                                       ChartSeriesTsv), <dir>/report.png (the
//                                       report window) and
//                                       <dir>/report-usage.txt (as usage.txt,
//                                       with the report open); whenever the
//                                       hand-over ends, <dir>/windows.txt:
//                                       "report_windows N", the report windows
//                                       left in the work area
//   HALVETORN_TEST_REPORT_EXPORT=<file> once the report is shown, exports its
//                                       sensor table to <file>, in the format
//                                       of the extension (.xls, .txt, .html,
//                                       .rtf)
//   HALVETORN_TEST_REPORT_PDF=<file>    once the report is shown, prints its
//                                       sensor table into the PDF <file>
//   HALVETORN_TEST_QUIT_AFTER=report    ends the run after all that: 0 when
//                                       everything was written, 1 when
//                                       something could not be,
//                                       kNoReportExitCode when the hand-over
//                                       gave no window,
//                                       kReportWithoutTripExitCode when the
//                                       report found no trip and closed,
//                                       kObjectNotListedExitCode when the list
//                                       has no such object
//   HALVETORN_TEST_SCREENSHOT=<file>    saves a picture of the main window
//                                       1.5 s after the start and ends the run
//
// Messages boxes are answered by HALVETORN_TEST_DIALOGS (core/dialogs/DialogTestHook.h).

#include <QString>

class QObject;
class TMainForm;

// Exit codes of a run ended by HALVETORN_TEST_QUIT_AFTER=report.
constexpr int kNoReportExitCode = 4;
constexpr int kReportWithoutTripExitCode = 5;
constexpr int kObjectNotListedExitCode = 6;

// The rows of the object list as the dump writes them, in the order shown.
QString ObjectListDumpText(const TMainForm& form);

// Installs the hooks whose variables are set.
void InstallTestHooks(TMainForm& form);

// Installs only the presses of the start-up's dialogs (HALVETORN_TEST_AUTOLOGIN,
// HALVETORN_TEST_LOGIN_RETRY, HALVETORN_TEST_AUTOUPDATE) for the life of
// `owner`: for programs that run the client's start-up without its main window.
void InstallStartupDialogHooks(QObject& owner);
