/*
 * Answers message boxes from a rules file during test runs, with no box shown.
 * AnswerDialogFromTestHook reads the environment and re-reads the rules file for every dialog,
 * parses it with ParseDialogRules and picks a button with FindDialogAnswer. It then appends a
 * DialogLogLine to the log. Any failure ends the process through FailRun. Rules are matched
 * against the escaped text, the same form the log holds, so patterns are written against what the
 * log shows.
 */
#include "core/dialogs/DialogTestHook.h"

#include "core/dialogs/DialogTypes.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

// Flushes standard error itself because std::_Exit skips the normal stream flushing, then ends
// with kUnexpectedDialogExitCode.
[[noreturn]] void FailRun(const QString& reason)
{
    std::fprintf(stderr, "halvetorn: dialog test hook: %s\n", reason.toUtf8().constData());
    std::fflush(stderr);
    // No clean-up: the run is a failed test, and Qt's objects may be in the
    // middle of an event.
    std::_Exit(kUnexpectedDialogExitCode);
}

// Opens, appends and closes the file for each line, so every dialog's line is on disk before a
// later FailRun ends the process. Returns false when the file cannot be opened or fewer bytes are
// written than the UTF-8 line holds.
bool AppendLogLine(const QString& path, const QString& line)
{
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    return log.write(bytes) == bytes.size();
}

}  // namespace

bool ParseDialogRules(const QString& text, QList<TDialogRule>& rules, QString& error)
{
    rules.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Drops a trailing CR so rules files with CR LF line ends parse the same as LF ones.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // The count starts at 1 and includes skipped empty lines, so it matches the line an editor
        // shows.
        const QString where = QStringLiteral("rule line ") + QString::number(i + 1);
        // Splits at the last TAB, so the expression may itself hold TABs: "a\tb\tOK" gives the
        // pattern "a\tb" and the button "OK". The escaped text never holds a real TAB, so a
        // pattern matches a dialog's TAB with a backslash followed by t.
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        if (tab < 0) {
            error = where + QStringLiteral(": no TAB between expression and button");
            return false;
        }
        TDialogRule rule;
        rule.pattern.setPattern(line.left(tab));
        if (!rule.pattern.isValid()) {
            error = where + QStringLiteral(": ") + rule.pattern.errorString();
            return false;
        }
        TMsgDlgBtn button;
        if (!ButtonFromName(line.mid(tab + 1), button)) {
            error = where + QStringLiteral(": unknown button \"") + line.mid(tab + 1) + QLatin1Char('"');
            return false;
        }
        // Stores the canonical spelling, so "ok" becomes "OK" and compares with the case-sensitive
        // names in TDialogRequest::buttons.
        rule.button = ButtonName(button);
        rules << rule;
    }
    return true;
}

QString EscapeDialogText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR LF pair, a lone CR and a lone LF each become one "\n": "a\r\nb" and "a\rb" both
        // give a, backslash, n, b.
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    return out;
}

bool FindDialogAnswer(const QList<TDialogRule>& rules, const TDialogRequest& dialog,
                      QString& pressed, QString& error)
{
    const QString text = EscapeDialogText(dialog.text);
    for (const TDialogRule& rule : rules) {
        // The search is unanchored, so a pattern matches anywhere in the text unless it uses ^ or
        // $.
        if (!rule.pattern.match(text).hasMatch())
            continue;
        // The first matching rule decides the outcome. A button the dialog does not offer is an
        // error, and later rules are not tried.
        if (!dialog.buttons.contains(rule.button)) {
            error = QStringLiteral("the rule \"%1\" presses %2, the dialog offers %3")
                        .arg(rule.pattern.pattern(), rule.button, dialog.buttons.join(QLatin1Char(',')));
            return false;
        }
        pressed = rule.button;
        return true;
    }
    error = QStringLiteral("unexpected dialog");
    return false;
}

QString DialogLogLine(const TDialogRequest& dialog, const QString& pressed)
{
    // Only the text is escaped. The kind and button names come from fixed sets without TABs, so
    // each dialog stays one line of four fields.
    return dialog.kind + QLatin1Char('\t') + EscapeDialogText(dialog.text) + QLatin1Char('\t') +
           dialog.buttons.join(QLatin1Char(',')) + QLatin1Char('\t') + pressed;
}

bool AnswerDialogFromTestHook(const TDialogRequest& dialog, QString& pressed)
{
    const QString rulesPath = qEnvironmentVariable(kTestDialogsVariable);
    // The hook is off, so the caller shows the real dialog.
    if (rulesPath.isEmpty())
        return false;
    const QString logPath = qEnvironmentVariable(kTestDialogLogVariable);

    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(rulesPath, bytes, &error))
        FailRun(QStringLiteral("cannot read the rules file %1: %2").arg(rulesPath, error));
    QList<TDialogRule> rules;
    if (!ParseDialogRules(QString::fromUtf8(bytes), rules, error))
        FailRun(rulesPath + QStringLiteral(": ") + error);

    const bool answered = FindDialogAnswer(rules, dialog, pressed, error);
    // The log gets "-" in the pressed column and is written before the failure, so an unexpected
    // dialog still appears in the log.
    const QString line = DialogLogLine(dialog, answered ? pressed : QStringLiteral("-"));
    if (!logPath.isEmpty() && !AppendLogLine(logPath, line))
        FailRun(QStringLiteral("cannot write the dialog log ") + logPath);
    if (!answered)
        FailRun(error + QStringLiteral(": ") + line);
    return true;
}
