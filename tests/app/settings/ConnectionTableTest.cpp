/*
 * Tests connection-profile settings. FillConnectionTable turns pipe-separated profile lines into a
 * MemTable of rows. The rows are then edited, added through kbmConnectionsAfterInsert, retargeted
 * with CarryServerEverywhere or removed with DeleteConnectionRow. PlanConnectionStore checks each
 * row and turns it back into lines, and StoreConnectionProfiles writes those lines to the settings
 * ini and puts the active profile in force in MainState and RequestContext. Each test runs with
 * its own scratch folder and a ScopedProcessState built on it, which supplies the settings path.
 * Also tested are the host replacement in replaceSrvr and the transport choice.
 */
#include "app/settings/ConnectionTable.h"

#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "core/history/GpsCorrection.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

namespace F = ConnectionFields;

// New rows take their id from this time as day, month, year, hour and minute: "070320250905".
const TDateTime kRecordTime = EncodeDateTime(2025, 3, 7, 9, 5, 0);

// Fills the fields a stored line carries; the update address is built from the server so that a
// later server change can be seen carried into it.
TConnectionRecord Profile(const QString& title, const QString& id, const QString& server)
{
    TConnectionRecord r;
    r.title = title;
    r.id = id;
    r.event_SocketServer = QStringLiteral("events.test");
    r.event_SocketPort = 7001;
    r.event_SocketCheckInterval = 5;
    r.event_SocketCheckOffLineInterval = 30;
    r.proxy_remote_server = server;
    r.proxy_remote_script = QStringLiteral("cgi-bin/s.cgi");
    r.softwareUpdateURL = QStringLiteral("http://") + server + QStringLiteral("/cgi-bin/u.cgi");
    return r;
}

class ConnectionTableTest : public testing::Test {
protected:
    // The table is named kbmConnections and gets the connection field set.
    ConnectionTableTest() : table_(QStringLiteral("kbmConnections"), ConnectionTableFields()) {}

    QString IniPath() const { return Process.SettingsStem + QStringLiteral(".ini"); }
    // Reads a key of the webserver section; "<missing>" tells an absent key apart from an empty
    // value.
    QString Stored(const QString& key) const
    {
        return IniFile(IniPath()).ReadString(QStringLiteral("webserver"), key,
                                             QStringLiteral("<missing>"));
    }
    // Sets one field of a stored row.
    void Change(int record, const QString& field, const TFieldValue& value)
    {
        // Moves to the row, opens it for edit, sets the field and posts; a failed SetValue ends
        // only this helper, as ASSERT in a void function does.
        table_.SetRecIndex(record);
        table_.Edit();
        ASSERT_TRUE(table_.FieldByName(field).SetValue(value));
        table_.Post();
    }

    // Members are built in order, so the scratch folder exists before the process state that
    // points the settings into it.
    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    MemTable table_;
};

