/*
 * Tests the two settings passes and the functions around them against a settings file in a scratch
 * folder. ReadBasicIni reads the connection settings, picks the active profile line or creates and
 * stores a Default one, and fills MainState, RequestContext and FileCipherKey. ReadAdvancedIni
 * reads folders, switches and numbers, creates folders and cleans the reply cache by age. The
 * fixture points the process paths at the scratch folder and fixes the clock, so a new profile's
 * id is kNowId. Table cases call ResetTargets between runs because the passes write to shared
 * globals.
 */
#include "app/settings/uSettings.h"

#include "app/forms/uProgressForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettingsKeys.h"
#include "app/state/AppState.h"
#include "core/history/GpsCorrection.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The clock is fixed at this time, and kNowId is the id NewConnectionId makes from it.
const TDateTime kNow = EncodeDateTime(2025, 3, 7, 9, 5, 0);
const QString kNowId = QStringLiteral("070320250905");

// The process-wide settings targets pointed at a scratch data folder, all at
// their start values, and put back afterwards.
class SettingsPassesTest : public testing::Test {
protected:
    // The settings stem lies in the data folder, which is the scratch root, so the file PutIni
    // writes there is the one both passes read and write.
    SettingsPassesTest()
    {
        QDir(scratch_.Path()).mkpath(QStringLiteral("program"));
        Process.ProgramFile = scratch_.PathOf(QStringLiteral("program/halvetorn"));
        Process.DataFolder = scratch_.Path() + u'/';
        Process.SettingsStem = Process.DataFolder + QStringLiteral("halvetorn");
    }

    // Between the cases of one test: the settings targets at their start values.
    static void ResetTargets()
    {
        // Table cases share these globals, so each case starts from the same values rather than
        // from what the previous case left.
        MainState = AppState();
        RequestContext.MyProxy = TMyProxy();
        RequestContext.LoginRecord = TLoginRecord();
        RequestContext.IndyTransport = true;
        RequestContext.CaFile.clear();
        RequestContext.HttpTimeouts = THttpTimeouts();
        FileCipherKey = DefaultCipherKey();
        FixInvalidGpsCoordinates = false;
    }

    // The settings file is always the stem plus .ini; variant files add their name before the
    // extension.
    QString IniPath() const { return Process.SettingsStem + QStringLiteral(".ini"); }
    void PutIni(const QString& text) const
    {
        scratch_.Put(QStringLiteral("halvetorn.ini"), text.toUtf8());
    }
    QByteArray IniBytes() const
    {
        // Empty when the file does not exist. Comparing the bytes before and after a pass shows
        // whether the pass wrote anything.
        return ScratchFolder::Contents(IniPath()).value_or(QByteArray());
    }
    QString Stored(const QString& section, const QString& key) const
    {
        // "<missing>" tells an absent key apart from one stored with an empty value.
        return IniFile(IniPath()).ReadString(section, key, QStringLiteral("<missing>"));
    }

    // Declared first, so it is built before the scratch folder and clock and torn down after them.
    ScopedProcessState state_;
    ScratchFolder scratch_;
    // A profile created while the test runs gets the id kNowId.
    ScopedTestClock clock_{kNow};
};

// A stored profile line with its own server, proxy and addresses.
QString ProfileLine(const QString& title, const QString& id, const QString& server,
                    const QString& proxyPort = QStringLiteral("3128"),
                    const QString& update = QStringLiteral("http://upd.test/u.cgi"))
{
    // Everything but title, id, server, proxy port and update address is fixed. The server lands
    // in field 6, the proxy port in field 9 and the update address in field 12, and the flags read
    // as on, off, on.
    return title + u'|' + id + QStringLiteral("|events.test|7001|5|30|") + server
           + QStringLiteral("|cgi-bin/x.cgi|proxy.test|") + proxyPort + QStringLiteral("|pu|pp|")
           + update + QStringLiteral("|1|http://v.test/|0|http://h.test/|1|");
}

// ---- the first pass ----

