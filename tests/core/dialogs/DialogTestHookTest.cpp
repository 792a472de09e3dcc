/*
 * Tests the dialog test hook, which answers message dialogs from a rules file named by an
 * environment variable. ParseDialogRules turns each line of the form "expression TAB button" into
 * a rule. FindDialogAnswer picks the first rule whose expression matches and whose button the
 * dialog offers. DialogLogLine formats one line per dialog, and AnswerDialogFromTestHook ties
 * these together by reading the rules, answering, and appending to the log named by a second
 * variable. The death test checks that an unmatched dialog, an unknown button, or an unreadable
 * rules file ends the process with kUnexpectedDialogExitCode.
 */
#include "core/dialogs/DialogTestHook.h"

#include "core/dialogs/DialogTypes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parses rules that the test expects to be valid, and shows the parser's error message if they are
// not.
QList<TDialogRule> Rules(const QString& text)
{
    QList<TDialogRule> rules;
    QString error;
    EXPECT_TRUE(ParseDialogRules(text, rules, error)) << error.toStdString();
    return rules;
}

void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ScopedEnv {
public:
    // Destruction unsets the variable instead of restoring an earlier value. name_ keeps the
    // pointer, so the string it points to must outlive this object.
    ScopedEnv(const char* name, const QString& value) : name_(name) { qputenv(name, value.toUtf8()); }
    ~ScopedEnv() { qunsetenv(name_); }

private:
    const char* name_;
};

}  // namespace

