/*
 * Tests how an object's history is downloaded. It checks the request each kind sends, which kinds
 * read a cached reply back, the Retry/Abort dialog on an error reply, the byte limit on a reply,
 * the removal of trailing "||" pairs, the per-server cache folder, the scrambled request sent over
 * HTTP, the lookup of a user by gsm or uid, and the default history period. The HistoryDownload
 * fixture gives DownloadHistoryData a TCachedServer whose request function hands out queued
 * replies in order and records each URL, so a test can count exactly how many times the server was
 * asked.
 */
#include "app/data/HistoryDownload.h"

#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "core/base/String_Routines.h"
#include "core/cipher/RequestCodec.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The trip report's period: start, TAB, end.
const QString kPeriod = QStringLiteral("2025-05-07 18:00:00\t2025-05-10 10:20:00");

// A history of `records` records, each followed by "||", as our server sends it.
QString History(int records)
{
    // Each record gets its own time field (100000 + i), so histories of different lengths never
    // compare equal; 0 records give an empty string.
    QString reply;
    for (int i = 0; i < records; ++i)
        reply += QStringLiteral("$GPRMC,%1,A,4241.1234,N,02319.5678,E,055.0||").arg(100000 + i);
    return reply;
}

// A rule matches a dialog by the start of its text; the part after the tab is the button pressed.
const QByteArray kIncorrectEventRule = "^Некоректно получена информация за събитието\t";
const QByteArray kTooLargeRule = "^Историята на обекта е по-голяма от\t";

// A reply cache in a scratch folder and a server that takes queued replies in
// order ("-error-" when none is left) and counts the requests.
class HistoryDownload : public testing::Test {
protected:
    // The cache lives in a scratch folder and is keyed with FileCipherKey. When the queue is empty
    // the server returns kErrorReply, which the download treats as a failed request.
    void SetUp() override
    {
        server_.cache =
            TReplyCache{scratch_.PathOf(QStringLiteral("dbcache/SRV/")), FileCipherKey, false};
        // onRequest_ runs before the reply is taken, so a test can change the dialog answers
        // between tries.
        server_.request = [this](const QString& url) {
            requests_ << url;
            if (onRequest_)
                onRequest_();
            return replies_.isEmpty() ? QString(kErrorReply) : replies_.takeFirst();
        };
        server_.progress = &progress_;
    }
    // The object id is always 7 and the period is kPeriod; the path of the cache file is left in
    // file_.
    QString Download(const QString& kind, const QString& filter = QString())
    {
        QString reply;
        DownloadHistoryData(server_, file_, kind, filter, 7, kPeriod, reply);
        return reply;
    }
    // Hidden files are listed too, so a cache file whose name starts with a dot is still counted.
    QStringList CacheFiles() const
    {
        return QDir(server_.cache.folder).entryList(QDir::Files | QDir::Hidden);
    }

    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    TCachedServer server_;
    RecordingProgress progress_;
    QStringList requests_;
    QStringList replies_;
    std::function<void()> onRequest_;
    QString file_;
};

}  // namespace

