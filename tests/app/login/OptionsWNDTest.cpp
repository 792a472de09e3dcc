// The options window driven offscreen with real events over a scratch
// settings file; message boxes are answered through the dialog gateway's
// test hook.
#include "app/login/uOptionsWND.h"

#include "app/login/LoginBox.h"
#include "app/settings/ConnectionTable.h"
#include "app/settings/uConnectionProfiles.h"
#include "platform/IniFile.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/TreePaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Uses one server name for both the event socket server and the proxy remote server. The port is
// 7001, the two check intervals are 5 and 30, and the script is cgi-bin/s.cgi, so later checks can
// predict the stored line and the composed URL.
TConnectionRecord Profile(const QString& title, const QString& id, const QString& server)
{
    TConnectionRecord r;
    r.title = title;
    r.id = id;
    r.event_SocketServer = server;
    r.event_SocketPort = 7001;
    r.event_SocketCheckInterval = 5;
    r.event_SocketCheckOffLineInterval = 30;
    r.proxy_remote_server = server;
    r.proxy_remote_script = QStringLiteral("cgi-bin/s.cgi");
    return r;
}

class OptionsWNDTest : public testing::Test {
protected:
    OptionsWNDTest()
    {
        MainState.connectionRecordsSTR = {
            ConnectionRecordToSTR(Profile(QStringLiteral("Първи"), QStringLiteral("a"),
                                          QStringLiteral("a.test"))),
            ConnectionRecordToSTR(Profile(QStringLiteral("Втори"), QStringLiteral("b"),
                                          QStringLiteral("b.test"))),
        };
        strToCurrentConnectionProfile(MainState.connectionRecordsSTR.at(1));
    }

    // Runs `act` on the options window once it runs modal, while `open`
    // opens it.
    static void WhileOpen(const std::function<void()>& open,
                          const std::function<void(TOptionsForm&)>& act)
    {
        // acted stays false if the window never became modal, and the EXPECT after open() then
        // fails.
        bool acted = false;
        std::function<void(int)> whenShown = [&](int turnsLeft) {
            // open() blocks in the window's modal loop, so each poll runs from a zero-delay timer
            // inside that loop and looks for the active modal widget.
            auto* form = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                // If the window is not modal yet, the poll is queued again with one turn fewer.
                // turnsLeft is copied because each queued timer needs its own count. After 1000
                // turns the polling stops.
                if (turnsLeft > 0)
                    QTimer::singleShot(0, [&, turnsLeft] { whenShown(turnsLeft - 1); });
                return;
            }
            // Set before act runs, so a step that fails an ASSERT and returns early still counts
            // as having reached the window.
            acted = true;
            act(*form);
            // A window the steps left open is closed, so the test goes on.
            if (form->isVisible())
                form->reject();
        };
        constexpr int kTurns = 1000;
        // Queued before open(), so the first poll fires inside the loop that open() starts.
        QTimer::singleShot(0, [&] { whenShown(kTurns); });
        open();
        EXPECT_TRUE(acted);
    }
    static void Open(const std::function<void(TOptionsForm&)>& act)
    {
        WhileOpen([] { mnuOptionsWNDOpen(nullptr); }, act);
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        // Select-all then Delete empties the edit through key input, not setText.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Key by key, with the characters as a keyboard layout would give them.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void ClickRow(TOptionsForm& form, int row)
    {
        // Clicks the centre of the row's first cell in the viewport, the way a user selects a row;
        // this moves the form's current record.
        QTableView* grid = Named<QTableView>(form, "DBGridEh2");
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The settings file of the scoped process state. Stored reads it with "<missing>" as the
    // default, so an absent key differs from an empty one.
    QString IniPath() const { return Process.SettingsStem + QStringLiteral(".ini"); }
    QString Stored(const QString& section, const QString& key) const
    {
        return IniFile(IniPath()).ReadString(section, key, QStringLiteral("<missing>"));
    }

    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
};

TEST_F(OptionsWNDTest, OkWithAChangedActiveServerPutsItInForceAtOnce)
{
    // An empty rule set: the log stays empty only if no message box was shown.
    ScopedDialogRules rules("");
    Open([&](TOptionsForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройки"));
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit22")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Named<QTableView>(form, "DBGridEh2")->model()->rowCount(), 2);
        // Selects the second profile, whose server edit then shows b.test, before editing it.
        ClickRow(form, 1);
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit17")->text(), QStringLiteral("b.test"));
        Retype(Named<QLineEdit>(form, "DBEdit17"), QStringLiteral("new.test"));
        QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://new.test/cgi-bin/s.cgi"));
    // The stored line begins with title, id, event server, port, the two intervals, then the proxy
    // remote server; only the last of these took the new value.
    EXPECT_TRUE(Stored(QStringLiteral("webserver"), QStringLiteral("connection_1"))
                    .startsWith(QStringLiteral("Втори|b|b.test|7001|5|30|new.test|")));
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("remote_server")),
              QStringLiteral("http://new.test"));
    // With the transport box left untouched, "NO" is stored.
    EXPECT_EQ(Stored(QStringLiteral("connection"), QStringLiteral("wininet")), QStringLiteral("NO"));
    EXPECT_EQ(rules.Log(), QString());
}

// Cancel drops the edited server but still writes and applies the transport box. The ini gets
// wininet YES and MainState.useWinInet becomes true, while no profile line is written and the list
// and URL stay as they were.
TEST_F(OptionsWNDTest, CancelStoresNoProfileButAppliesTheTransport)
{
    ScopedDialogRules rules("");
    const QStringList before = MainState.connectionRecordsSTR;
    Open([&](TOptionsForm& form) {
        Retype(Named<QLineEdit>(form, "DBEdit17"), QStringLiteral("changed.test"));
        QTest::mouseClick(Named<QCheckBox>(form, "useWinInet"), Qt::LeftButton);
        QTest::mouseClick(Named<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
    });
    EXPECT_EQ(Stored(QStringLiteral("connection"), QStringLiteral("wininet")), QStringLiteral("YES"));
    EXPECT_TRUE(MainState.useWinInet);
    EXPECT_FALSE(RequestContext.IndyTransport);
    // No connection_0 key at all: Cancel wrote no profile lines.
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("connection_0")),
              QStringLiteral("<missing>"));
    EXPECT_EQ(MainState.connectionRecordsSTR, before);
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://b.test/cgi-bin/s.cgi"));
}