TEST_F(SettingsPassesTest, MissingFileReadsAsDefaultsAndStoresTheDefaultProfile)
{
    ReadBasicIni();

    EXPECT_EQ(RequestContext.LoginRecord.lang, QStringLiteral("bg"));
    EXPECT_EQ(RequestContext.MyProxy.remote_server,
              QStringLiteral("http://gps.brindleford.example"));
    EXPECT_EQ(RequestContext.MyProxy.remote_script, QStringLiteral("/cgi-bin/s.cgi"));
    EXPECT_EQ(RequestContext.MyProxy.remote_url,
              QStringLiteral("http://gps.brindleford.example/cgi-bin/s.cgi"));
    // A proxy port of 0 shows as an empty Port.
    EXPECT_EQ(RequestContext.MyProxy.Port, QString());
    EXPECT_TRUE(RequestContext.IndyTransport);
    EXPECT_FALSE(MainState.useWinInet);
    EXPECT_EQ(MainState.event_SocketServer, kMakerServerHost);
    EXPECT_EQ(MainState.event_SocketPort, 9146);
    EXPECT_EQ(MainState.event_SocketCheckInterval, 3);
    EXPECT_EQ(MainState.event_SocketCheckOffLineInterval, 20);
    EXPECT_EQ(MainState.softwareUpdateURL, kMakerUpdateUrl);
    EXPECT_TRUE(MainState.vrHave_to_upload);
    EXPECT_TRUE(MainState.historyForm_upload);
    EXPECT_TRUE(MainState.dataForm_have_to_upload);
    EXPECT_EQ(MainState.maps_path, ProgramFolder() + QStringLiteral("data_maps/google/"));
    EXPECT_EQ(FileCipherKey.multiplier, kDefaultKey0);
    EXPECT_EQ(FileCipherKey.increment, kDefaultKey1);
    EXPECT_EQ(FileCipherKey.initialState, kDefaultKey2);

    // The stored Default line holds the server without a scheme and the script without its leading
    // slash. It has proxy port 0 and flags 1, 1, 0, and takes its id from the fixed clock.
    const QString line = QStringLiteral(
        "Default|070320250905|gps.brindleford.example|9146|3|20|"
        "gps.brindleford.example|cgi-bin/s.cgi||0|||"
        "http://gps.brindleford.example/cgi-bin/software_updater.cgi|"
        "1||1||0|");
    EXPECT_EQ(MainState.connectionRecordsSTR, QStringList{line});
    EXPECT_EQ(MainState.activeConnection, kNowId);
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("connection_0")), line);
    EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("active_connection")), kNowId);
    // The settings file is created readable and writable by its owner only.
    EXPECT_EQ(ScratchFolder::ModeOf(IniPath()), 0600u);
}

TEST_F(SettingsPassesTest, TheActiveProfileIsTheFirstLineWithItsExactId)
{
    // Slot 1 is left out, A's id only ends in 23, and B and C share id 23. The flat remote_server
    // and proxy_Port keys must lose to the chosen profile.
    PutIni(QStringLiteral("[webserver]\n"
                          "remote_server=http://flat.test/\n"
                          "proxy_Port=9999\n"
                          "connection_0=")
           + ProfileLine(QStringLiteral("A"), QStringLiteral("123"), QStringLiteral("a.test"))
           + QStringLiteral("\nconnection_2=")
           + ProfileLine(QStringLiteral("B"), QStringLiteral("23"),
                         QStringLiteral("https://b.test:8443/app"), QStringLiteral("0"))
           + QStringLiteral("\nconnection_3=")
           + ProfileLine(QStringLiteral("C"), QStringLiteral("23"), QStringLiteral("c.test"))
           + QStringLiteral("\nactive_connection=23\n"));
    const QByteArray before = IniBytes();

    ReadBasicIni();

    // The list runs to the highest stored slot and keeps the gap as an empty line, so each index
    // equals its slot number.
    ASSERT_EQ(MainState.connectionRecordsSTR.size(), 4);
    EXPECT_EQ(MainState.connectionRecordsSTR[1], QString());
    EXPECT_EQ(MainState.activeConnection, QStringLiteral("23"));
    // B, not A (whose line also holds "23|") nor C; its profile beats the flat keys.
    EXPECT_EQ(RequestContext.MyProxy.remote_server, QStringLiteral("https://b.test:8443/app"));
    EXPECT_EQ(RequestContext.MyProxy.remote_url,
              QStringLiteral("https://b.test:8443/app/cgi-bin/x.cgi"));
    EXPECT_EQ(RequestContext.MyProxy.Address, QStringLiteral("proxy.test"));
    EXPECT_EQ(RequestContext.MyProxy.Port, QString());  // 0: the request layer's port 80 applies
    EXPECT_TRUE(RequestContext.MyProxy.basic_auth);
    EXPECT_EQ(MainState.event_SocketPort, 7001);
    EXPECT_EQ(MainState.softwareUpdateURL, QStringLiteral("http://upd.test/u.cgi"));
    // Finding the active line writes nothing back to the file.
    EXPECT_EQ(IniBytes(), before);
}