TEST_F(ConnectionTableTest, StoredRowsTakeTheFirstSlotsAndTheActiveOneIsInForce)
{
    // A slot above the rows holds an old profile that must go.
    IniFile(IniPath()).WriteString(QStringLiteral("webserver"), QStringLiteral("connection_7"),
                                   QStringLiteral("old|1|"));
    TConnectionRecord office = Profile(QStringLiteral("Офис"), QStringLiteral("a"),
                                       QStringLiteral("app.test"));
    office.vrHave_to_upload = true;
    office.basic_auth = true;
    // Longer than the table's field sizes: never cut.
    office.proxy_Password = QString(40, u'п');
    TConnectionRecord home = Profile(QString(35, u'Д'), QStringLiteral("b"),
                                     QStringLiteral("https://secure.test:8443"));
    TConnectionRecord third = Profile(QStringLiteral("Трети"), QStringLiteral("c"),
                                      QStringLiteral("c.test"));
    // The empty line is skipped, so three rows come from four lines; the default record is not
    // used while lines are present.
    FillConnectionTable(table_, {ConnectionRecordToSTR(office), QString(),
                                 ConnectionRecordToSTR(home), ConnectionRecordToSTR(third)},
                        TConnectionRecord{});
    ASSERT_EQ(table_.RecordCount(), 3);

    const TConnectionStorePlan plan = PlanConnectionStore(table_);
    ASSERT_EQ(plan.error, QString());
    const QStringList expected = {ConnectionRecordToSTR(office), ConnectionRecordToSTR(home),
                                  ConnectionRecordToSTR(third)};
    EXPECT_EQ(plan.lines, expected);
    // Fields are joined by bars in a fixed order; the 40-character password and the 35-character
    // title are kept whole despite the field sizes.
    EXPECT_EQ(plan.lines.at(0),
              QStringLiteral("Офис|a|events.test|7001|5|30|app.test|cgi-bin/s.cgi||0||")
                  + QString(40, u'п')
                  + QStringLiteral("|http://app.test/cgi-bin/u.cgi|1||0||1|"));

    // The active profile is chosen by id, here the one with the https server.
    MainState.activeConnection = QStringLiteral("b");
    FixInvalidGpsCoordinates = true;
    QString error;
    ASSERT_TRUE(StoreConnectionProfiles(plan.lines, error)) << error.toStdString();
    // Slot 7 held an old profile; after the store every slot past the three rows reads empty.
    for (int slot = 0; slot < kConnectionSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Stored(QStringLiteral("connection_") + QString::number(slot)),
                  slot < 3 ? expected.at(slot) : QString());
    }
    EXPECT_EQ(MainState.connectionRecordsSTR, expected);
    // The active profile is put in force: its server and script make the proxy URL, and its server
    // and event port are written to the ini.
    EXPECT_EQ(RequestContext.MyProxy.remote_url,
              QStringLiteral("https://secure.test:8443/cgi-bin/s.cgi"));
    EXPECT_EQ(Stored(QStringLiteral("remote_server")), QStringLiteral("https://secure.test:8443"));
    const IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("setup"), QStringLiteral("fix_invalid_gps_coordinates"),
                             QStringLiteral("<missing>")),
              QStringLiteral("YES"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("eventserver"), QStringLiteral("port"), QString()),
              QStringLiteral("7001"));

    FixInvalidGpsCoordinates = false;
    // Storing with the flag off writes an empty value rather than removing the key, since
    // "<missing>" is not returned.
    ASSERT_TRUE(StoreConnectionProfiles(plan.lines, error));
    EXPECT_EQ(ini.ReadString(QStringLiteral("setup"), QStringLiteral("fix_invalid_gps_coordinates"),
                             QStringLiteral("<missing>")),
              QString());
}

TEST_F(ConnectionTableTest, WithoutProfileLinesTheSettingsInForceAreTheOnlyRow)
{
    RequestContext.MyProxy.remote_server = QStringLiteral("http://h/");
    RequestContext.MyProxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
    const TConnectionRecord current =
        CurrentConnectionRecord(MainState, RequestContext.MyProxy, kRecordTime);
    // Both no lines and only empty lines give one row built from the settings in force, titled
    // "Default", whose planned line is the current record again.
    for (const QStringList& lines : {QStringList{}, QStringList{QString(), QString()}}) {
        SCOPED_TRACE(lines.size());
        FillConnectionTable(table_, lines, current);
        ASSERT_EQ(table_.RecordCount(), 1);
        EXPECT_EQ(table_.Value(0, table_.FieldByName(F::description).Index()).AsString(),
                  QStringLiteral("Default"));
        const TConnectionStorePlan plan = PlanConnectionStore(table_);
        EXPECT_EQ(plan.lines, QStringList{ConnectionRecordToSTR(current)});
    }
}

TEST_F(ConnectionTableTest, ANewServerReplacesOnlyTheHostPart)
{
    struct Case {
        const char* name;
        QString address;
        QString server;
        QString expected;
    };
    const Case cases[] = {
        {"plain address with a path", "http://old/cgi-bin/s.cgi", "new", "http://new/cgi-bin/s.cgi"},
        {"host alone", "old", "new", "new"},
        {"the old port goes with the host", "https://old:8443/x?y", "new", "https://new/x?y"},
        {"a port comes with the new server", "https://old:8443/x", "new:9443",
         "https://new:9443/x"},
        {"query right after the host", "http://old?x=1", "new", "http://new?x=1"},
        {"no path", "http://old", "new", "http://new"},
        {"a scheme mark inside the query is no scheme", "old/u.cgi?next=http://z", "new",
         "new/u.cgi?next=http://z"},
        {"an empty address stays empty", "", "new", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceSrvr(c.address, c.server), c.expected);
    }
}

TEST_F(ConnectionTableTest, ServerEverywhereCarriesTheHostIntoTheOtherAddresses)
{
    TConnectionRecord rec = Profile(QStringLiteral("A"), QStringLiteral("a"),
                                    QStringLiteral("old.test"));
    rec.vrUpload_url = QStringLiteral("https://old.test:8443/v.cgi");
    newRecordToConnectionRecords(table_, rec);
    table_.Edit();
    // The main server is given with scheme, port and trailing slash; the other addresses keep
    // their own scheme and path and take only host and port.
    table_.FieldByName(F::main_server).SetAsString(QStringLiteral("https://new.test:9443/"));
    CarryServerEverywhere(table_);
    table_.Post();
    // The event server takes host and port without any scheme.
    EXPECT_EQ(table_.FieldByName(F::events_server).AsString(), QStringLiteral("new.test:9443"));
    EXPECT_EQ(table_.FieldByName(F::software_url).AsString(),
              QStringLiteral("http://new.test:9443/cgi-bin/u.cgi"));
    EXPECT_EQ(table_.FieldByName(F::voice_upl_url).AsString(),
              QStringLiteral("https://new.test:9443/v.cgi"));
    // An empty upload address stays empty instead of getting the host.
    EXPECT_EQ(table_.FieldByName(F::hist_upl_url).AsString(), QString());
}