// A picture of the window for a person to look at, when asked for.
TEST_F(OptionsWNDTest, PictureForTheEye)
{
    // The test runs only when this environment variable names a file to save the picture into.
    const QString path = qEnvironmentVariable("HALVETORN_TEST_OPTIONS_PICTURE");
    if (path.isEmpty())
        GTEST_SKIP() << "HALVETORN_TEST_OPTIONS_PICTURE names no file";
    ScopedDialogRules rules("");
    bool saved = false;
    Open([&](TOptionsForm& form) {
        // grab() renders the window, and saving reports success. Cancel then closes it without
        // storing anything.
        saved = form.grab().save(path);
        QTest::mouseClick(Named<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
    });
    EXPECT_TRUE(saved);
}

TEST_F(OptionsWNDTest, AProfileThatCannotBeStoredKeepsTheWindowOpenAndWritesNothing)
{
    // The one rule answers the expected error box, which names row 1, with OK.
    ScopedDialogRules rules("Ред 1\tOK\n");
    bool stayedOpen = false;
    Open([&](TOptionsForm& form) {
        // "8o" in DBEdit20 makes the row impossible to store. The edit must keep that text so it
        // can be corrected.
        Retype(Named<QLineEdit>(form, "DBEdit20"), QStringLiteral("8o"));
        QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        stayedOpen = form.isVisible();
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit20")->text(), QStringLiteral("8o"));
    });
    EXPECT_TRUE(stayedOpen);
    // The error names the row by its number and its title in quotes.
    EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Error\tРед 1 („Първи“)")))
        << rules.Log().toStdString();
    // The window was closed with Cancel afterwards: only the transport is written.
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("connection_0")),
              QStringLiteral("<missing>"));
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://b.test/cgi-bin/s.cgi"));
}