TEST_F(SettingsPassesTest, WithoutAnActiveLineTheDefaultProfileTakesTheFirstFreeSlot)
{
    const QString a
        = ProfileLine(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("a.test"));
    const QString c
        = ProfileLine(QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("c.test"));
    const struct {
        const char* what;
        QString webserver;  // lines of the section
        // The list size is the highest taken slot plus one, or more when the new line goes above
        // it. With only slot 5 taken, the line goes to slot 0 and the list has 6 entries.
        int slot;           // where the Default line goes; -1: nowhere
        int listSize;
    } cases[] = {
        {"stale id, a gap at 1",
         QStringLiteral("connection_0=") + a + QStringLiteral("\nconnection_2=") + c
             + QStringLiteral("\nactive_connection=999\n"),
         1, 3},
        {"no id, slots 0 and 1 taken",
         QStringLiteral("connection_0=") + a + QStringLiteral("\nconnection_1=") + c + u'\n', 2, 3},
        {"empty id, nothing stored", QStringLiteral("active_connection=\n"), 0, 1},
        {"stale id, only slot 5 taken",
         QStringLiteral("connection_5=") + c + QStringLiteral("\nactive_connection=1\n"), 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTargets();
        PutIni(QStringLiteral("[webserver]\nremote_server=http://flat.test/\nremote_script=s.cgi\n")
               + c.webserver);
        // Every slot as stored before the pass, so the check below can show that only the chosen
        // slot changed.
        QStringList before;
        for (int n = 0; n < kConnectionSlots; ++n)
            before << Stored(QStringLiteral("webserver"),
                             QStringLiteral("connection_") + QString::number(n));

        ReadBasicIni();

        ASSERT_EQ(MainState.connectionRecordsSTR.size(), c.listSize);
        const QString line = MainState.connectionRecordsSTR[c.slot];
        EXPECT_TRUE(line.startsWith(QStringLiteral("Default|") + kNowId + QStringLiteral("|")));
        EXPECT_EQ(MainState.activeConnection, kNowId);
        // With no active profile the flat keys seed the address. Their server already ends in a
        // slash, so s.cgi is appended without another.
        EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("http://flat.test/s.cgi"));
        EXPECT_EQ(Stored(QStringLiteral("webserver"), QStringLiteral("active_connection")), kNowId);
        for (int n = 0; n < kConnectionSlots; ++n) {
            SCOPED_TRACE(n);
            const QString now = Stored(QStringLiteral("webserver"),
                                       QStringLiteral("connection_") + QString::number(n));
            EXPECT_EQ(now, n == c.slot ? line : before[n]);
        }
    }
}

TEST_F(SettingsPassesTest, WithEverySlotTakenTheDefaultProfileIsUsedButNotStored)
{
    // Every slot from 0 to kConnectionSlots - 1 is filled, and no line has the id "none".
    QString text = QStringLiteral("[webserver]\nactive_connection=none\n");
    for (int n = 0; n < kConnectionSlots; ++n)
        text += QStringLiteral("connection_") + QString::number(n) + u'='
                + ProfileLine(QStringLiteral("P"), QString::number(n), QStringLiteral("p.test"))
                + u'\n';
    PutIni(text);
    const QByteArray before = IniBytes();

    ReadBasicIni();

    // The Default line is appended past the last slot, made active and used.
    ASSERT_EQ(MainState.connectionRecordsSTR.size(), kConnectionSlots + 1);
    EXPECT_TRUE(MainState.connectionRecordsSTR.last().startsWith(QStringLiteral("Default|")));
    EXPECT_EQ(MainState.activeConnection, kNowId);
    // The file has no flat keys, so the Default line carries the built-in server.
    EXPECT_EQ(RequestContext.MyProxy.remote_server,
              QStringLiteral("http://gps.brindleford.example"));
    // The file is not touched at all, active_connection included, because no slot was free.
    EXPECT_EQ(IniBytes(), before);
}