TEST_F(ConnectionTableTest, NewRowsTakeTheSettingsInForceAndIdsOfTheirOwn)
{
    RequestContext.MyProxy.remote_server = QStringLiteral("http://h/");
    RequestContext.MyProxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
    RequestContext.MyProxy.Port = QStringLiteral("3128");
    MainState.event_SocketPort = 9146;
    MainState.event_SocketCheckInterval = 3;
    MainState.event_SocketCheckOffLineInterval = 20;
    MainState.vrHave_to_upload = true;
    // Appends a row, fills it from the settings in force and the fixed time, posts it and returns
    // its id.
    const auto insert = [&] {
        table_.Append();
        kbmConnectionsAfterInsert(table_, MainState, RequestContext.MyProxy, kRecordTime);
        table_.Post();
        return table_.FieldByName(F::id).AsString();
    };
    EXPECT_EQ(insert(), QStringLiteral("070320250905"));
    // The description counts the rows: the first insert is "Connection 1".
    EXPECT_EQ(table_.FieldByName(F::description).AsString(), QStringLiteral("Connection 1"));
    EXPECT_EQ(table_.FieldByName(F::main_server).AsString(), QStringLiteral("h"));
    EXPECT_EQ(table_.FieldByName(F::events_server).AsString(), QStringLiteral("h"));
    // basic_auth is set on a new row although nothing set it in the state, and voice_upl follows
    // vrHave_to_upload.
    EXPECT_TRUE(table_.FieldByName(F::basic_auth).AsBoolean());
    EXPECT_EQ(table_.FieldByName(F::voice_upl).AsInteger(), 1);
    // Within the same minute.
    EXPECT_EQ(insert(), QStringLiteral("070320250905-2"));
    EXPECT_EQ(table_.FieldByName(F::description).AsString(), QStringLiteral("Connection 2"));
    EXPECT_EQ(insert(), QStringLiteral("070320250905-3"));

    const TConnectionStorePlan plan = PlanConnectionStore(table_);
    ASSERT_EQ(plan.error, QString());
    // The planned line carries the event port 9146, intervals 3 and 20 and proxy port 3128 from
    // the settings in force.
    EXPECT_EQ(plan.lines.at(0),
              QStringLiteral("Connection 1|070320250905|h|9146|3|20|h|cgi-bin/s.cgi||3128|||"
                             "|1||0||1|"));

    // A server of another scheme keeps it; the event server is its host with its port.
    RequestContext.MyProxy.remote_server = QStringLiteral("https://s.test:8443/");
    insert();
    EXPECT_EQ(table_.FieldByName(F::main_server).AsString(), QStringLiteral("https://s.test:8443"));
    EXPECT_EQ(table_.FieldByName(F::events_server).AsString(), QStringLiteral("s.test:8443"));
    RequestContext.MyProxy.remote_server = QStringLiteral("http://127.0.0.1:42873/");
    insert();
    EXPECT_EQ(table_.FieldByName(F::main_server).AsString(), QStringLiteral("127.0.0.1:42873"));
    EXPECT_EQ(table_.FieldByName(F::events_server).AsString(), QStringLiteral("127.0.0.1:42873"));
}