// Each case types a "|" into a different edit, and the message must name that edit's field.
// Nothing is stored and the URL stays, for all seven edits.
TEST_F(OptionsWNDTest, AFieldHoldingTheFieldSeparatorIsRefusedByName)
{
    // A profile is stored as one line of fields each ended by "|": a "|"
    // inside a field would shift every field after it at the next start.
    struct Case {
        const char* name;
        const char* edit;  // the edit's object name
        QString typed;
        QString field;  // how the message names the field
    };
    const Case cases[] = {
        {"title", "DBEdit16", QStringLiteral("Пър|ви"), QStringLiteral("наименованието")},
        {"server", "DBEdit17", QStringLiteral("a.test|x"), QStringLiteral("сървърът")},
        {"script", "DBEdit18", QStringLiteral("cgi|s.cgi"), QStringLiteral("скриптът")},
        {"proxy address", "DBEdit19", QStringLiteral("proxy|"),
         QStringLiteral("адресът на прокси сървъра")},
        {"proxy user", "DBEdit21", QStringLiteral("|me"), QStringLiteral("потребителят на прокси сървъра")},
        {"proxy password", "DBEdit22", QStringLiteral("pa|ss"), QStringLiteral("паролата на прокси сървъра")},
        {"update address", "DBEdit25", QStringLiteral("http://u.test/a|b"),
         QStringLiteral("адресът за обновяване")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh rules per case, so each log holds only that case's message.
        ScopedDialogRules rules("Ред 1\tOK\n");
        bool stayedOpen = false;
        Open([&](TOptionsForm& form) {
            Retype(Named<QLineEdit>(form, c.edit), c.typed);
            QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
            stayedOpen = form.isVisible();
            EXPECT_EQ(Named<QLineEdit>(form, c.edit)->text(), c.typed);
        });
        EXPECT_TRUE(stayedOpen);
        const QString log = rules.Log();
        EXPECT_TRUE(log.startsWith(QStringLiteral("Error\tРед 1 ("))) << log.toStdString();
        EXPECT_TRUE(log.contains(c.field + QStringLiteral(" съдържа „|“"))) << log.toStdString();
        // The message never shows the typed text: it may be a password.
        EXPECT_FALSE(log.contains(QStringLiteral("pa|ss"))) << log.toStdString();
        EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("connection_0")),
                  QStringLiteral("<missing>"));
        EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://b.test/cgi-bin/s.cgi"));
    }
}

TEST_F(OptionsWNDTest, ATwelfthProfileIsRefused)
{
    // Two profiles already exist, so starting at 2 fills the list to exactly kMaxConnectionRows
    // rows; the rule text names that limit as 11.
    for (int n = 2; n < kMaxConnectionRows; ++n)
        MainState.connectionRecordsSTR.append(ConnectionRecordToSTR(
            Profile(QStringLiteral("P"), QString::number(n), QStringLiteral("p.test"))));
    ScopedDialogRules rules("най-много 11\tOK\n");
    Open([&](TOptionsForm& form) {
        ASSERT_EQ(form.Connections().RecordCount(), kMaxConnectionRows);
        // Insert at the limit shows an error. The row count is unchanged and the data set is back
        // in Browse rather than left in Insert.
        QTest::mouseClick(Named<QToolButton>(form, "NavInsert"), Qt::LeftButton);
        EXPECT_EQ(form.Connections().RecordCount(), kMaxConnectionRows);
        EXPECT_EQ(form.Connections().State(), TDataSetState::Browse);
    });
    EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Error\t")));
}

