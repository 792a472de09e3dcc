#pragma once
// Test hook of the dialog gateway. When HALVETORN_TEST_DIALOGS names a rules
// file, no message box is shown: each one is answered from the rules and, when
// HALVETORN_TEST_DIALOG_LOG names a log file, recorded there. A dialog that no
// rule answers ends the run with kUnexpectedDialogExitCode, so an end-to-end
// run cannot pass while a message nobody expected is waiting for a click.
//
// Rules file (UTF-8): one rule per line, a regular expression, TAB, the button
// to press ("OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", ...).
// The expression is searched in the dialog's text as the log writes it; the
// first rule that matches wins. Empty lines are skipped.
//
// Log (UTF-8, appended): one line per dialog: kind, TAB, text, TAB, the buttons
// offered joined by ",", TAB, the button pressed. Kinds: "Warning", "Error",
// "Information", "Confirmation", "Custom" (message boxes), "Message" (plain
// message), "Input" (input box; its text is the caption, a line break and the
// prompt). Line breaks of the text are written as "\n" and TABs as "\t".

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

constexpr int kUnexpectedDialogExitCode = 3;
constexpr const char* kTestDialogsVariable = "HALVETORN_TEST_DIALOGS";
constexpr const char* kTestDialogLogVariable = "HALVETORN_TEST_DIALOG_LOG";

// One dialog as the hook sees it.
struct TDialogRequest {
    QString kind;
    QString text;
    QStringList buttons;  // names as in the log
};

struct TDialogRule {
    QRegularExpression pattern;
    QString button;  // canonical name
};

// Reads the rules text; false with `error` naming the line for a line without
// TAB, an invalid expression or an unknown button.
bool ParseDialogRules(const QString& text, QList<TDialogRule>& rules, QString& error);

// The text with CR LF, CR and LF written as "\n" and TAB as "\t".
QString EscapeDialogText(const QString& text);

// The button the first matching rule presses; false with `error` when no rule
// matches or the rule names a button the dialog does not offer.
bool FindDialogAnswer(const QList<TDialogRule>& rules, const TDialogRequest& dialog,
                      QString& pressed, QString& error);

// One log line, without the line end.
QString DialogLogLine(const TDialogRequest& dialog, const QString& pressed);

// False when the hook is off: the caller shows the dialog. When it is on, the
// dialog is answered (and logged) and `pressed` names the button; a dialog the
// rules do not answer, an unreadable rules file or an unwritable log ends the
// process with kUnexpectedDialogExitCode after a note on standard error.
bool AnswerDialogFromTestHook(const TDialogRequest& dialog, QString& pressed);