TEST_F(ConnectionTableTest, ARowThatCannotBeStoredStopsThePlanAndIsNamed)
{
    struct Case {
        const char* name;
        QString field;
        QString value;
    };
    const Case cases[] = {
        {"proxy port with a letter", F::proxy_port, "8o"},
        {"proxy port out of range", F::proxy_port, "70000"},
        {"event port empty", F::events_port, ""},
        {"check interval not a number", F::events_new, "x"},
        {"negative reconnect interval", F::events_reconnect, "-1"},
        {"no server", F::main_server, "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillConnectionTable(table_,
                            {ConnectionRecordToSTR(Profile("Първи", "a", "a.test")),
                             ConnectionRecordToSTR(Profile("Втори", "b", "b.test"))},
                            TConnectionRecord{});
        // Each bad value is put into the second row only, so the error must name that row by its
        // 1-based number and title.
        Change(1, c.field, TFieldValue(c.value));
        const TConnectionStorePlan plan = PlanConnectionStore(table_);
        // One bad row yields no lines at all, not a partial list.
        EXPECT_TRUE(plan.lines.isEmpty());
        EXPECT_TRUE(plan.error.startsWith(QStringLiteral("Ред 2 („Втори“)")))
            << plan.error.toStdString();
    }

    // An empty proxy port is none.
    FillConnectionTable(table_, {ConnectionRecordToSTR(Profile("Първи", "a", "a.test"))},
                        TConnectionRecord{});
    // An empty proxy port passes and means no proxy.
    Change(0, F::proxy_port, TFieldValue(QString()));
    EXPECT_EQ(PlanConnectionStore(table_).error, QString());

    // More rows than start-up reads back.
    for (int n = table_.RecordCount(); n <= kMaxConnectionRows; ++n)
        newRecordToConnectionRecords(table_, Profile("N", QString::number(n), "n.test"));
    // The loop grows the table to kMaxConnectionRows + 1 rows, one more than allowed, which fails
    // the plan.
    const TConnectionStorePlan tooMany = PlanConnectionStore(table_);
    EXPECT_TRUE(tooMany.lines.isEmpty());
    EXPECT_FALSE(tooMany.error.isEmpty());
}

TEST_F(ConnectionTableTest, ARemovedRowLeavesTheOthersAsTheyWere)
{
    FillConnectionTable(table_,
                        {ConnectionRecordToSTR(Profile("A", "a", "a.test")),
                         ConnectionRecordToSTR(Profile("B", "b", "b.test")),
                         ConnectionRecordToSTR(Profile("C", "c", "c.test"))},
                        TConnectionRecord{});
    // An entry that cannot be stored yet is kept as it was typed.
    Change(2, F::proxy_port, TFieldValue(QStringLiteral("8o")));
    const auto ids = [&] {
        QStringList out;
        for (int r = 0; r < table_.RecordCount(); ++r)
            out.append(table_.Value(r, table_.FieldByName(F::id).Index()).AsString());
        return out;
    };
    // Deleting row 1 of a, b, c keeps the cursor at position 1, now on c, whose unpostable "8o"
    // port is still as typed.
    DeleteConnectionRow(table_, 1);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(table_.RecIndex(), 1);
    EXPECT_EQ(table_.FieldByName(F::proxy_port).AsString(), QStringLiteral("8o"));
    // Deleting the last row moves the cursor back to the new last row, 0.
    DeleteConnectionRow(table_, 1);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(table_.RecIndex(), 0);
    // A row number past the end deletes nothing; deleting the only row leaves the cursor at -1.
    DeleteConnectionRow(table_, 5);
    DeleteConnectionRow(table_, 0);
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_EQ(table_.RecIndex(), -1);
}

TEST_F(ConnectionTableTest, AStoreThatCannotBeWrittenChangesNothing)
{
    // The temporary name beside the file is longer than the file system
    // allows, so the settings can never be replaced.
    Process.SettingsStem = scratch_.PathOf(QString(250, u's'));
    const QByteArray before = "[webserver]\nconnection_0=old|o|\n";
    scratch_.Put(QString(250, u's') + QStringLiteral(".ini"), before);
    MainState.connectionRecordsSTR = {QStringLiteral("old|o|")};
    MainState.activeConnection = QStringLiteral("n");
    RequestContext.MyProxy.remote_url = QStringLiteral("http://old/s.cgi");
    QString error;
    // A failed store returns false with an error naming the settings stem and leaves the profile
    // lines, the proxy URL and the ini bytes as before.
    EXPECT_FALSE(StoreConnectionProfiles(
        {ConnectionRecordToSTR(Profile("New", "n", "new.test"))}, error));
    EXPECT_TRUE(error.contains(Process.SettingsStem)) << error.toStdString();
    EXPECT_EQ(MainState.connectionRecordsSTR, QStringList{QStringLiteral("old|o|")});
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://old/s.cgi"));
    EXPECT_EQ(ScratchFolder::Contents(IniPath()), before);
}

TEST_F(ConnectionTableTest, TheTransportChoiceIsWrittenAndInForce)
{
    for (const bool wininet : {true, false}) {
        SCOPED_TRACE(wininet);
        QString error;
        // Each choice sets the WinInet flag, the Indy transport to its opposite, and writes YES or
        // NO under connection/wininet.
        ASSERT_TRUE(ApplyTransportChoice(wininet, error)) << error.toStdString();
        EXPECT_EQ(MainState.useWinInet, wininet);
        EXPECT_EQ(RequestContext.IndyTransport, !wininet);
        EXPECT_EQ(IniFile(IniPath()).ReadString(QStringLiteral("connection"),
                                                QStringLiteral("wininet"), QString()),
                  wininet ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
}

}  // namespace