TEST_F(OptionsWNDTest, RowsAreAddedAndRemovedWithTheNavigator)
{
    ScopedDialogRules rules("");
    // The trailing '/' shows the new row's server default is taken from this value with the slash
    // dropped.
    RequestContext.MyProxy.remote_server = QStringLiteral("https://s.test/");
    Open([&](TOptionsForm& form) {
        QLineEdit* title = Named<QLineEdit>(form, "DBEdit16");
        const QAbstractItemModel* rows = Named<QTableView>(form, "DBGridEh2")->model();
        QTest::mouseClick(Named<QToolButton>(form, "NavInsert"), Qt::LeftButton);
        // A new row is titled by the row number it will take: two rows exist, so "Connection 3".
        EXPECT_EQ(title->text(), QStringLiteral("Connection 3"));
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit17")->text(), QStringLiteral("https://s.test"));
        Retype(title, QStringLiteral("Нов"));
        QTest::mouseClick(Named<QToolButton>(form, "NavPost"), Qt::LeftButton);
        ASSERT_EQ(rows->rowCount(), 3);
        EXPECT_EQ(rows->index(2, 0).data().toString(), QStringLiteral("Нов"));
        ClickRow(form, 0);
        // Deletes the first row. The current record moves to the former second row, "Втори".
        QTest::mouseClick(Named<QToolButton>(form, "NavDelete"), Qt::LeftButton);
        EXPECT_EQ(rows->rowCount(), 2);
        EXPECT_EQ(title->text(), QStringLiteral("Втори"));
        QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
    });
    // Two rows after Ok: "Втори" first and the new "Нов" second.
    ASSERT_EQ(MainState.connectionRecordsSTR.size(), 2);
    EXPECT_EQ(strToConnectionRecord(MainState.connectionRecordsSTR.at(1)).title,
              QStringLiteral("Нов"));
    EXPECT_EQ(strToConnectionRecord(Stored(QStringLiteral("webserver"),
                                           QStringLiteral("connection_1")))
                  .proxy_remote_server,
              QStringLiteral("https://s.test"));
    // The key exists with an empty value rather than being absent, so the row beyond the last is
    // cleared in the file.
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("connection_2")), QString());
}

TEST_F(OptionsWNDTest, ServerEverywhereAsksFirstAndCarriesTheHost)
{
    TConnectionRecord rec = Profile(QStringLiteral("U"), QStringLiteral("u"),
                                    QStringLiteral("old.test"));
    rec.softwareUpdateURL = QStringLiteral("http://old.test/cgi-bin/u.cgi");
    MainState.connectionRecordsSTR = {ConnectionRecordToSTR(rec)};
    // SpeedButton2 first asks a confirmation, answered Yes here by matching its text.
    ScopedDialogRules rules(QStringLiteral("навсякъде\tYes\n").toUtf8());
    Open([&](TOptionsForm& form) {
        Retype(Named<QLineEdit>(form, "DBEdit17"), QStringLiteral("new.test"));
        QTest::mouseClick(Named<QToolButton>(form, "SpeedButton2"), Qt::LeftButton);
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit25")->text(), QStringLiteral("http://new.test/cgi-bin/u.cgi"));
        EXPECT_EQ(form.Connections().FieldByName(ConnectionFields::events_server).AsString(),
                  QStringLiteral("new.test"));
        // A server with its port keeps the port everywhere, the event server too.
        Retype(Named<QLineEdit>(form, "DBEdit17"), QStringLiteral("127.0.0.1:42873"));
        QTest::mouseClick(Named<QToolButton>(form, "SpeedButton2"), Qt::LeftButton);
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit25")->text(), QStringLiteral("http://127.0.0.1:42873/cgi-bin/u.cgi"));
        EXPECT_EQ(form.Connections().FieldByName(ConnectionFields::events_server).AsString(),
                  QStringLiteral("127.0.0.1:42873"));
    });
    // The first box shown was the confirmation.
    EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Confirmation\t")));
}