// For each kind the test checks the exact URL, that the reply loses its trailing "||", and that
// each download writes one cache file. A second download, with a different reply queued, returns
// the cached first reply only for PATHBOOK and the bulk kinds.
TEST_F(HistoryDownload, EachKindSendsItsRequestAndOnlyPathbookAndBulkReadTheCache)
{
    const QString head = QStringLiteral("?text_only=yes&action=");
    const QString filter = QString(kHistoryWithoutFilter);
    struct Case {
        const char* what;
        QString kind;
        QString filter;
        QString url;
        bool readsCache;
    };
    // The filter adds wo_filter=1 only to GPRS, after user_id, and to bulk requests, after the
    // period. Any kind that is not matched exactly, even "gprs" in lower case, becomes a bulk
    // request.
    const Case cases[] = {
        {"pathbook", QStringLiteral("PATHBOOK"), QString(),
         head + QStringLiteral("ab_get_pb_sources&user_id=7&dt=") + kPeriod, true},
        {"pathbook ignores the filter", QStringLiteral("PATHBOOK"), filter,
         head + QStringLiteral("ab_get_pb_sources&user_id=7&dt=") + kPeriod, true},
        {"GPRS", QStringLiteral("GPRS"), QString(),
         head + QStringLiteral("ab_get_gprs_sources&user_id=7&dt=") + kPeriod, false},
        {"GPRS with the filter after the id", QStringLiteral("GPRS"), filter,
         head + QStringLiteral("ab_get_gprs_sources&user_id=7&wo_filter=1&dt=") + kPeriod, false},
        {"trip report", QStringLiteral("GPRS_AND_PATHBOOK"), QString(),
         head + QStringLiteral("ab_get_gprs_and_pb_sources&user_id=7&dt=") + kPeriod, false},
        {"trip report ignores the filter", QStringLiteral("GPRS_AND_PATHBOOK"), filter,
         head + QStringLiteral("ab_get_gprs_and_pb_sources&user_id=7&dt=") + kPeriod, false},
        {"bulk", QStringLiteral("TEMPERATURE"), QString(),
         head + QStringLiteral("get_bulk_data&id=") + kPeriod, true},
        {"bulk with the filter after the period", QStringLiteral("TEMPERATURE"), filter,
         head + QStringLiteral("get_bulk_data&id=") + kPeriod + QStringLiteral("&wo_filter=1"),
         true},
        {"kinds are compared exactly", QStringLiteral("gprs"), filter,
         head + QStringLiteral("get_bulk_data&id=") + kPeriod + QStringLiteral("&wo_filter=1"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the cache makes the first download of each case go to the server.
        QDir(server_.cache.folder).removeRecursively();
        requests_.clear();
        replies_ = {History(10), History(11)};
        // History(10) ends in "||", which the download removes; chopped(2) drops the same two
        // characters.
        EXPECT_EQ(Download(c.kind, c.filter), History(10).chopped(2));
        EXPECT_EQ(requests_, QStringList{c.url});
        // Every kind stores its reply; a second download reads it back only
        // where the kind allows.
        EXPECT_EQ(CacheFiles().size(), 1);
        EXPECT_EQ(Download(c.kind, c.filter),
                  (c.readsCache ? History(10) : History(11)).chopped(2));
        EXPECT_EQ(requests_.size(), c.readsCache ? 1 : 2);
    }
}

// Each error reply shows the dialog, and Retry sends the request again. After the third request
// the answer becomes Abort, so the third error ends the download with kErrorReply and nothing is
// cached.
TEST_F(HistoryDownload, RetryAsksAgainAndAbortGivesUpWithNothingCached)
{
    std::optional<ScopedDialogRules> rules;
    rules.emplace(kIncorrectEventRule + "Retry\n");
    QString retried;
    onRequest_ = [&] {
        // By the time the third request starts, two Retry answers are in the log, and the rule for
        // the third error is switched to Abort.
        if (requests_.size() == 3) {
            retried = rules->Log();
            rules.emplace(kIncorrectEventRule + "Abort\n");
        }
    };
    EXPECT_EQ(Download(QStringLiteral("GPRS_AND_PATHBOOK")), QString(kErrorReply));
    EXPECT_EQ(requests_.size(), 3);
    EXPECT_EQ(CacheFiles(), QStringList());
    // Each logged dialog is kind, text, the buttons offered (Abort,Retry) and the answer given.
    const QString shown = QStringLiteral("Error\t") +
                          ApplicationTexts().label_IncorrectInformationFromServer_Event() +
                          QStringLiteral("\tAbort,Retry\t");
    EXPECT_EQ(retried, shown + QStringLiteral("Retry\n") + shown + QStringLiteral("Retry\n"));
    EXPECT_EQ(rules->Log(), shown + QStringLiteral("Abort\n"));

    // A retry that gets the history goes on with it.
    onRequest_ = {};
    rules.emplace(kIncorrectEventRule + "Retry\n");
    requests_.clear();
    // One error reply followed by a real history means one retry and two requests; the reply is
    // cached as it was sent, trailing "||" included.
    replies_ = {QString(kErrorReply), History(10)};
    EXPECT_EQ(Download(QStringLiteral("GPRS_AND_PATHBOOK")), History(10).chopped(2));
    EXPECT_EQ(requests_.size(), 2);
    EXPECT_EQ(ReadCachedReply(server_.cache, file_), History(10));
}

// maxReplyBytes is compared with the reply's size: a history exactly at the limit is taken, while
// one a single character over is refused with an OK-only message. A refused history is not cached,
// and no second request is made because a retry would bring the same size.
TEST_F(HistoryDownload, AHistoryPastTheLimitIsRefusedWithAMessageAndNeverAskedForAgain)
{
    const QString history = History(10);
    const struct {
        const char* name;
        qint64 limit;
        bool taken;
    } cases[] = {
        {"at the limit", history.size(), true},
        {"one past the limit", history.size() - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(server_.cache.folder).removeRecursively();
        requests_.clear();
        ScopedDialogRules rules(kTooLargeRule + "OK\n");
        server_.maxReplyBytes = c.limit;
        replies_ = {history, history};
        EXPECT_EQ(Download(QStringLiteral("GPRS_AND_PATHBOOK")),
                  c.taken ? history.chopped(2) : QString(kErrorReply));
        // A retry would bring the same history: the server is asked once.
        EXPECT_EQ(requests_.size(), 1);
        EXPECT_EQ(CacheFiles().size(), c.taken ? 1 : 0);
        if (c.taken)
            EXPECT_EQ(rules.Log(), QString());
        else
            EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Error\tИсторията на обекта е по-голяма от ")))
                << rules.Log().toStdString();
    }

    // A history cached before the limit was lowered is not read back.
    ScopedDialogRules rules(kTooLargeRule + "OK\n");
    server_.maxReplyBytes = history.size();
    replies_ = {history};
    ASSERT_EQ(Download(QStringLiteral("PATHBOOK")), history.chopped(2));
    // The PATHBOOK reply above was cached while it fitted; with the limit now one below its size,
    // the cached copy is skipped and the server is asked again.
    server_.maxReplyBytes = history.size() - 1;
    requests_.clear();
    replies_ = {History(5)};
    EXPECT_EQ(Download(QStringLiteral("PATHBOOK")), History(5).chopped(2));
    EXPECT_EQ(requests_.size(), 1);
}

// "||" pairs are removed from the end as long as some text would remain before them: "a||||"
// becomes "a", "a|||" keeps one "|", "||||" keeps its last pair, and "|||" becomes "|".
TEST(HistoryReply, TrailingRecordSeparatorsGoInPairs)
{
    struct Case {
        QString reply;
        QString stripped;
    };
    const Case cases[] = {
        {QStringLiteral("a||||"), QStringLiteral("a")},
        {QStringLiteral("a|||"), QStringLiteral("a|")},
        {QStringLiteral("a||b||"), QStringLiteral("a||b")},
        {QStringLiteral("||"), QStringLiteral("||")},
        {QStringLiteral("|||"), QStringLiteral("|")},
        {QStringLiteral("||||"), QStringLiteral("||")},
        {QStringLiteral("a|"), QStringLiteral("a|")},
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(StripTrailingRecordSeparators(c.reply), c.stripped);
    }
}

// CurrentCachedServer names the cache folder by the cache path plus ScrambleToCode of the server
// URL, so each server gets its own folder, and it takes the key's initial state from the third
// part given to JoinCipherKey. A reply is cut at its line break unless the server is under the
// maker's domain; the ini setting maker_domain replaces that domain or, when empty, turns the
// exception off.
TEST(HistoryCache, TheCurrentServerHasItsOwnFolderAndOnlyTheMakersServersKeepLineBreaks)
{
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    MainState.database_CachePath = Process.DataFolder + QStringLiteral("dbcache/");
    FileCipherKey = JoinCipherKey(1, 2, 3);
    struct Case {
        const char* what;
        QString ini;
        QString server;
        QString reply;
    };
    const Case cases[] = {
        {"another server", QString(), QStringLiteral("http://127.0.0.1:8080/"),
         QStringLiteral("a||b||c")},
        {"the maker's server", QString(), QStringLiteral("http://gps.brindleford.example/"),
         QStringLiteral("a||b||c\r\nd")},
        {"no maker's domain", QStringLiteral("[webserver]\nmaker_domain=\n"),
         QStringLiteral("http://gps.brindleford.example/"), QStringLiteral("a||b||c")},
        {"a domain of its own", QStringLiteral("[webserver]\nmaker_domain=fleet.example\n"),
         QStringLiteral("https://gps.fleet.example:8443/"), QStringLiteral("a||b||c\r\nd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ini is rewritten for every case, so a case with no text there uses the default maker
        // domain.
        scratch.Put(QStringLiteral("halvetorn.ini"), c.ini.toUtf8());
        RequestContext.MyProxy.remote_server = c.server;
        MainState.workWithoutCache = false;
        TCachedServer server = CurrentCachedServer();
        EXPECT_EQ(server.cache.folder,
                  MainState.database_CachePath + ScrambleToCode(c.server) + u'/');
        EXPECT_EQ(server.cache.key.initialState, 3);
        // A history of three records, then a line break.
        server.request = [](const QString&) { return QStringLiteral("a||b||c\r\nd"); };
        QString file;
        QString reply;
        ScopedDialogRules noDialogs{QByteArray()};
        DownloadHistoryData(server, file, QStringLiteral("GPRS_AND_PATHBOOK"), QString(), 7,
                            kPeriod, reply);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(ReadCachedReply(server.cache, file), c.reply);
        EXPECT_TRUE(file.startsWith(server.cache.folder));

        // workWithoutCache on MainState is carried into the next TCachedServer made.
        MainState.workWithoutCache = true;
        EXPECT_TRUE(CurrentCachedServer().cache.workWithoutCache);
    }
}

TEST(HistoryCache, ATripReportHistoryTravelsScrambledWithItsPeriodAsItIsAndIsCached)
{
    // Goes through the real request path against a loopback HTTP server. The query travels in the
    // request body after kScrambledQueryMarker; once unscrambled, it holds the period with its tab
    // and spaces unchanged, followed by the username.
    LoopbackHttpServer server;
    server.Answer(TLoopbackAnswer{.body = "rec1||rec2||rec3||||"});
    ScopedDialogRules noDialogs{QByteArray()};
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                  QStringLiteral("bg")};
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.database_CachePath = Process.DataFolder + QStringLiteral("dbcache/");

    QString file;
    QString reply;
    DownloadHistoryData(file, QStringLiteral("GPRS_AND_PATHBOOK"), QString(), 7, kPeriod, reply);
    EXPECT_EQ(reply, QStringLiteral("rec1||rec2||rec3"));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const QString body = QString::fromStdString(requests[0].body);
    ASSERT_TRUE(body.startsWith(kScrambledQueryMarker));
    TUnscrambledQuery query;
    ASSERT_TRUE(UnscrambleRequestQuery(body.mid(kScrambledQueryMarker.size()), query));
    EXPECT_TRUE(query.Text().startsWith(
        QStringLiteral("text_only=yes&action=ab_get_gprs_and_pb_sources&user_id=7&dt=") + kPeriod +
        QStringLiteral("&username=demo&")))
        << query.Text().toStdString();

    // The cache file is the only file in the folder named after the remote server.
    const QString folder =
        MainState.database_CachePath + ScrambleToCode(RequestContext.MyProxy.remote_server) + u'/';
    EXPECT_TRUE(file.startsWith(folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    // The file holds the reply as the server sent it; the trailing pairs go on every download.
    EXPECT_EQ(ReadCachedReply(CurrentCachedServer().cache, file), QStringLiteral("rec1||rec2||rec3||||"));
}

TEST(HistoryCache, TheRequestLayerStopsAHistoryPastTheLimitWhileItArrives)
{
    // Here the request layer enforces the limit while the body arrives. A body exactly at the
    // limit passes; with the limit one byte below the body's size, the download ends with
    // kErrorReply and the too-large message.
    const std::string body = "rec1||rec2||rec3||";
    LoopbackHttpServer server;
    server.Answer(TLoopbackAnswer{.body = body});
    ScratchFolder scratch;
    ScopedProcessState state{scratch};
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.database_CachePath = Process.DataFolder + QStringLiteral("dbcache/");
    EXPECT_EQ(CurrentCachedServer().maxReplyBytes, kMaxHistoryReplyBytes);
    for (const qint64 limit : {qint64(body.size()), qint64(body.size()) - 1}) {
        SCOPED_TRACE(limit);
        ScopedDialogRules rules(kTooLargeRule + "OK\n");
        TCachedServer cached = CurrentCachedServer();
        cached.maxReplyBytes = limit;
        QString file;
        QString reply;
        DownloadHistoryData(cached, file, QStringLiteral("GPRS_AND_PATHBOOK"), QString(), 7, kPeriod, reply);
        const bool taken = limit == qint64(body.size());
        EXPECT_EQ(reply, taken ? QStringLiteral("rec1||rec2||rec3") : QString(kErrorReply));
        EXPECT_EQ(rules.Log().isEmpty(), taken) << rules.Log().toStdString();
    }
}

// FindUserInfoByKey finds a row by column name and value and fills the profile from the users
// cache. For gsm only, a number starting with +359 or 00359 is tried again in its national form
// with a leading 0, so it finds a row stored as 0888123456. A row stored with +359 is found only
// in that form.
TEST(FindUserInfoByKey, AGsmNumberIsFoundInItsNationalFormToo)
{
    ScopedProcessState state;
    TDM dm;
    MemTable& users = *dm.dbUsers;
    const struct {
        int id;
        const char* uid;
        const char* gsm;
    } rows[] = {{4, "U4", "0887000000"}, {5, "U5", "0888123456"}, {6, "U6", "+359899111222"}};
    for (const auto& r : rows) {
        users.Append();
        users.FieldByName(QStringLiteral("id")).SetAsInteger(r.id);
        users.FieldByName(QStringLiteral("uid")).SetAsString(QString::fromLatin1(r.uid));
        users.FieldByName(QStringLiteral("gsm")).SetAsString(QString::fromLatin1(r.gsm));
        users.Post();
    }
    // The cache is built from the rows already posted; the models are set afterwards by index, so
    // entry i holds row i.
    dm.doCreateUserCache();
    for (int i = 0; i < 3; ++i)
        dm.UsersCache->UI[static_cast<size_t>(i)].model = QStringLiteral("Van %1").arg(rows[i].id);

    struct Case {
        const char* what;
        QString column;
        QString value;
        QString model;  // empty: not found
    };
    const Case cases[] = {
        {"the stored form", QStringLiteral("gsm"), QStringLiteral("0888123456"),
         QStringLiteral("Van 5")},
        {"with +359", QStringLiteral("gsm"), QStringLiteral("+359888123456"),
         QStringLiteral("Van 5")},
        {"with 00359", QStringLiteral("gsm"), QStringLiteral("00359888123456"),
         QStringLiteral("Van 5")},
        {"a number stored with +359", QStringLiteral("gsm"), QStringLiteral("+359899111222"),
         QStringLiteral("Van 6")},
        {"the national form of a number stored with +359", QStringLiteral("gsm"),
         QStringLiteral("0899111222"), QString()},
        {"another country", QStringLiteral("gsm"), QStringLiteral("+40888123456"), QString()},
        {"an unknown number", QStringLiteral("gsm"), QStringLiteral("+359111"), QString()},
        {"by uid", QStringLiteral("uid"), QStringLiteral("U4"), QStringLiteral("Van 4")},
        {"uid is compared with its letter case", QStringLiteral("uid"), QStringLiteral("u4"),
         QString()},
        {"only gsm gets a second try", QStringLiteral("uid"), QStringLiteral("+359U4"), QString()},
        {"an unknown column", QStringLiteral("nothing"), QStringLiteral("U4"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUserInfo profile;
        // The leftover uid shows that a failed lookup resets the profile: id -1, an empty uid and
        // the not-found text as the model.
        profile.uid = QStringLiteral("left over");
        const bool found =
            FindUserInfoByKey(c.column, c.value, users, dm.UsersCache.get(), profile);
        EXPECT_EQ(found, !c.model.isEmpty());
        if (found) {
            EXPECT_EQ(profile.model, c.model);
        } else {
            EXPECT_EQ(profile.id, -1);
            EXPECT_EQ(profile.uid, QString());
            EXPECT_EQ(profile.model, QStringLiteral("Not found in database"));
        }
    }
    // Without a users cache the lookup fails even for a uid that is in the table.
    TUserInfo profile;
    EXPECT_FALSE(
        FindUserInfoByKey(QStringLiteral("uid"), QStringLiteral("U4"), users, nullptr, profile));
    EXPECT_EQ(profile.id, -1);
}

// SetHistoryDefaultPeriod sets the start date to the clock's now minus 120 hours with a start time
// of 0, the end date to now, and the end time to 23:59:59 as a time-only value. When the period is
// disabled, both dates become 0.
TEST(HistoryDefaultPeriod, RunsFrom120HoursBackToTheEndOfToday)
{
    ScopedProcessState state;
    const TDateTime now = EncodeDateTime(2025, 5, 10, 14, 30, 0, 0);
    const ScopedTestClock clock(now);
    SetHistoryDefaultPeriod();
    EXPECT_EQ(DateTimeToIsoText(HistoryDefaultPeriod.startDate),
              QStringLiteral("2025-05-05 14:30:00"));
    EXPECT_EQ(HistoryDefaultPeriod.startTime, 0);
    EXPECT_EQ(HistoryDefaultPeriod.endDate, now);
    EXPECT_EQ(DateTimeToIsoText(HistoryDefaultPeriod.endTime),
              QStringLiteral("1899-12-30 23:59:59"));

    // The period is reset first, so the disabled call is seen to leave the dates at 0 rather than
    // refill them.
    HistoryDefaultPeriod = THistoryDefaultPeriod{};
    HistoryDefaultPeriod.enabled = false;
    SetHistoryDefaultPeriod();
    EXPECT_EQ(HistoryDefaultPeriod.startDate, 0);
    EXPECT_EQ(HistoryDefaultPeriod.endDate, 0);
}
