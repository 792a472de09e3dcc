/*
 * Tests the profile line format and the helpers built on it. A TConnectionRecord is written as a
 * line of kConnectionFieldCount bar-closed fields and read back, with blank or unreadable fields
 * falling back to defaults. The flag fields are read by ConnectionFlag's rules. Stored lines are
 * looked up by their id field, and new ids come from the minute clock. The server helpers turn a
 * stored server into a request address and back. FullRecord, kFullLine and DefaultsWith supply the
 * expected values that the table cases compare against.
 */
#include "app/settings/uConnectionProfiles.h"

#include "app/settings/uSettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// A profile with every field away from its default.
TConnectionRecord FullRecord()
{
    // Every field differs from what a blank field parses to, so a field read into the wrong
    // member, or dropped, fails the comparison.
    TConnectionRecord r;
    r.title = QStringLiteral("Офис");
    r.id = QStringLiteral("070320250905");
    r.event_SocketServer = QStringLiteral("events.test");
    r.event_SocketPort = 7001;
    r.event_SocketCheckInterval = 5;
    r.event_SocketCheckOffLineInterval = 30;
    r.proxy_remote_server = QStringLiteral("app.test");
    r.proxy_remote_script = QStringLiteral("cgi-bin/x.cgi");
    r.proxy_Address = QStringLiteral("proxy.test");
    r.proxy_Port = 3128;
    r.proxy_Username = QStringLiteral("pu");
    r.proxy_Password = QStringLiteral("pp");
    r.softwareUpdateURL = QStringLiteral("http://upd.test/u.cgi");
    r.vrHave_to_upload = true;
    r.vrUpload_url = QStringLiteral("http://v.test/");
    r.historyForm_upload = false;
    r.historyForm_upload_URL = QStringLiteral("http://h.test/");
    r.basic_auth = true;
    return r;
}

// FullRecord in line form: eighteen fields in member order, each closed by a bar, with flags
// written as 1 or 0 at fields 13, 15 and 17 (counting from 0).
const QString kFullLine = QStringLiteral(
    "Офис|070320250905|events.test|7001|5|30|app.test|cgi-bin/x.cgi|proxy.test|3128|pu|pp|"
    "http://upd.test/u.cgi|1|http://v.test/|0|http://h.test/|1|");

// The record a line without any field but title and id gives.
TConnectionRecord DefaultsWith(const QString& title, const QString& id)
{
    TConnectionRecord r;
    r.title = title;
    r.id = id;
    r.event_SocketServer = kMakerServerHost;
    r.event_SocketPort = kDefaultEventPort;
    r.event_SocketCheckInterval = kDefaultEventCheckInterval;
    r.event_SocketCheckOffLineInterval = kDefaultEventOffLineInterval;
    r.proxy_remote_server = kMakerServerAddress;
    r.proxy_remote_script = kDefaultRemoteScript;
    r.softwareUpdateURL = kMakerUpdateUrl;
    return r;
}