// The proxy's "Basic" box is the row's basic authentication, stored with it.
TEST_F(OptionsWNDTest, TheBasicBoxIsStoredWithItsProfile)
{
    ScopedDialogRules rules("");
    // The first pass checks the box (it starts unchecked) and stores true. The second pass reopens
    // the window with that stored row, expects the box checked, and clears it.
    for (const bool basic : {true, false}) {
        SCOPED_TRACE(basic);
        Open([&](TOptionsForm& form) {
            ClickRow(form, 0);
            QCheckBox* basicBox = Named<QCheckBox>(form, "DBCheckBoxEh3");
            ASSERT_EQ(basicBox->isChecked(), !basic);
            // Clicks 5 pixels from the left edge at mid-height, inside the box's left part.
            QTest::mouseClick(basicBox, Qt::LeftButton, {}, QPoint(5, basicBox->height() / 2));
            EXPECT_EQ(basicBox->isChecked(), basic);
            QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        });
        // The stored line of row 0 carries the box state as basic_auth.
        EXPECT_EQ(strToConnectionRecord(Stored(QStringLiteral("webserver"), QStringLiteral("connection_0"))).basic_auth,
                  basic);
    }
}

// Every edit of the window is as high as its text and the server's edit as
// wide as a local server with its port.
TEST_F(OptionsWNDTest, EditsShowTheirWholeText)
{
    TConnectionRecord rec = Profile(QStringLiteral("Местен"), QStringLiteral("l"),
                                    QStringLiteral("127.0.0.1:42873"));
    // A proxy address and port fill more edits with text for the size checks below.
    rec.proxy_Address = QStringLiteral("proxy.example.test");
    rec.proxy_Port = 3128;
    MainState.connectionRecordsSTR = {ConnectionRecordToSTR(rec)};
    ScopedDialogRules rules("");
    Open([&](TOptionsForm& form) {
        // Waits until the window is shown, so layouts have given the edits their real sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(Named<QLineEdit>(form, "DBEdit17")->text(), QStringLiteral("127.0.0.1:42873"));
        for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
            // Hidden edits are skipped; their geometry is not laid out.
            if (!edit->isVisible())
                continue;
            SCOPED_TRACE(edit->objectName().toStdString());
            EXPECT_GE(edit->height(), edit->minimumSizeHint().height());
            EXPECT_GE(edit->height(), edit->sizeHint().height());
        }
        // The text and the edit's frame and margins: its size hint is 17 "x" wide and those.
        const QLineEdit* server = Named<QLineEdit>(form, "DBEdit17");
        // The size hint is the width of 17 "x" plus frame and margins, so subtracting the 17 "x"
        // leaves the margins. For example, a hint of 150 with an "x" 7 wide gives 150 - 119 = 31.
        const int margins = server->sizeHint().width() - server->fontMetrics().horizontalAdvance(u'x') * 17;
        EXPECT_GE(server->width(), server->fontMetrics().horizontalAdvance(server->text()) + margins)
            << "server edit " << server->width();
        // A picture of every run is saved next to the test binary; nothing checks the save.
        const QString pictures = BinaryPath(u"pictures/options");
        QDir().mkpath(pictures);
        form.grab().save(pictures + QStringLiteral("/options-window.png"));
    });
}

TEST_F(OptionsWNDTest, TheLoginDialogListsANewProfileAfterOk)
{
    ScopedDialogRules rules("");
    // The login dialog opens options through this hook, which here opens the real window with the
    // dialog as owner.
    OpenOptionsWindow = [](QWidget* owner) { mnuOptionsWNDOpen(owner); };
    TLoginForm login;
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    QComboBox* profiles = Named<QComboBox>(login, "netProfile");
    ASSERT_EQ(profiles->count(), 2);
    WhileOpen([&] { QTest::mouseClick(Named<QToolButton>(login, "SpeedButton1"), Qt::LeftButton); },
              [&](TOptionsForm& form) {
                  // The options window is owned by the login dialog that opened it.
                  EXPECT_EQ(form.parentWidget(), &login);
                  QTest::mouseClick(Named<QToolButton>(form, "NavInsert"), Qt::LeftButton);
                  Retype(Named<QLineEdit>(form, "DBEdit16"), QStringLiteral("Трети"));
                  QTest::mouseClick(Named<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
              });
    // After Ok, the combo box is refilled and lists the new profile third.
    ASSERT_EQ(profiles->count(), 3);
    EXPECT_EQ(profiles->itemText(2), QStringLiteral("Трети"));
    // The active profile stays the chosen one.
    EXPECT_EQ(profiles->currentIndex(), 1);
}

}  // namespace
