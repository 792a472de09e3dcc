// The login dialog driven offscreen with real events: against our server
// program seeded with the demo account, over HTTP and over HTTPS with a CA
// made for the test, and against small servers that are down, fail, answer
// nothing or never answer. Message boxes are answered through the dialog
// gateway's test hook.
#include "app/login/LoginBox.h"

#include "app/settings/uConnectionProfiles.h"
#include "core/base/LoginReply.h"
#include "core/cipher/EZCrypt.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/LoopbackPorts.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

namespace {

using namespace std::chrono_literals;

// This limit applies to each openssl run.
constexpr int kProcessTimeoutMs = 60000;
// The server checks the demo password with its full work factor, which takes
// seconds under the sanitizers.
constexpr int kLoginTimeoutMs = 60000;

// A logged box is its type, text and buttons joined by tabs, followed by the chosen button and a
// newline. This constant leaves out the choice, so each test appends "Abort\n" or "Retry\n".
const QByteArray kNoConnectionBox =
    QStringLiteral("Error\tЛипсва връзка до сървъра.\tAbort,Retry\t").toUtf8();
const QByteArray kWrongLoginBox =
    QStringLiteral("Error\tГрешно потребителско име или парола\tOK\tOK\n").toUtf8();

// A CA and a certificate for 127.0.0.1 signed by it, made with the openssl
// command line.
::testing::AssertionResult MakeCertificates(const QTemporaryDir& dir)
{
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    QFile cnf(path("openssl.cnf"));
    if (!cnf.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "cannot write openssl.cnf";
    cnf.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = test\n"
              "[ca]\nbasicConstraints = critical,CA:TRUE\n"
              "keyUsage = critical,keyCertSign,cRLSign\n"
              "[server]\nbasicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\n"
              "subjectAltName = IP:127.0.0.1\n");
    cnf.close();
    // Each req run makes a P-256 key. -nodes leaves the key unencrypted, so the server can load it
    // without a passphrase.
    const QStringList newKey = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                                QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"),
                                QStringLiteral("-nodes")};
    // The steps depend on each other in order: a self-signed CA, then a server key with its
    // request, then that request signed with the CA key. Both certificates last two days.
    const QList<QStringList> steps = {
        QStringList{"req", "-x509", "-config", path("openssl.cnf"), "-extensions", "ca", "-subj",
                    "/CN=Login Test CA", "-days", "2", "-keyout", path("ca.key"), "-out",
                    path("ca.pem")} +
            newKey,
        QStringList{"req", "-new", "-config", path("openssl.cnf"), "-subj", "/CN=127.0.0.1",
                    "-keyout", path("server.key"), "-out", path("server.csr")} +
            newKey,
        {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
         path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", path("openssl.cnf"),
         "-extensions", "server", "-out", path("server.pem")},
    };
    for (const QStringList& args : steps) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), args);
        // Output is merged, so a failure message includes what openssl wrote to stderr; a timeout
        // counts as a failure.
        if (!openssl.waitForFinished(kProcessTimeoutMs) || openssl.exitCode() != 0)
            return ::testing::AssertionFailure() << openssl.readAll().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// How a small server fails before it answers a login.
enum class TFailure { Down, Status500, EmptyBody, Stall };

const char* FailureName(TFailure failure)
{
    switch (failure) {
    case TFailure::Down: return "server down";
    case TFailure::Status500: return "status 500";
    case TFailure::EmptyBody: return "empty body";
    case TFailure::Stall: return "no answer";
    }
    // This is reached only for a value outside the four enumerators.
    return "";
}

// The login reply of a small server.
std::string FakeSuccess()
{
    TLoginReplyFields f;
    f.aid = QStringLiteral("42");
    f.name = QStringLiteral("Тест");
    f.type = QStringLiteral("2");
    f.departurePlace = QStringLiteral("База|Склад");
    return BuildLoginReply(f).toStdString();
}