TEST(ConnectionProfilesTest, LinesParseIntoRecords)
{
    TConnectionRecord withQuery = FullRecord();
    // Parsing keeps the update address only up to its query, so the expected record has no
    // ?a=1&b=2.
    withQuery.softwareUpdateURL = QStringLiteral("http://u/x.cgi");
    // Traced for "T|i||port|x3|2.5||||99999999999|": the empty event server, the port text "port",
    // the interval "x3" and the fractional "2.5" all give their defaults. The proxy port
    // 99999999999 does not fit and comes back as 0 rather than as a cut-down number.
    TConnectionRecord badNumbers = DefaultsWith(QStringLiteral("T"), QStringLiteral("i"));
    TConnectionRecord extraFields = FullRecord();
    TConnectionRecord noTrailingBar = DefaultsWith(QStringLiteral("T"), QStringLiteral("id"));
    TConnectionRecord blanks = DefaultsWith(QString(), QString());
    // A leading blank does not stop a number being read: " 8080" in field 9 gives proxy port 8080,
    // while every other field is blank and defaults.
    blanks.proxy_Port = 8080;

    const struct {
        const char* what;
        QString line;
        TConnectionRecord expected;
    } cases[] = {
        {"full line", kFullLine, FullRecord()},
        {"title and id only", QStringLiteral("T|id|"),
         DefaultsWith(QStringLiteral("T"), QStringLiteral("id"))},
        {"no trailing bar", QStringLiteral("T|id"), noTrailingBar},
        {"empty line", QString(), DefaultsWith(QString(), QString())},
        {"bars only", QString(40, u'|'), DefaultsWith(QString(), QString())},
        {"update address with query",
         QString(kFullLine).replace(QStringLiteral("http://upd.test/u.cgi"),
                                    QStringLiteral("http://u/x.cgi?a=1&b=2")),
         withQuery},
        {"numbers that cannot be read", QStringLiteral("T|i||port|x3|2.5||||99999999999|"),
         badNumbers},
        {"blank-padded number", QStringLiteral("||||||||| 8080|"), blanks},
        {"fields beyond the eighteenth", kFullLine + QStringLiteral("extra|more|"), extraFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(strToConnectionRecord(c.line), c.expected);
    }
}

TEST(ConnectionProfilesTest, ProfileFlagsReadAsTheyAlwaysHave)
{
    // ConnectionFlag is true only for "1", or for "true" or "yes" in any mix of case, with nothing
    // around them. Blanks, other digits, short forms and other words read as false.
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"1", true},   {"TRUE", true}, {"true", true},  {"tRuE", true}, {"YES", true},
        {"Yes", true}, {"yes", true},  {"0", false},    {"no", false},  {"", false},
        {"2", false},  {" 1", false},  {"yes ", false}, {"Y", false},   {"on", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionFlag(QString::fromLatin1(c.text)), c.on);
        // The same flag inside a line, in each of the three flag fields.
        QStringList fields(kConnectionFieldCount);
        // These are the upload, history upload and basic auth flag fields. The join gives
        // kConnectionFieldCount - 1 bars and the closing bar makes one per field.
        fields[13] = fields[15] = fields[17] = QString::fromLatin1(c.text);
        const QString line = fields.join(u'|') + u'|';
        const TConnectionRecord r = strToConnectionRecord(line);
        EXPECT_EQ(r.vrHave_to_upload, c.on);
        EXPECT_EQ(r.historyForm_upload, c.on);
        EXPECT_EQ(r.basic_auth, c.on);
    }
}

TEST(ConnectionProfilesTest, BuiltLineHasEighteenFieldsEachClosedByABar)
{
    EXPECT_EQ(ConnectionRecordToSTR(FullRecord()), kFullLine);

    // A default record writes empty text, 0 for every number and 0 for every flag, and still
    // closes each field with a bar.
    const QString empty = ConnectionRecordToSTR(TConnectionRecord{});
    EXPECT_EQ(empty, QStringLiteral("|||0|0|0||||0||||0||0||0|"));
    EXPECT_EQ(empty.count(u'|'), kConnectionFieldCount);
}

TEST(ConnectionProfilesTest, RecordsSurviveARoundTrip)
{
    TConnectionRecord https = FullRecord();
    // A server with its own scheme, port and path must come back exactly as set.
    https.proxy_remote_server = QStringLiteral("https://h:8443/app");
    TConnectionRecord flagsOff = FullRecord();
    flagsOff.vrHave_to_upload = flagsOff.historyForm_upload = flagsOff.basic_auth = false;
    TConnectionRecord negative = FullRecord();
    // -1 and 0 are written and read back as themselves; only a blank or unreadable port field
    // falls back.
    negative.event_SocketPort = -1;
    negative.proxy_Port = 0;

    for (const TConnectionRecord& r : {FullRecord(), https, flagsOff, negative}) {
        SCOPED_TRACE(ConnectionRecordToSTR(r).toStdString());
        EXPECT_EQ(strToConnectionRecord(ConnectionRecordToSTR(r)), r);
    }
    // The proxy's own flag is not part of the line.
    TConnectionRecord ownFlag = FullRecord();
    // proxy_basic_auth has no field, so after the round trip it is back at FullRecord's value.
    ownFlag.proxy_basic_auth = true;
    EXPECT_EQ(strToConnectionRecord(ConnectionRecordToSTR(ownFlag)), FullRecord());
}