TEST(DialogTestHook, RulesFileLinesAreCheckedOneByOne)
{
    struct Case {
        const char* text;
        bool ok;
        qsizetype rules;
        const char* errorPart;
    };
    // Blank lines and CRLF endings are accepted, so the second case yields two rules. Button names
    // match regardless of case, as "ok" here and "yes" below show. An error names the failing line
    // or the problem.
    const Case cases[] = {
        {"", true, 0, ""},
        {"^Unknown\tok\r\n\nabc\tRetry\n", true, 2, ""},
        {"no tab here\n", false, 0, "line 1"},
        {"a\tOK\n(unclosed\tOK\n", false, 0, "line 2"},
        {"a\tMaybe\n", false, 0, "unknown button"},
        // The last TAB separates the button, so an expression may hold a TAB.
        {"a\tb\tNo\n", true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QList<TDialogRule> rules;
        QString error;
        EXPECT_EQ(ParseDialogRules(QString::fromUtf8(c.text), rules, error), c.ok);
        if (c.ok)
            EXPECT_EQ(rules.size(), c.rules);
        else
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    }
    EXPECT_EQ(Rules(QStringLiteral("x\tyes")).first().button, QStringLiteral("Yes"));
}

TEST(DialogTestHook, FirstMatchingRuleAnswersAndMustOfferItsButton)
{
    // The doubled backslashes leave the expression \\n, which matches a backslash followed by "n".
    // The CRLF in the first case therefore matches only because the text is escaped before
    // matching.
    const QList<TDialogRule> rules = Rules(QStringLiteral(
        "^Връзката\\\\n\tRetry\n"      // matches the escaped line break
        "сървър\tAbort\n"
        "Unknown parameter found\tOK\n"));
    struct Case {
        QString text;
        QStringList buttons;
        bool answered;
        QString pressed;
    };
    const QStringList abortRetry{QStringLiteral("Abort"), QStringLiteral("Retry")};
    // In the third case a rule matches but the dialog does not offer its button, so there is no
    // answer and an error is set. In the fourth case no rule matches.
    const Case cases[] = {
        {QStringLiteral("Връзката\r\nсъс сървъра"), abortRetry, true, QStringLiteral("Retry")},
        {QStringLiteral("Няма сървър"), abortRetry, true, QStringLiteral("Abort")},
        {QStringLiteral("Unknown parameter found"), {QStringLiteral("Yes"), QStringLiteral("No")}, false, QString()},
        {QStringLiteral("nothing matches"), {QStringLiteral("OK")}, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString pressed, error;
        EXPECT_EQ(FindDialogAnswer(rules, {QStringLiteral("Error"), c.text, c.buttons}, pressed, error),
                  c.answered);
        if (c.answered)
            EXPECT_EQ(pressed, c.pressed);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(DialogTestHook, LogLineWritesLineBreaksAndTabsEscaped)
{
    const TDialogRequest dialog{QStringLiteral("Warning"), QStringLiteral("a\r\nb\rc\nd\te"),
                                ButtonNames({mbAbort, mbRetry, mbOK})};
    // CRLF, a lone CR and a lone LF each become \n, and a tab becomes \t. ButtonNames lists OK
    // first even though it is passed last. The fields are title, text, buttons and the pressed
    // button, separated by tabs.
    EXPECT_EQ(DialogLogLine(dialog, QStringLiteral("Retry")),
              QStringLiteral("Warning\ta\\nb\\nc\\nd\\te\tOK,Abort,Retry\tRetry"));
}

TEST(DialogTestHook, IsOffWithoutRulesFile)
{
    // With no rules variable set, the hook declines and the caller shows the dialog as usual.
    qunsetenv(kTestDialogsVariable);
    QString pressed;
    EXPECT_FALSE(AnswerDialogFromTestHook({QStringLiteral("Message"), QStringLiteral("x"),
                                           {QStringLiteral("OK")}},
                                          pressed));
}

TEST(DialogTestHook, AnswersFromRulesAndAppendsToTheLog)
{
    QTemporaryDir dir;
    const QString rules = dir.filePath(QStringLiteral("rules.txt"));
    const QString log = dir.filePath(QStringLiteral("dialogs.log"));
    // The "." rule matches any text, so it answers every dialog that the first rule does not.
    WriteText(rules, QStringLiteral("Изтриване\tNo\n.\tOK\n").toUtf8());
    ScopedEnv r(kTestDialogsVariable, rules);
    ScopedEnv l(kTestDialogLogVariable, log);

    QString pressed;
    ASSERT_TRUE(AnswerDialogFromTestHook({QStringLiteral("Confirmation"), QStringLiteral("Изтриване?"),
                                          ButtonNames({mbYes, mbNo})},
                                         pressed));
    EXPECT_EQ(pressed, QStringLiteral("No"));
    ASSERT_TRUE(AnswerDialogFromTestHook({QStringLiteral("Message"), QStringLiteral("Готово"),
                                          ButtonNames({mbOK})},
                                         pressed));
    EXPECT_EQ(pressed, QStringLiteral("OK"));

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log gets one line per dialog, in order, and both calls append to the same file.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Confirmation\tИзтриване?\tYes,No\tNo\nMessage\tГотово\tOK\tOK\n"));
}

TEST(DialogTestHookDeathTest, UnexpectedDialogEndsTheRunWithTheFailureCode)
{
    // With the fast style the child is forked without re-running the program, so it inherits the
    // variables set below and the temporary directory.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must see the same files
    QTemporaryDir dir;
    const QString rules = dir.filePath(QStringLiteral("rules.txt"));
    const QString log = dir.filePath(QStringLiteral("dialogs.log"));
    WriteText(rules, "^Expected\tOK\n");
    ScopedEnv r(kTestDialogsVariable, rules);
    ScopedEnv l(kTestDialogLogVariable, log);

    const auto ask = [](const char* text) {
        QString pressed;
        AnswerDialogFromTestHook({QStringLiteral("Error"), QString::fromUtf8(text), {QStringLiteral("OK")}},
                                 pressed);
    };
    EXPECT_EXIT(ask("Surprise"), testing::ExitedWithCode(kUnexpectedDialogExitCode), "unexpected dialog");
    // The dialog is in the log, so the failing run shows what appeared.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A dialog without an answer is logged with "-" as the pressed button.
    EXPECT_EQ(f.readAll(), QByteArray("Error\tSurprise\tOK\t-\n"));

    // The rules file is rewritten between death tests, and each child reads the new contents.
    WriteText(rules, "^Expected\tMaybe\n");
    EXPECT_EXIT(ask("Expected"), testing::ExitedWithCode(kUnexpectedDialogExitCode), "unknown button");
    EXPECT_EXIT(
        [] {
            // The variable is changed only inside the child, so the parent's ScopedEnv settings
            // are not affected.
            qputenv(kTestDialogsVariable, "/nonexistent/rules.txt");
            QString pressed;
            AnswerDialogFromTestHook({QStringLiteral("Error"), QStringLiteral("x"), {QStringLiteral("OK")}},
                                     pressed);
        }(),
        testing::ExitedWithCode(kUnexpectedDialogExitCode), "cannot read");
}