// A login server that fails its first `failures` requests the given way and
// then answers with a successful login. A stalled request is held until the
// server goes.
class FlakyServer {
public:
    // A non-zero port binds that exact port, as the test of a server that comes up after an abort
    // needs.
    FlakyServer(TFailure failure, int failures, int port = 0) : server_(TLoopbackOptions{.port = port})
    {
        // `index` counts the requests received. With failures = 2, requests 0 and 1 fail and
        // request 2 gets FakeSuccess, which is why the retry test expects three requests.
        server_.Respond([failure, failures](const TLoopbackRequest&, size_t index) {
            TLoopbackAnswer answer{200, FakeSuccess()};
            if (index >= static_cast<size_t>(failures))
                return answer;
            // Status500 gives 500 with an empty body, EmptyBody gives 200 with an empty body, and
            // Stall holds the request. For Down the tests pass 0 failures, so every request
            // succeeds.
            answer.body.clear();
            answer.status = failure == TFailure::Status500 ? 500 : 200;
            answer.stall = failure == TFailure::Stall;
            return answer;
        });
    }

    int Port() const { return server_.Port(); }
    int Requests() const { return static_cast<int>(server_.Requests().size()); }

private:
    LoopbackHttpServer server_;
};

class LoginBoxTest : public testing::Test {
protected:
    // Types the values into the fields and presses the login button.
    static void LogIn(TLoginForm& form, const QString& user, const QString& password)
    {
        QLineEdit* userField = Named<QLineEdit>(form, "username");
        QLineEdit* passwordField = Named<QLineEdit>(form, "password");
        // Each field is cleared first, because a field may already hold text, such as the
        // command-line user.
        userField->clear();
        QTest::keyClicks(userField, user);
        passwordField->clear();
        QTest::keyClicks(passwordField, password);
        // The login runs to its end inside this click, including any message box the rules answer,
        // so callers can check the outcome right after.
        QTest::mouseClick(Named<QPushButton>(form, "LogBtn"), Qt::LeftButton);
    }
    static void Show(TLoginForm& form)
    {
        form.show();
        // Input is only sent after the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The dialog is open and ready for another try.
    static void ExpectStillOpen(const TLoginForm& form)
    {
        EXPECT_TRUE(form.isVisible());
        // A result of 0 means the dialog was neither accepted nor rejected.
        EXPECT_EQ(form.result(), 0);
        EXPECT_TRUE(Named<QPushButton>(form, "LogBtn")->isEnabled());
        EXPECT_TRUE(Named<QFrame>(form, "MainPanel")->isEnabled());
        // A failed attempt must leave no busy cursor, no admin options and no stored user name
        // behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(MainState.AdminOptions, TAdminOptions());
        EXPECT_TRUE(RequestContext.LoginRecord.username.isEmpty());
    }

    QTemporaryDir dir_;
    ScratchFolder scratch_;
    // state_ is declared after scratch_, so it is built from an existing scratch folder and
    // destroyed before that folder.
    ScopedProcessState state_{scratch_};
};

TEST_F(LoginBoxTest, WrongPasswordIsRefusedAndTheDialogStaysOpen)
{
    DemoServer server;
    ASSERT_TRUE(server.Start());
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    // Each rule line pairs a piece of message text with the button to press.
    ScopedDialogRules rules("Грешно потребителско\tOK\n");
    TLoginForm form;
    Show(form);

    LogIn(form, QStringLiteral("demo"), QStringLiteral("not the password"));

    EXPECT_EQ(rules.Log().toUtf8(), kWrongLoginBox);
    ExpectStillOpen(form);
    // A refused login leaves no admins.ini in this server's offline folder.
    EXPECT_FALSE(QFile::exists(Process.OfflineFolder +
                               ScrambleToCode(RequestContext.MyProxy.remote_server) +
                               QStringLiteral("/admins.ini")));
}

TEST_F(LoginBoxTest, TheDemoAdministratorLogsInOverHttpAndHttps)
{
    // The certificates are made once and serve both cases.
    ASSERT_TRUE(MakeCertificates(dir_));
    const struct {
        const char* scheme;
        QStringList options;
    } cases[] = {
        {"http", {}},
        {"https",
         {QStringLiteral("--tls-cert"), dir_.filePath(QStringLiteral("server.pem")),
          QStringLiteral("--tls-key"), dir_.filePath(QStringLiteral("server.key"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        DemoServer server;
        ASSERT_TRUE(server.Start(c.options));
        ScopedProcessState::UseServer(QLatin1String(c.scheme), server.Port());
        // The client is told to trust the test CA through CaFile.
        RequestContext.CaFile = dir_.filePath(QStringLiteral("ca.pem"));
        // Results of the previous case are cleared, so each case has to produce its own.
        MainState.AdminOptions = TAdminOptions();
        RequestContext.LoginRecord = TLoginRecord{};
        // No message box may open.
        ScopedDialogRules rules("");
        TLoginForm form;
        Show(form);

        LogIn(form, QStringLiteral("demo"), QStringLiteral("demo"));

        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(rules.Log(), QString());
        // Only the login itself went to the server, over https too.
        EXPECT_EQ(server.Actions(), QStringList{QStringLiteral("login")});

        const TAdminOptions& AO = MainState.AdminOptions;
        EXPECT_EQ(AO.aid, QStringLiteral("7"));
        EXPECT_EQ(AO.adminNAME, QStringLiteral("Демо диспечер"));
        EXPECT_EQ(AO.adminTYPE, 1);
        EXPECT_EQ(AO.adminOBJ1, QStringLiteral("База|Склад"));
        EXPECT_EQ(AO.adminOBJ2, QStringLiteral("База|Магазин"));
        EXPECT_TRUE(AO.can_request_history);
        EXPECT_TRUE(AO.can_edit_user);
        EXPECT_TRUE(AO.can_edit_log_profile);
        EXPECT_FALSE(AO.can_remove_user);
        EXPECT_FALSE(AO.can_add_admins);
        EXPECT_TRUE(AO.admGRPReport);
        EXPECT_TRUE(AO.admSPRPathbook);
        EXPECT_FALSE(AO.admSPRArchive);
        EXPECT_EQ(RequestContext.LoginRecord.username, QStringLiteral("demo"));
        EXPECT_EQ(RequestContext.LoginRecord.password, QStringLiteral("demo"));
        EXPECT_EQ(RequestContext.LoginRecord.lang, QStringLiteral("bg"));
        EXPECT_EQ(MainState.crusername, ScrambleToCode(QStringLiteral("demo")));
        EXPECT_TRUE(IniFile(Process.OfflineFolder +
                            ScrambleToCode(RequestContext.MyProxy.remote_server) +
                            QStringLiteral("/admins.ini"))
                        .SectionExists(MainState.crusername));
    }
}

TEST_F(LoginBoxTest, AbortAfterAFailedRequestKeepsTheDialogOpen)
{
    RequestContext.HttpTimeouts = THttpTimeouts{2000, 1, 1};
    for (const TFailure failure :
         {TFailure::Down, TFailure::Status500, TFailure::EmptyBody, TFailure::Stall}) {
        SCOPED_TRACE(FailureName(failure));
        std::unique_ptr<FlakyServer> server;
        if (failure == TFailure::Down) {
            // ClosedPort gives a port that nothing listens on, so no server object is needed.
            ScopedProcessState::UseServer(QStringLiteral("http"), ClosedPort());
        } else {
            // With 1000 failures, every request in this test fails.
            server = std::make_unique<FlakyServer>(failure, 1000);
            ScopedProcessState::UseServer(QStringLiteral("http"), server->Port());
        }
        ScopedDialogRules rules("Липсва връзка\tAbort\n");
        TLoginForm form;
        Show(form);
        const auto start = std::chrono::steady_clock::now();

        LogIn(form, QStringLiteral("demo"), QStringLiteral("demo"));

        // Printed, not judged: a stalled server goes after about its 1 s low-speed time.
        std::cout << FailureName(failure) << ": the box came after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms\n";
        // Exactly one box appears, and Abort ends the attempt.
        EXPECT_EQ(rules.Log().toUtf8(), kNoConnectionBox + "Abort\n");
        ExpectStillOpen(form);
        // An empty answer is asked about, not sent again on its own.
        if (server) {
            EXPECT_EQ(server->Requests(), 1);
        }
    }
}

TEST_F(LoginBoxTest, RetrySendsTheLoginAgainUntilTheServerAnswers)
{
    RequestContext.HttpTimeouts = THttpTimeouts{2000, 1, 1};
    for (const TFailure failure : {TFailure::Status500, TFailure::EmptyBody, TFailure::Stall}) {
        SCOPED_TRACE(FailureName(failure));
        MainState.AdminOptions = TAdminOptions();
        // Two failures followed by two Retry answers lead to a third request that succeeds.
        FlakyServer server(failure, 2);
        ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
        ScopedDialogRules rules("Липсва връзка\tRetry\n");
        TLoginForm form;
        Show(form);

        LogIn(form, QStringLiteral("tester"), QStringLiteral("pw"));

        EXPECT_EQ(rules.Log().toUtf8(), kNoConnectionBox + "Retry\n" + kNoConnectionBox + "Retry\n");
        EXPECT_EQ(server.Requests(), 3);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // The aid "42" comes from FakeSuccess, which shows that the reply was parsed.
        EXPECT_EQ(MainState.AdminOptions.aid, QStringLiteral("42"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(LoginBoxTest, AServerThatComesUpAfterAnAbortTakesTheNextLogin)
{
    // refusing keeps a port on which connections are refused; the FlakyServer below then listens
    // on that same port.
    const ReservedPort refusing;
    const int port = refusing.Port();
    ScopedProcessState::UseServer(QStringLiteral("http"), port);
    ScopedDialogRules rules("Липсва връзка\tAbort\n");
    TLoginForm form;
    Show(form);
    LogIn(form, QStringLiteral("tester"), QStringLiteral("pw"));
    ExpectStillOpen(form);

    FlakyServer server(TFailure::Down, 0, port);
    // The rules are unchanged, so a box from this second attempt would show up in the log. Only
    // the first attempt's box is expected.
    QTest::mouseClick(Named<QPushButton>(form, "LogBtn"), Qt::LeftButton);

    EXPECT_EQ(rules.Log().toUtf8(), kNoConnectionBox + "Abort\n");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(MainState.AdminOptions.aid, QStringLiteral("42"));
}

TEST_F(LoginBoxTest, EmptyFieldsAreAskedForWithoutARequest)
{
    // The server counts requests and must stay at 0.
    FlakyServer server(TFailure::Down, 0);
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    const struct {
        const char* user;
        const char* password;
        const char* message;
        const char* focused;  // the field's object name
    } cases[] = {
        {"", "pw", "Въведете потребителско име", "username"},
        {"", "", "Въведете потребителско име", "username"},
        {"demo", "", "Въведете парола", "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScopedDialogRules rules(".\tOK\n");
        TLoginForm form;
        Show(form);
        QApplication::setActiveWindow(&form);
        LogIn(form, QString::fromUtf8(c.user), QString::fromUtf8(c.password));

        EXPECT_EQ(rules.Log(), QStringLiteral("Error\t") + QString::fromUtf8(c.message) +
                                   QStringLiteral("\tOK\tOK\n"));
        // An empty user name is asked for before the password, so the focus goes to the user field
        // whenever both are empty.
        EXPECT_EQ(form.focusWidget(), Named<QLineEdit>(form, c.focused));
        EXPECT_TRUE(form.isVisible());
    }
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(LoginBoxTest, TheUserNameGetsTheFocusShortlyAfterCreation)
{
    TLoginForm form;
    form.show();
    Named<QLineEdit>(form, "password")->setFocus();
    // StartupTimer moves the focus to the user field after the window is shown, overriding the
    // focus set on the password. Once it has fired, it is no longer active.
    QTRY_COMPARE_WITH_TIMEOUT(form.focusWidget(), Named<QLineEdit>(form, "username"), 5000);
    EXPECT_FALSE(Named<QTimer>(form, "StartupTimer")->isActive());
}

TEST_F(LoginBoxTest, ShowingListsTheProfilesAndPreselectsTheActiveOneWithoutApplyingIt)
{
    // Builds one stored profile line from the fields that matter to this test.
    const auto line = [](const char* title, const char* id, int eventPort, const char* server) {
        TConnectionRecord rec;
        rec.title = QString::fromUtf8(title);
        rec.id = QLatin1String(id);
        rec.event_SocketPort = eventPort;
        rec.proxy_remote_server = QLatin1String(server);
        rec.proxy_remote_script = QStringLiteral("s.cgi");
        return ConnectionRecordToSTR(rec);
    };
    // The third line holds "12|" as its event port: only the id selects.
    MainState.connectionRecordsSTR = {line("Основен", "1201", 9146, "a.example"),
                                      line("Резервен", "12", 9146, "b.example"), QString(),
                                      line("Тестов", "77", 12, "c.example")};
    // Only the record with id "12" is selected. "1201" and the event port 12 of the third record
    // do not match.
    MainState.activeConnection = QStringLiteral("12");
    ScopedProcessState::UseServer(QStringLiteral("http"), 1);
    // A snapshot of the proxy shows later that showing the dialog did not apply the profile.
    const TMyProxy before = RequestContext.MyProxy;
    // The command-line user and password fill the fields.
    Process.CmdLineUser = QStringLiteral("иван");
    Process.CmdLinePassword = QStringLiteral("таен");
    ScopedDialogRules rules("");
    TLoginForm form;
    Show(form);
    QComboBox* profiles = Named<QComboBox>(form, "netProfile");

    QStringList titles;
    for (int i = 0; i < profiles->count(); ++i)
        titles << profiles->itemText(i);
    // The empty line takes no entry, so three titles are listed.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Основен"), QStringLiteral("Резервен"),
                                   QStringLiteral("Тестов")}));
    EXPECT_EQ(form.ProfileIds(),
              (QStringList{QStringLiteral("1201"), QStringLiteral("12"), QStringLiteral("77")}));
    EXPECT_EQ(profiles->currentIndex(), 1);
    EXPECT_EQ(Named<QLineEdit>(form, "username")->text(), QStringLiteral("иван"));
    EXPECT_EQ(Named<QLineEdit>(form, "password")->text(), QStringLiteral("таен"));
    // Showing chose nothing: the settings file and the server stay as they were.
    EXPECT_FALSE(QFile::exists(Process.SettingsStem + QStringLiteral(".ini")));
    EXPECT_EQ(RequestContext.MyProxy.remote_url, before.remote_url);

    // The user picks the next entry, the one after the free slot.
    profiles->setFocus();
    // One step down moves from index 1 to index 2, which is "Тестов". Picking it applies the
    // profile: it becomes the active connection, is written under [webserver], and sets the server
    // URL and event port.
    QTest::keyClick(profiles, Qt::Key_Down);

    EXPECT_EQ(profiles->currentIndex(), 2);
    EXPECT_EQ(MainState.activeConnection, QStringLiteral("77"));
    EXPECT_EQ(IniFile(Process.SettingsStem + QStringLiteral(".ini"))
                  .ReadString(QStringLiteral("webserver"), QStringLiteral("active_connection"),
                              QString()),
              QStringLiteral("77"));
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://c.example/s.cgi"));
    EXPECT_EQ(MainState.event_SocketPort, 12);
}

TEST_F(LoginBoxTest, TheOptionsButtonListsTheProfilesAgainAfterTheOptionsWindow)
{
    TConnectionRecord first;
    first.title = QStringLiteral("Първи");
    first.id = QStringLiteral("1");
    MainState.connectionRecordsSTR = {ConnectionRecordToSTR(first)};
    MainState.activeConnection = first.id;
    ScopedDialogRules rules("");
    TLoginForm form;
    Show(form);
    ASSERT_EQ(Named<QComboBox>(form, "netProfile")->count(), 1);

    QWidget* openedOver = nullptr;
    // The hook runs in place of the options window and receives the dialog as its owner. It is
    // cleared right after the click because it captures locals of this test.
    OpenOptionsWindow = [&](QWidget* owner) {
        openedOver = owner;
        TConnectionRecord added;
        added.title = QStringLiteral("Нов");
        added.id = QStringLiteral("2");
        MainState.connectionRecordsSTR.append(ConnectionRecordToSTR(added));
        MainState.activeConnection = added.id;
    };
    QTest::mouseClick(Named<QToolButton>(form, "SpeedButton1"), Qt::LeftButton);
    OpenOptionsWindow = nullptr;

    EXPECT_EQ(openedOver, &form);
    EXPECT_EQ(form.ProfileIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The profile made active in the options window is preselected, and relisting writes no
    // settings file.
    EXPECT_EQ(Named<QComboBox>(form, "netProfile")->currentIndex(), 1);
    EXPECT_FALSE(QFile::exists(Process.SettingsStem + QStringLiteral(".ini")));
}

TEST_F(LoginBoxTest, StartUpDialogEndsTheRunWhenClosedAndStoresTheLanguageAfterALogin)
{
    // With 0 failures every request succeeds, and the request count is checked at the end.
    FlakyServer server(TFailure::Down, 0);
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    ScopedDialogRules rules("");
    QWidget owner;

    const struct {
        const char* name;
        bool logIn;
    } cases[] = {{"closed", false}, {"logged in", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The timer is queued before RunLoginDialog and runs once that dialog's loop starts. Each
        // case queues its own timer, and the last TLoginForm child is taken as the current dialog.
        QTimer::singleShot(0, &owner, [&] {
            const QList<TLoginForm*> forms = owner.findChildren<TLoginForm*>();
            TLoginForm* form = forms.isEmpty() ? nullptr : forms.last();
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->isVisible());
            const QComboBox* profiles = Named<QComboBox>(form, "netProfile");
            const QLineEdit* password = Named<QLineEdit>(form, "password");
            // The start-up dialog hides the language choice and the offline button, and puts the
            // profile list in the password field's column.
            EXPECT_FALSE(Named<QComboBox>(form, "LangOptions")->isVisible());
            EXPECT_FALSE(Named<QPushButton>(form, "OffLineBtn")->isVisible());
            EXPECT_TRUE(profiles->isVisible());
            EXPECT_EQ(profiles->x(), password->x());
            EXPECT_EQ(profiles->width(), password->width());
            EXPECT_EQ(Named<QLabel>(form, "TopPanel")->text(), QStringLiteral("Halvetorn Login"));
            EXPECT_EQ(Named<QLabel>(form, "LangAndConLbl")->text(),
                      QStringLiteral("Профил свързаност"));
            if (c.logIn)
                LogIn(*form, QStringLiteral("tester"), QStringLiteral("pw"));
            else
                QTest::mouseClick(Named<QPushButton>(form, "XiButton2"), Qt::LeftButton);
        });
        // RunLoginDialog returns true only after a successful login.
        EXPECT_EQ(RunLoginDialog(&owner), c.logIn);
        // The language is stored under [setup] only after a login, and the default "none" shows
        // that nothing was written.
        EXPECT_EQ(IniFile(Process.SettingsStem + QStringLiteral(".ini"))
                      .ReadString(QStringLiteral("setup"), QStringLiteral("language"),
                                  QStringLiteral("none")),
                  c.logIn ? QStringLiteral("bg") : QStringLiteral("none"));
        EXPECT_FALSE(MainState.offline);
    }
    // Only the case that logged in sent a request.
    EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