TEST(ConnectionProfilesTest, ActiveLineIsFoundByItsExactIdFirstMatchFirst)
{
    const QStringList lines = {
        QStringLiteral("A|123|"), QString(),
        QStringLiteral("B|23|x|"), QStringLiteral("C|23|y|"),
        QStringLiteral("D|x|23|"), QStringLiteral("E"),
        QStringLiteral("F|last"),
    };
    const struct {
        QString id;
        int index;
    } cases[] = {
        {QStringLiteral("23"), 2},  // not A, whose line also holds "23|"
        {QStringLiteral("123"), 0},
        {QStringLiteral("12"), -1},
        {QStringLiteral("last"), 6},  // a line cut after its id
        {QStringLiteral("y"), -1},    // only the id field counts
        {QString(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(FindConnectionLine(lines, c.id), c.index);
    }
    // An empty list gives the same -1 as an id that is not found.
    EXPECT_EQ(FindConnectionLine({}, QStringLiteral("23")), -1);
}

TEST(ConnectionProfilesTest, NewIdIsTheMinuteClock)
{
    // Seconds and milliseconds are dropped. Day, month, four-digit year, hour and minute are each
    // zero-padded and written in that order.
    EXPECT_EQ(NewConnectionId(EncodeDateTime(2025, 3, 7, 9, 5, 59, 999)),
              QStringLiteral("070320250905"));
    EXPECT_EQ(NewConnectionId(EncodeDateTime(1999, 12, 31, 23, 0, 0)),
              QStringLiteral("311219992300"));
}

TEST(ConnectionProfilesTest, ServerKeepsAnExplicitScheme)
{
    const struct {
        QString stored;
        QString address;
    } toAddress[] = {
        {QStringLiteral("example.test"), QStringLiteral("http://example.test")},
        {QStringLiteral("h/"), QStringLiteral("http://h/")},
        {QStringLiteral("https://h:8443"), QStringLiteral("https://h:8443")},
        {QStringLiteral("HTTP://h"), QStringLiteral("HTTP://h")},
        {QStringLiteral("h:8080/app"), QStringLiteral("http://h:8080/app")},
    };
    for (const auto& c : toAddress) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(ServerAddressOfProfile(c.stored), c.address);
    }

    const struct {
        QString address;
        QString stored;
    } toStored[] = {
        {QStringLiteral("http://h/"), QStringLiteral("h")},
        {QStringLiteral("HTTP://h//"), QStringLiteral("h")},
        {QStringLiteral("http://h/app/"), QStringLiteral("h/app")},
        {QStringLiteral("https://h/app/"), QStringLiteral("https://h/app")},
        {QStringLiteral("h"), QStringLiteral("h")},
        {QStringLiteral("x.test/http://y"), QStringLiteral("x.test/http://y")},
    };
    for (const auto& c : toStored) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(ProfileServerOfAddress(c.address), c.stored);
        // Stored and applied again, the address comes back without its trailing "/".
        const QString back = ServerAddressOfProfile(ProfileServerOfAddress(c.address));
        EXPECT_EQ(ProfileServerOfAddress(back), c.stored);
    }
}

TEST(ConnectionProfilesTest, ScriptJoinsServerWithOneSlash)
{
    const struct {
        QString server;
        QString script;
        QString joined;
    } cases[] = {
        {QStringLiteral("http://h"), QStringLiteral("s.cgi"), QStringLiteral("/s.cgi")},
        {QStringLiteral("http://h/"), QStringLiteral("s.cgi"), QStringLiteral("s.cgi")},
        {QStringLiteral("http://h"), QStringLiteral("/s.cgi"), QStringLiteral("/s.cgi")},
        // Both sides with a slash: kept as they are.
        {QStringLiteral("http://h/"), QStringLiteral("/s.cgi"), QStringLiteral("/s.cgi")},
        {QStringLiteral("http://h"), QString(), QStringLiteral("/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.server + u' ' + c.script).toStdString());
        // Appending the result to the server gives exactly one slash between them in every row
        // except the one where both sides already have one.
        EXPECT_EQ(ScriptForServer(c.server, c.script), c.joined);
    }
}

}  // namespace
