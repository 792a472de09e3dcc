/*
 * Exercises the login completion path against a scratch process state and a fixed test clock.
 * IsLoginSuccess decides whether a server reply counts as a success. CompleteLogin parses the
 * reply into admin options, installs them and the login record in the shared MainState and
 * RequestContext, and writes a per-server admins.ini under the offline folder. LoginLanguage maps
 * a chosen index to a language code. Each test starts from a fresh ScratchFolder, a
 * ScopedProcessState bound to it and a ScopedTestClock, so the stored record and its "last" time
 * can be checked exactly.
 */
#include "app/login/LoginSession.h"

#include "app/login/uSharedFunctions.h"
#include "core/base/LoginReply.h"
#include "core/cipher/EZCrypt.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ProcessDateTime.h"
#include "tests/support/app/ScopedProcessState.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Builds one well-formed reply through BuildLoginReply: id 7, a name, type 1, the history right
// and a rights text holding admGRPReport. Several tests feed this same reply to CompleteLogin.
QString DemoReply()
{
    TLoginReplyFields f;
    f.aid = QStringLiteral("7");
    f.name = QStringLiteral("Демо диспечер");
    f.type = QStringLiteral("1");
    f.can_request_history = true;
    f.rightsText = QStringLiteral("|admGRPReport=1|");
    return BuildLoginReply(f);
}

// Members are built in declaration order, so scratch_ exists before state_ takes it. clock_ pins
// Now(), which lets the stored "last" value be compared with a known text.
class LoginSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server name decides the offline subfolder, which is ScrambleToCode of this value.
        // AdminsIni depends on it being set before any test runs.
        RequestContext.MyProxy.remote_server = QStringLiteral("http://127.0.0.1:8080/");
    }
    // Rebuilds the path CompleteLogin is expected to write: the offline folder, the scrambled
    // server name as a subfolder, then admins.ini.
    QString AdminsIni() const
    {
        return Process.OfflineFolder + ScrambleToCode(RequestContext.MyProxy.remote_server) +
               QStringLiteral("/admins.ini");
    }

    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    ScopedTestClock clock_{EncodeDateTime(2025, 3, 7, 9, 5, 30, 0)};
};

// The reply succeeds only when a tab followed by "Success" appears anywhere in it,
// case-sensitively. An HTML-wrapped reply still passes, while a bare "Success", a space instead of
// the tab, or lower case all fail.
TEST_F(LoginSessionTest, SuccessIsATabFollowedBySuccessAnywhere)
{
    const struct {
        QString reply;
        bool success;
    } cases[] = {
        {DemoReply(), true},
        {QStringLiteral("<html>\n7\tSuccess</html>"), true},
        {QStringLiteral("Success"), false},
        {QStringLiteral("7 Success"), false},
        {QStringLiteral("7\tsuccess"), false},
        {QStringLiteral("Wrong username or password"), false},
    };
    for (const auto& c : cases) {
        // Puts the reply text into any failure message, so the failing case is visible.
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(IsLoginSuccess(c.reply), c.success);
    }
}

// The password stays in the in-memory login record for later requests, but it must not reach
// admins.ini in plain or scrambled form.
TEST_F(LoginSessionTest, ASuccessfulLoginIsPutInForceAndStoredWithoutItsPassword)
{
    const QString reply = DemoReply();
    const TAdminOptions AO = CompleteLogin(QStringLiteral("abc"), QStringLiteral("s3cret"), reply,
                                           QStringLiteral("bg"));

    EXPECT_EQ(AO, ParseAdminOptions(reply));
    EXPECT_EQ(MainState.AdminOptions, AO);
    EXPECT_EQ(RequestContext.LoginRecord.username, QStringLiteral("abc"));
    EXPECT_EQ(RequestContext.LoginRecord.password, QStringLiteral("s3cret"));
    EXPECT_EQ(RequestContext.LoginRecord.lang, QStringLiteral("bg"));
    EXPECT_EQ(MainState.crusername, QStringLiteral("SEAOA7A9"));

    const IniFile ini(AdminsIni());
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("SEAOA7A9")});
    // Exactly four keys, in this order. pass is written as a key even though its value is empty.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("SEAOA7A9")),
              (QStringList{QStringLiteral("pass"), QStringLiteral("name"), QStringLiteral("type"),
                           QStringLiteral("last")}));
    // The default is "?" so that an absent key is told apart from a present, empty one; pass must
    // be present and empty.
    const auto value = [&](const char* key) {
        return ini.ReadString(QStringLiteral("SEAOA7A9"), QLatin1String(key), QStringLiteral("?"));
    };
    EXPECT_EQ(value("pass"), QString());
    EXPECT_EQ(value("name"), ScrambleToCode(QStringLiteral("Демо диспечер")));
    EXPECT_EQ(value("type"), ScrambleToCode(QStringLiteral("1")));
    EXPECT_EQ(value("last"), ScrambleToCode(QStringLiteral("07.03.2025 09:05:30")));
    // Checks the same value a second time through ProcessDateTimeText(Now()), so the format and
    // the pinned clock are both tied to the stored text.
    EXPECT_EQ(value("last"), ScrambleToCode(ProcessDateTimeText(Now())));
    const QByteArray file = ScratchFolder::Contents(AdminsIni()).value_or(QByteArray());
    EXPECT_FALSE(file.contains("s3cret"));
    EXPECT_FALSE(file.contains(ScrambleToCode(QStringLiteral("s3cret")).toLatin1()));
    // The file must be readable and writable by its owner only.
    EXPECT_EQ(ScratchFolder::ModeOf(AdminsIni()), 0600u);
    // An empty exception log shows the admins.ini write did not fail.
    EXPECT_TRUE(ScopedProcessState::ExceptionLog().isEmpty());
}