TEST_F(SettingsPassesTest, FlatSettingsSeedTheDefaultProfile)
{
    // Section and key names match without regard to case. The unreadable port=x falls back to
    // 9146, and the update address keeps only its part before the query.
    PutIni(
        QStringLiteral("[WebServer]\n"
                       "REMOTE_SERVER=https://own.test/app/\n"
                       "remote_script=s.cgi\n"
                       "proxy_address=px.test\n"
                       "proxy_Port=8080\n"
                       "proxy_Username=u\n"
                       "proxy_Password=p\n"
                       "[eventserver]\nserver=ev.test\nport=x\nconnected_interval=7\n"
                       "[software]\nupdate_url=http://upd.test/x.cgi?v=1\n"
                       "[voice_recorder]\nupload=no\nupload_url=http://v.test/\n"
                       "[history]\nupload=YES\nupload_url=http://h.test/\n"
                       "[setup]\nlanguage=en\n"));

    ReadBasicIni();

    EXPECT_EQ(RequestContext.LoginRecord.lang, QStringLiteral("en"));
    const TConnectionRecord stored = strToConnectionRecord(MainState.connectionRecordsSTR.value(0));
    // Stored without the trailing slash, with the https scheme kept.
    EXPECT_EQ(stored.proxy_remote_server, QStringLiteral("https://own.test/app"));
    EXPECT_EQ(stored.proxy_remote_script, QStringLiteral("s.cgi"));
    EXPECT_EQ(stored.proxy_Port, 8080);
    EXPECT_EQ(stored.event_SocketServer, QStringLiteral("ev.test"));
    EXPECT_EQ(stored.event_SocketPort, 9146);
    EXPECT_EQ(stored.event_SocketCheckInterval, 7);
    EXPECT_FALSE(stored.vrHave_to_upload);
    EXPECT_TRUE(stored.historyForm_upload);

    // The server as read still ends in a slash, so no slash is added before s.cgi.
    EXPECT_EQ(RequestContext.MyProxy.remote_url, QStringLiteral("https://own.test/app/s.cgi"));
    EXPECT_EQ(RequestContext.MyProxy.Address, QStringLiteral("px.test"));
    EXPECT_EQ(RequestContext.MyProxy.Port, QStringLiteral("8080"));
    EXPECT_EQ(RequestContext.MyProxy.Username, QStringLiteral("u"));
    EXPECT_EQ(RequestContext.MyProxy.Password, QStringLiteral("p"));
    EXPECT_EQ(MainState.softwareUpdateURL, QStringLiteral("http://upd.test/x.cgi"));
    EXPECT_EQ(MainState.vrUpload_url, QStringLiteral("http://v.test/"));
}

TEST_F(SettingsPassesTest, TransportCaFileMapsFolderAndKeyWords)
{
    const struct {
        const char* what;
        QString ini;
        bool indy;
        QString caFile;
        // Backslashes become slashes and a closing slash is added, as in maps\web to maps/web/.
        QString maps;  // relative to the program folder when not absolute
        // Key words keep their low 16 bits: 70000 becomes 70000 - 65536 = 4464 and -1 becomes
        // 65535. A word that is blank, not a number or written in hex such as 0x10 keeps its
        // built-in value.
        TCipherKey key;
    } cases[] = {
        {"defaults", QString(), true, QString(), QStringLiteral("data_maps/google/"),
         DefaultCipherKey()},
        {"wininet on, words cut to 16 bits",
         QStringLiteral("[connection]\nwininet=yes\nca_file=/etc/own-ca.pem\n"
                        "[setup]\nmaps_path=maps\\web\n"
                        "[webserver]\nKey0=70000\nKey1=-1\nKey2=7\n"),
         false, QStringLiteral("/etc/own-ca.pem"), QStringLiteral("maps/web/"),
         TCipherKey{4464, 65535, 7}},
        {"unreadable words keep the built-in ones, absolute maps folder",
         QStringLiteral("[connection]\nwininet=NO\n[setup]\nmaps_path=/srv/maps\n"
                        "[webserver]\nKey0=abc\nKey1=\nKey2=0x10\n"),
         true, QString(), QStringLiteral("/srv/maps/"), DefaultCipherKey()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTargets();
        PutIni(c.ini);
        ReadBasicIni();
        EXPECT_EQ(RequestContext.IndyTransport, c.indy);
        // In each case the two transport switches end opposite to each other.
        EXPECT_EQ(MainState.useWinInet, !c.indy);
        EXPECT_EQ(RequestContext.CaFile, c.caFile);
        EXPECT_EQ(MainState.maps_path, c.maps.startsWith(u'/') ? c.maps : ProgramFolder() + c.maps);
        EXPECT_EQ(FileCipherKey.multiplier, c.key.multiplier);
        EXPECT_EQ(FileCipherKey.increment, c.key.increment);
        EXPECT_EQ(FileCipherKey.initialState, c.key.initialState);
    }
}

TEST_F(SettingsPassesTest, RequestDeadlineIsReadInSecondsWithinADay)
{
    const struct {
        const char* what;
        QString ini;
        // The value is request_timeout in seconds times 1000, so 30 gives 30000. A value that is
        // missing, not above zero or not a number keeps 120000. Anything over a day is cut to
        // 86400 seconds.
        int deadlineMs;
    } cases[] = {
        {"missing", QString(), 120000},
        {"set", QStringLiteral("[connection]\nrequest_timeout=30\n"), 30000},
        {"zero would mean no deadline", QStringLiteral("[connection]\nrequest_timeout=0\n"),
         120000},
        {"negative", QStringLiteral("[connection]\nrequest_timeout=-5\n"), 120000},
        {"not a number", QStringLiteral("[connection]\nrequest_timeout=soon\n"), 120000},
        {"longer than a day", QStringLiteral("[connection]\nrequest_timeout=9999999\n"),
         86400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTargets();
        PutIni(c.ini);
        ReadBasicIni();
        EXPECT_EQ(RequestContext.HttpTimeouts.deadlineMs, c.deadlineMs);
        // The other limits are not settings.
        EXPECT_EQ(RequestContext.HttpTimeouts.connectMs, THttpTimeouts().connectMs);
        EXPECT_EQ(RequestContext.HttpTimeouts.lowSpeedSeconds, THttpTimeouts().lowSpeedSeconds);
    }
}

// ---- applying and building profiles ----

TEST(ConnectionApplyTest, ProfileGoesToTheRequestLayerAndTheLoginState)
{
    const struct {
        const char* what;
        QString server;
        QString script;
        // Proxy port 0 gives an empty Port even over the preset "80", while any other number, -1
        // included, is written as its text. The update address loses its query.
        int proxyPort;
        QString update;
        QString remoteUrl;
        QString port;
        QString updateUrl;
    } cases[] = {
        {"bare host, default script", QStringLiteral("example.test"),
         QStringLiteral("cgi-bin/s.cgi"), 0, QStringLiteral("http://u/x.cgi?a=1"),
         QStringLiteral("http://example.test/cgi-bin/s.cgi"), QString(),
         QStringLiteral("http://u/x.cgi")},
        {"server with slash", QStringLiteral("h/"), QStringLiteral("s.cgi"), 3128,
         QStringLiteral("http://u/"), QStringLiteral("http://h/s.cgi"), QStringLiteral("3128"),
         QStringLiteral("http://u/")},
        {"https with port", QStringLiteral("https://h:8443"), QStringLiteral("/s.cgi"), -1,
         QString(), QStringLiteral("https://h:8443/s.cgi"), QStringLiteral("-1"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TConnectionRecord rec;
        rec.id = QStringLiteral("42");
        rec.event_SocketServer = QStringLiteral("ev");
        rec.event_SocketPort = 1;
        rec.event_SocketCheckInterval = 2;
        rec.event_SocketCheckOffLineInterval = 3;
        rec.proxy_remote_server = c.server;
        rec.proxy_remote_script = c.script;
        rec.proxy_Address = QStringLiteral("px");
        rec.proxy_Port = c.proxyPort;
        rec.proxy_Username = QStringLiteral("u");
        rec.proxy_Password = QStringLiteral("p");
        rec.softwareUpdateURL = c.update;
        rec.vrHave_to_upload = true;
        rec.vrUpload_url = QStringLiteral("v");
        rec.historyForm_upload = true;
        rec.historyForm_upload_URL = QStringLiteral("hu");
        rec.basic_auth = true;

        AppState state;
        TMyProxy proxy;
        // Preset so that the port-0 case shows the apply clears Port rather than leaving it.
        proxy.Port = QStringLiteral("80");
        ApplyConnectionRecord(rec, state, proxy);

        EXPECT_EQ(proxy.remote_url, c.remoteUrl);
        // In each case the address is the server followed by the script part, with no other text
        // between them.
        EXPECT_EQ(proxy.remote_server + proxy.remote_script, proxy.remote_url);
        EXPECT_EQ(proxy.Port, c.port);
        EXPECT_EQ(state.softwareUpdateURL, c.updateUrl);
        EXPECT_EQ(state.activeConnection, QStringLiteral("42"));
        EXPECT_EQ(state.event_SocketServer, QStringLiteral("ev"));
        EXPECT_EQ(state.event_SocketPort, 1);
        EXPECT_EQ(state.event_SocketCheckInterval, 2);
        EXPECT_EQ(state.event_SocketCheckOffLineInterval, 3);
        EXPECT_EQ(proxy.Address, QStringLiteral("px"));
        EXPECT_EQ(proxy.Username, QStringLiteral("u"));
        EXPECT_EQ(proxy.Password, QStringLiteral("p"));
        EXPECT_TRUE(proxy.basic_auth);
        EXPECT_TRUE(state.vrHave_to_upload);
        EXPECT_EQ(state.vrUpload_url, QStringLiteral("v"));
        EXPECT_TRUE(state.historyForm_upload);
        EXPECT_EQ(state.historyForm_upload_URL, QStringLiteral("hu"));
    }
}

TEST(ConnectionApplyTest, CurrentSettingsSurviveBuildParseAndApply)
{
    AppState state;
    state.event_SocketServer = QStringLiteral("ev.test");
    state.event_SocketPort = 7001;
    state.event_SocketCheckInterval = 4;
    state.event_SocketCheckOffLineInterval = 40;
    state.softwareUpdateURL = QStringLiteral("http://upd.test/u.cgi");
    state.vrHave_to_upload = true;
    state.vrUpload_url = QStringLiteral("http://v.test/");
    state.historyForm_upload_URL = QStringLiteral("http://h.test/");
    for (const QString& server : {QStringLiteral("http://h/"), QStringLiteral("https://h/app/"),
                                  QStringLiteral("http://h:8080")}) {
        SCOPED_TRACE(server.toStdString());
        TMyProxy proxy;
        proxy.remote_server = server;
        proxy.remote_script = QStringLiteral("cgi-bin/s.cgi");
        proxy.Address = QStringLiteral("px.test");
        proxy.Port = QStringLiteral("3128");
        proxy.Username = QStringLiteral("pu");
        proxy.Password = QStringLiteral("pp");
        proxy.basic_auth = true;

        // The record is titled Default and its id comes from the time passed in, not from the
        // state or the real clock.
        const TConnectionRecord rec = CurrentConnectionRecord(state, proxy, kNow);
        EXPECT_EQ(rec.title, QStringLiteral("Default"));
        EXPECT_EQ(rec.id, kNowId);
        // The record built from the current settings must be exactly what its own line parses back
        // to.
        EXPECT_EQ(strToConnectionRecord(ConnectionRecordToSTR(rec)), rec);

        AppState applied;
        TMyProxy appliedProxy;
        ApplyConnectionRecord(rec, applied, appliedProxy);
        // Applying the stored record gives the server without its trailing slash. Since neither
        // side then has a slash, the script gets one added.
        QString expectedServer = server;
        if (expectedServer.endsWith(u'/'))
            expectedServer.chop(1);
        EXPECT_EQ(appliedProxy.remote_server, expectedServer);
        EXPECT_EQ(appliedProxy.remote_url, expectedServer + QStringLiteral("/cgi-bin/s.cgi"));
        EXPECT_EQ(appliedProxy.Port, proxy.Port);
        EXPECT_EQ(appliedProxy.Password, proxy.Password);
        EXPECT_EQ(applied.event_SocketCheckOffLineInterval, 40);
        EXPECT_EQ(applied.softwareUpdateURL, state.softwareUpdateURL);
    }
    TMyProxy plain;
    plain.remote_server = QStringLiteral("http://h/");
    const QStringList fields
        = ConnectionRecordToSTR(CurrentConnectionRecord(state, plain, kNow)).split(u'|');
    EXPECT_EQ(fields.value(6), QStringLiteral("h"));
}

// ---- the second pass ----

TEST_F(SettingsPassesTest, GpsSwitchIsOnUnlessSetOtherwise)
{
    // Only a missing key leaves the flag on. A present value turns it on only for yes in any case,
    // so "1" and an empty value are off, unlike ConnectionFlag.
    const struct {
        const char* what;
        QString ini;
        bool on;
    } cases[] = {
        {"missing", QString(), true},
        {"present and empty", QStringLiteral("[setup]\nfix_invalid_gps_coordinates=\n"), false},
        {"YES", QStringLiteral("[setup]\nfix_invalid_gps_coordinates=YES\n"), true},
        {"yEs", QStringLiteral("[SETUP]\nFix_Invalid_GPS_Coordinates=yEs\n"), true},
        {"no", QStringLiteral("[setup]\nfix_invalid_gps_coordinates=no\n"), false},
        {"1", QStringLiteral("[setup]\nfix_invalid_gps_coordinates=1\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the opposite value, so the pass has to set the flag for the check
        // to pass.
        FixInvalidGpsCoordinates = !c.on;
        PutIni(c.ini);
        ReadAdvancedIni();
        EXPECT_EQ(FixInvalidGpsCoordinates, c.on);
    }
}

TEST_F(SettingsPassesTest, SecondPassReadsFoldersAndSwitches)
{
    const QString absolute = scratch_.PathOf(QStringLiteral("elsewhere/hist"));
    const struct {
        const char* what;
        QString ini;
        bool localSave;
        // Relative names go under the data folder with slashes for backslashes and a closing
        // slash. An absolute history folder is kept as it is, but local_autosave=/rec still lands
        // under the data folder. Unreadable hour and minute keep 20 and 0.
        QString historyFolder;  // "" stays ""; others are created
        QString autoSaveFolder;
        int hour;
        int minute;
    } cases[] = {
        {"defaults", QString(), true, Process.DataFolder + QStringLiteral("history/"), QString(),
         20, 0},
        {"named folders",
         QStringLiteral(
             "[history]\nlocal_save_folder=hist\n[data_recorder]\nlocal_autosave=rec\\day\n"
             "[autodownload]\nhour=7\nminute=30\n"),
         true, Process.DataFolder + QStringLiteral("hist/"),
         Process.DataFolder + QStringLiteral("rec/day/"), 7, 30},
        {"absolute history folder, numbers that are not",
         QStringLiteral("[history]\nlocal_save_folder=") + absolute +
             QStringLiteral(
                 "\n[data_recorder]\nlocal_autosave=/rec\n[autodownload]\nhour=abc\nminute=\n"),
         true, absolute + u'/', Process.DataFolder + QStringLiteral("rec/"), 20, 0},
        {"local saving off", QStringLiteral("[history]\nlocal_save=no\nlocal_save_folder=kept\n"),
         false, QStringLiteral("kept"), QString(), 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTargets();
        PutIni(c.ini);
        ReadAdvancedIni();
        EXPECT_EQ(MainState.historyForm_LocalSave, c.localSave);
        EXPECT_EQ(MainState.historyForm_LocalSave_Folder, c.historyFolder);
        if (c.localSave) {
            // When local saving is on, the history folder is created readable only by its owner.
            EXPECT_TRUE(QFileInfo(c.historyFolder).isDir());
            EXPECT_EQ(ScratchFolder::ModeOf(c.historyFolder), 0700u);
        }
        EXPECT_EQ(MainState.dataForm_LocalAutoSaveFolder, c.autoSaveFolder);
        if (!c.autoSaveFolder.isEmpty()) {
            EXPECT_TRUE(QFileInfo(c.autoSaveFolder).isDir());
        }
        EXPECT_EQ(MainState.autodl_hour, c.hour);
        EXPECT_EQ(MainState.autodl_minute, c.minute);
        // In each case the reply cache folder is the fixed dbcache under the data folder and is
        // created by the pass.
        EXPECT_EQ(MainState.database_CachePath, Process.DataFolder + QStringLiteral("dbcache/"));
        EXPECT_TRUE(QFileInfo(MainState.database_CachePath).isDir());
        EXPECT_EQ(MainState.small_labels, 1);
    }
    // With local saving off the folder name is kept as written and nothing is created.
    EXPECT_FALSE(QFileInfo::exists(scratch_.PathOf(QStringLiteral("kept"))));
}

TEST_F(SettingsPassesTest, SecondPassSwitchesAndNumbers)
{
    PutIni(
        QStringLiteral("[setup]\nwork_without_cache=Yes\ncache_keep_time=10\n"
                       "[data_recorder]\nautosave=250\n"
                       "[plugins]\nvoice_phone=no\n"
                       "[autodownload]\nenabled=NO\nusers=1,2,3\n"));
    ReadAdvancedIni();
    EXPECT_TRUE(MainState.workWithoutCache);
    EXPECT_EQ(MainState.cacheKeepTime, 10);
    EXPECT_EQ(MainState.dataForm_AutoSaveInterval, 250);
    EXPECT_FALSE(MainState.phoneAvail);
    EXPECT_FALSE(MainState.autodl_enabled);
    EXPECT_EQ(MainState.autodl_users, QStringLiteral("1,2,3"));

    // An empty file puts each value back to its default rather than leaving what the read before
    // set.
    PutIni(QString());
    ReadAdvancedIni();
    EXPECT_FALSE(MainState.workWithoutCache);
    EXPECT_EQ(MainState.cacheKeepTime, 3);
    EXPECT_EQ(MainState.dataForm_AutoSaveInterval, 100);
    EXPECT_TRUE(MainState.phoneAvail);
    EXPECT_TRUE(MainState.autodl_enabled);
}

TEST_F(SettingsPassesTest, SecondPassTellsOfTheModemsThroughTheProgressWindow)
{
    // The pass writes the modem start-up label into the progress window's message and leaves the
    // window hidden.
    TProgressForm form;
    ProgressForm = &form;
    ReadAdvancedIni();
    EXPECT_EQ(form.MessageText->text(), ApplicationTexts().label_MainUnit_ModemInit());
    EXPECT_FALSE(form.isVisible());
}

// ---- the reply-cache clean-up ----

class CacheCleanUpTest : public SettingsPassesTest {
protected:
    QString CacheFile(const QString& name, double hoursOld) const
    {
        // Each file holds one byte under dbcache, and its modification time is set hoursOld before
        // kNow. TDateTime counts days, so hours are divided by 24, and a negative age dates the
        // file ahead of the clock.
        const QString path
            = scratch_.Put(QStringLiteral("dbcache/") + name, QByteArrayLiteral("x"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(DateTimeToQDateTime(kNow - hoursOld / 24.0),
                                     QFileDevice::FileModificationTime));
        return path;
    }
    void SetUp() override
    {
        // SetUp runs after the fixture constructor, so the data folder is already set. The file in
        // sub is far older than any limit used.
        QDir(scratch_.Path()).mkpath(QStringLiteral("dbcache/sub"));
        fresh_ = CacheFile(QStringLiteral("FRESH"), 71.5);
        old_ = CacheFile(QStringLiteral("OLD"), 73);
        future_ = CacheFile(QStringLiteral("FUTURE"), -80);  // the clock went back
        hidden_ = CacheFile(QStringLiteral(".HIDDEN"), 100);
        inSub_ = CacheFile(QStringLiteral("sub/DEEP"), 1000);
    }
    QString fresh_, old_, future_, hidden_, inSub_;
};

TEST_F(CacheCleanUpTest, SecondPassDeletesFilesOlderThanTheKeepTime)
{
    // Three days is 72 hours: the 71.5-hour file stays and the 73-hour file goes. The file dated
    // 80 hours ahead and the hidden file go too, while files inside sub folders and the folders
    // themselves stay.
    PutIni(QStringLiteral("[setup]\ncache_keep_time=3\n"));
    ReadAdvancedIni();
    EXPECT_TRUE(QFileInfo::exists(fresh_));
    EXPECT_FALSE(QFileInfo::exists(old_));
    EXPECT_FALSE(QFileInfo::exists(future_));
    EXPECT_FALSE(QFileInfo::exists(hidden_));
    EXPECT_TRUE(QFileInfo::exists(inSub_));
    EXPECT_TRUE(QFileInfo(scratch_.PathOf(QStringLiteral("dbcache/sub"))).isDir());
}

TEST_F(CacheCleanUpTest, AllOrZeroDaysLeaveOnlySubFolders)
{
    // Zero days removes every top-level file however new, still leaving sub folders and their
    // files.
    clearChache(scratch_.PathOf(QStringLiteral("dbcache")), 0, false);
    EXPECT_FALSE(QFileInfo::exists(fresh_));
    EXPECT_TRUE(QFileInfo::exists(inSub_));

    const QString recent = CacheFile(QStringLiteral("RECENT"), 0);
    clearChache(scratch_.PathOf(QStringLiteral("dbcache")), 3, false);
    EXPECT_TRUE(QFileInfo::exists(recent));
    // With the last argument true every top-level file goes whatever its age, while 3 days alone
    // kept the file dated now.
    clearChache(scratch_.PathOf(QStringLiteral("dbcache")), 3, true);
    EXPECT_FALSE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(inSub_));

    // A missing or unnamed folder is nothing to clean; the current folder is never taken for it.
    const QString here = QDir::currentPath();
    // The current folder is moved into dbcache/sub, so cleaning it by mistake would delete DEEP
    // and fail the last check.
    QDir::setCurrent(scratch_.PathOf(QStringLiteral("dbcache/sub")));
    clearChache(scratch_.PathOf(QStringLiteral("missing")), 0, true);
    clearChache(QString(), 0, true);
    QDir::setCurrent(here);
    EXPECT_TRUE(QFileInfo::exists(inSub_));
}

// ---- access to the file ----

TEST_F(SettingsPassesTest, ValuesGoToTheSettingsFileOrANamedVariant)
{
    // GetIniValue takes section, key, variant name and a default, and returns the default when the
    // key is absent.
    EXPECT_EQ(GetIniValue(QStringLiteral("setup"), QStringLiteral("language"), QString(),
                          QStringLiteral("def")),
              QStringLiteral("def"));
    ASSERT_TRUE(SetIniValue(QStringLiteral("setup"), QStringLiteral("language"),
                            QStringLiteral("en"), QString()));
    // DoIniChange writes into the named variant's own file, not into the main settings file.
    ASSERT_TRUE(DoIniChange(QStringLiteral("series"), QStringLiteral("t1"), QStringLiteral("YES"),
                            QStringLiteral("pa.ivan")));

    // Section and key names match without regard to case.
    EXPECT_EQ(
        GetIniValue(QStringLiteral("SETUP"), QStringLiteral("Language"), QString(), QString()),
        QStringLiteral("en"));
    EXPECT_EQ(GetIniValue(QStringLiteral("series"), QStringLiteral("t1"), QStringLiteral("pa.ivan"),
                          QString()),
              QStringLiteral("YES"));
    // The variant's value is not visible when reading the main file, so the default comes back.
    EXPECT_EQ(GetIniValue(QStringLiteral("series"), QStringLiteral("t1"), QString(),
                          QStringLiteral("none")),
              QStringLiteral("none"));
    // A variant file is the settings stem, a dot, the variant name and .ini, created with the same
    // owner-only mode.
    const QString variant = Process.SettingsStem + QStringLiteral(".pa.ivan.ini");
    EXPECT_EQ(SettingsFileName(QStringLiteral("pa.ivan")), variant);
    EXPECT_EQ(ScratchFolder::ModeOf(IniPath()), 0600u);
    EXPECT_EQ(ScratchFolder::ModeOf(variant), 0600u);

    // A value that would break the file's form is refused and changes nothing.
    const QByteArray before = IniBytes();
    // A newline in the value would start a new line in the file, so the write returns false.
    EXPECT_FALSE(SetIniValue(QStringLiteral("setup"), QStringLiteral("language"),
                             QStringLiteral("a\nb"), QString()));
    EXPECT_EQ(IniBytes(), before);
}

}  // namespace