// The fifth argument of CompleteLogin is a callback for the limitation text. Inside it, the
// language is already set, but neither admins.ini nor the installed options exist yet.
TEST_F(LoginSessionTest, TheLimitationTextIsShownAfterTheLanguageAndBeforeTheRecordIsStored)
{
    TLoginReplyFields f;
    f.aid = QStringLiteral("7");
    f.limited = true;
    f.limitedText = QStringLiteral("Сметката е ограничена");
    QStringList shown;
    CompleteLogin(QStringLiteral("abc"), QStringLiteral("s3cret"), BuildLoginReply(f),
                  QStringLiteral("bg"), [&](const QString& text) {
                      shown << text;
                      EXPECT_EQ(RequestContext.LoginRecord.lang, QStringLiteral("bg"));
                      EXPECT_FALSE(QFileInfo::exists(AdminsIni()));
                      // AdminOptions still equals a default TAdminOptions, so the options are
                      // installed only after the text is shown.
                      EXPECT_EQ(MainState.AdminOptions, TAdminOptions());
                  });
    // The callback runs exactly once, with limitedText as given in the reply.
    EXPECT_EQ(shown, QStringList{f.limitedText});
    EXPECT_TRUE(QFileInfo::exists(AdminsIni()));
}

// Either blocker makes the admins.ini write fail. The login must still install the options and
// record, and log the failure.
TEST_F(LoginSessionTest, AnUnwritableAdminsIniIsLoggedAndTheLoginCompletes)
{
    const struct {
        const char* name;
        QString blocker;  // a path made a folder or a file so the write fails
        bool folder;
    } cases[] = {
        {"admins.ini is a folder", QStringLiteral("/admins.ini"), true},
        {"the server's folder is a file", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own offline folder. The trailing '/' is needed because paths are
        // joined by plain concatenation.
        ScratchFolder offline;
        Process.OfflineFolder = offline.Path() + QLatin1Char('/');
        const QString serverFolder =
            Process.OfflineFolder + ScrambleToCode(RequestContext.MyProxy.remote_server);
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(serverFolder + c.blocker));
        else
            offline.Put(ScrambleToCode(RequestContext.MyProxy.remote_server), "not a folder");
        // Clears the options and the settings stem's .err file, so each case's checks see only
        // what its own CompleteLogin did.
        MainState.AdminOptions = TAdminOptions();
        QFile::remove(Process.SettingsStem + QStringLiteral(".err"));

        const TAdminOptions AO = CompleteLogin(QStringLiteral("abc"), QStringLiteral("s3cret"),
                                               DemoReply(), QStringLiteral("bg"));

        EXPECT_EQ(AO.aid, QStringLiteral("7"));
        EXPECT_EQ(MainState.AdminOptions, AO);
        EXPECT_EQ(RequestContext.LoginRecord.username, QStringLiteral("abc"));
        // In both cases there is no regular file at the admins.ini path: it is a folder, or its
        // parent is a file.
        EXPECT_FALSE(QFileInfo(AdminsIni()).isFile());
        EXPECT_TRUE(ScopedProcessState::ExceptionLog().contains(QStringLiteral("admins.ini")));
    }
}

TEST_F(LoginSessionTest, LanguageIsBgUnlessOneIsChosen)
{
    // -1 (nothing chosen) and an index out of range such as 99 both fall back to "bg"; only index
    // 1 gives "en".
    EXPECT_EQ(LoginLanguage(-1), QStringLiteral("bg"));
    EXPECT_EQ(LoginLanguage(1), QStringLiteral("en"));
    EXPECT_EQ(LoginLanguage(99), QStringLiteral("bg"));
}

}  // namespace
