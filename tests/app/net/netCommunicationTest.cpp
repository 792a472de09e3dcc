/*
 * Tests the cached server request layer: naming cache files and per-server folders, enciphering
 * replies into files and reading them back, when a cached reply answers instead of the server,
 * which replies get stored, storing on a helper thread, loading route lists, age-based clean-up of
 * the cache folder, and trimming the alarms file. Each cache file holds the reply enciphered under
 * the cache's key as UTF-16LE bytes, and Stored reproduces exactly those bytes for comparison.
 * CachedRequest fakes the server with a queue of replies and records every URL, so tests count
 * requests to tell whether the cache answered.
 */
#include "app/net/netCommunication.h"

#include "app/net/ZelkNetLib.h"
#include "core/cipher/EZCrypt.h"
#include "core/texts/uLabels.h"
#include "platform/TDateTime.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Two different keys, so a file written under one must read as damaged under the other.
const TCipherKey kKey = JoinCipherKey(0x1234, 0x5678, 0x9ABC);
const TCipherKey kOtherKey = JoinCipherKey(0x4321, 0x8765, 0xCBA9);

// A history reply of `records` records as our server sends them.
QString HistoryReply(int records)
{
    QString reply;
    for (int i = 0; i < records; ++i)
        reply += QStringLiteral("$GPRMC,%1,A,4241.1234,N,02319.5678,E,055.0||").arg(100000 + i);
    return reply;
}

// Five letters (CJK, Arabic, Hangul) that encipher under kKey to U+0000, CR,
// LF, U+FFFF and a high surrogate: what a text file, UTF-8 or a
// NUL-terminated string would lose.
const QString kAwkwardWhenEnciphered = QString::fromUtf16(u"\u739A\u686D\u06C8\uD226\u1B07");

// True when a high surrogate has no low one after it, or a low surrogate has no high one before
// it. Such text is not valid UTF-16 and has no UTF-8 form.
bool HoldsLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

QByteArray Stored(const QString& reply, const TCipherKey& key)
{
    // The exact bytes a cache file must hold for reply: the text enciphered under key and then
    // laid out as UTF-16LE bytes.
    return TextToUtf16LeBytes(EncryptText(reply, key));
}

// Sets a file's modification time `hoursOld` hours before `now`.
void Age(const QString& path, TDateTime now, double hoursOld)
{
    // Opened read-write because setFileTime needs an open file. TDateTime counts in days, so hours
    // become a fraction of a day: 73 hours is about 3.04 days back.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(DateTimeToQDateTime(now - hoursOld / 24.0),
                                 QFileDevice::FileModificationTime));
}

}  // namespace

// ---- names ----

TEST(ReplyCacheNames, KeysBecomeScrambledNamesOrAHashWhenTheCodeCannotNameAFile)
{
    // Pins one scramble output, so the expected names below, which are built by calling the
    // scrambler, cannot drift along with it unnoticed.
    EXPECT_EQ(ScrambleToCode(QStringLiteral("abc")), QStringLiteral("SEAOA7A9"));
    const TReplyCache cache{QStringLiteral("/c/SRV/"), kKey, false};
    const QString bulk = QStringLiteral("get_bulk_data&id=");
    struct Case {
        const char* what;
        QString key;
        QString name;
    };
    // Before scrambling, = becomes _EQ_, & becomes _AM_ and % becomes _PE_. A code of up to 250
    // characters is used as the name. At 252 characters, or when the scramble comes out empty, the
    // name is H followed by a hex hash of the key. The 101-seven key scrambles to exactly 250
    // characters, and one more seven crosses the limit.
    const Case cases[] = {
        {"=, & and % replaced before scrambling",
         QStringLiteral("ab_get_pb_sources&user_id=5&dt=a"),
         ScrambleToCode(QStringLiteral("ab_get_pb_sources_AM_user_id_EQ_5_AM_dt_EQ_a"))},
        {"a percent sign", QStringLiteral("a=%3D&b"),
         ScrambleToCode(QStringLiteral("a_EQ__PE_3D_AM_b"))},
        {"code of 250 characters kept", bulk + QString(101, u'7'),
         ScrambleToCode(QStringLiteral("get_bulk_data_AM_id_EQ_") + QString(101, u'7'))},
        {"code of 252 characters hashed", bulk + QString(102, u'7'),
         QStringLiteral("Hfe0274acd0ae1491cf54f88bef667804caf38620eb0f6aacf3fd228d8e435c68")},
        {"256 characters scramble to nothing", bulk + QString(233, u'7'),
         QStringLiteral("H2b846faab93f7c8075ebbb3f8862fa9e71399f0db235d3e5089b613e9dfb008c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CacheFileNameFor(cache, c.key), QStringLiteral("/c/SRV/") + c.name);
    }
    // Confirms the boundary row really lands on 250 characters, so the kept and hashed rows
    // straddle the limit itself.
    EXPECT_EQ(ScrambleToCode(QStringLiteral("get_bulk_data_AM_id_EQ_") + QString(101, u'7')).size(),
              250);
    // A default cache has no folder, so it names no file and nothing can be read or written.
    EXPECT_EQ(CacheFileNameFor(TReplyCache{}, QStringLiteral("a&b")), QString());
}

// The folder is the cache root, the scramble code of the server address and a slash. A root with
// or without a trailing slash gives the same folder, different servers get different folders, and
// an empty root gives no folder.
TEST(ReplyCacheNames, EachServerHasAFolderOfItsOwn)
{
    const QString server = QStringLiteral("http://127.0.0.1:8080/");
    EXPECT_EQ(ReplyCacheFolder(QStringLiteral("/d/dbcache/"), server),
              QStringLiteral("/d/dbcache/") + ScrambleToCode(server) + u'/');
    EXPECT_EQ(ReplyCacheFolder(QStringLiteral("/d/dbcache"), server),
              ReplyCacheFolder(QStringLiteral("/d/dbcache/"), server));
    EXPECT_NE(ReplyCacheFolder(QStringLiteral("/d/dbcache/"), QStringLiteral("http://other/")),
              ReplyCacheFolder(QStringLiteral("/d/dbcache/"), server));
    EXPECT_EQ(ReplyCacheFolder(QString(), server), QString());
    // An address that scrambles to nothing still gets a folder of its own.
    EXPECT_TRUE(ReplyCacheFolder(QStringLiteral("/d"), QString(256, u'x'))
                    .startsWith(QStringLiteral("/d/H")));
}

// ---- stored files ----

class ReplyCacheFiles : public testing::Test {
protected:
    // Paths inside the SRV folder that cache_ points at.
    QString Path(const QString& name) const
    {
        return scratch_.PathOf(QStringLiteral("SRV/") + name);
    }

    ScratchFolder scratch_;
    // Declared after scratch_ because members are built in declaration order, and the scratch
    // folder must exist before its path is taken.
    TReplyCache cache_{scratch_.PathOf(QStringLiteral("SRV/")), kKey, false};
};

TEST_F(ReplyCacheFiles, AReplyComesBackExactlyFromTheEncipheredUnitsItIsStoredAs)
{
    // Tabs, CR LF, a lone LF and Cyrillic must all survive the round trip unchanged.
    const QString reply = QStringLiteral("Първи ред\tA\r\nвтори ред\n") + HistoryReply(10);
    ASSERT_TRUE(WriteCachedReply(cache_, Path(QStringLiteral("R")), reply));
    EXPECT_EQ(ScratchFolder::Contents(Path(QStringLiteral("R"))), Stored(reply, kKey));
    EXPECT_EQ(ScratchFolder::ModeOf(Path(QStringLiteral("R"))), 0600u);
    EXPECT_EQ(ReadCachedReply(cache_, Path(QStringLiteral("R"))), reply);

    // kAwkwardWhenEnciphered puts NUL, CR, LF, U+FFFF and a lone high surrogate into the
    // enciphered text. The two ASSERTs below prove this, so the round trip really stores raw code
    // units and not text.
    const QString awkward = kAwkwardWhenEnciphered + HistoryReply(10);
    const QString enciphered = EncryptText(awkward, kKey);
    const char16_t awkwardUnits[] = {0x0000, u'\r', u'\n', 0xFFFF, 0xD800};
    ASSERT_EQ(enciphered.left(5), QString::fromUtf16(awkwardUnits, 5));
    ASSERT_TRUE(HoldsLoneSurrogate(enciphered));
    ASSERT_TRUE(WriteCachedReply(cache_, Path(QStringLiteral("A")), awkward));
    EXPECT_EQ(ScratchFolder::Contents(Path(QStringLiteral("A"))), Stored(awkward, kKey));
    EXPECT_EQ(ReadCachedReply(cache_, Path(QStringLiteral("A"))), awkward);
}

TEST_F(ReplyCacheFiles, DamagedFilesCountAsAbsent)
{
    // A reply that reads back fine when intact, so only the one change in each row can make it
    // fail.
    const QString good = HistoryReply(10);
    // A folder at a file's path must read as nothing, not fail, which the last check uses.
    QDir().mkpath(scratch_.PathOf(QStringLiteral("SRV/folder")));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // A file reads as nothing if it is one byte longer or shorter, was written under another key,
    // or deciphers to a C0 control, DEL, a C1 control, a lone surrogate or U+0000. Each row
    // differs from a good file by one change only.
    const Case cases[] = {
        {"one byte too many", Stored(good, kKey) + 'x'},
        {"one byte cut off", Stored(good, kKey).chopped(1)},
        {"written under other key words", Stored(good, kOtherKey)},
        {"deciphers to a control character", Stored(good + QChar(u'\x01'), kKey)},
        {"deciphers to DEL", Stored(QChar(u'\x7F') + good, kKey)},
        {"deciphers to a C1 control", Stored(good + QChar(u'\x85') + good, kKey)},
        {"deciphers to a lone high surrogate", Stored(good + QChar(u'\xD800'), kKey)},
        {"deciphers to a lone low surrogate", Stored(good + QChar(u'\xDC00') + good, kKey)},
        {"deciphers to U+0000", Stored(good + QChar(u'\0'), kKey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put overwrites the same file F for every row and returns its path.
        EXPECT_EQ(ReadCachedReply(cache_, scratch_.Put(QStringLiteral("SRV/F"), c.bytes)),
                  QString());
    }
    // Surrogate pairs, TAB, CR and LF are text.
    const QString paired = good + QStringLiteral("\t\r\n") + QString::fromUcs4(U"\U0001F69A");
    EXPECT_EQ(ReadCachedReply(cache_, scratch_.Put(QStringLiteral("SRV/F"), Stored(paired, kKey))),
              paired);
    EXPECT_EQ(ReadCachedReply(cache_, Path(QStringLiteral("missing"))), QString());
    EXPECT_EQ(ReadCachedReply(cache_, Path(QStringLiteral("folder"))), QString());
}

TEST_F(ReplyCacheFiles, AFailedWriteNeverRemovesAFolder)
{
    const QString folder = Path(QStringLiteral("F"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Writing where a folder stands must fail, and the folder must remain a folder.
    EXPECT_FALSE(WriteCachedReply(cache_, folder, HistoryReply(10)));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ReplyCacheFiles, WorkingWithoutCacheReadsAndWritesNothing)
{
    const QString path = Path(QStringLiteral("R"));
    ASSERT_TRUE(WriteCachedReply(cache_, path, HistoryReply(10)));
    // The file written by cache_ still exists, so an empty read here shows the effect of the flag
    // and not a missing file.
    TReplyCache off = cache_;
    off.workWithoutCache = true;
    EXPECT_EQ(ReadCachedReply(off, path), QString());
    EXPECT_FALSE(WriteCachedReply(off, Path(QStringLiteral("S")), HistoryReply(10)));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("S"))));
}

// ---- the request with the cache ----

// A cache in a scratch folder and a server that takes queued replies in order
// ("-error-" when none is left) and counts the requests.
class CachedRequest : public testing::Test {
protected:
    // The fake server records each URL and serves queued replies front first. Once the queue is
    // empty it answers kErrorReply, so an unplanned extra request shows as an error reply.
    void SetUp() override
    {
        server_.cache = TReplyCache{scratch_.PathOf(QStringLiteral("dbcache/SRV/")), kKey, false};
        server_.request = [this](const QString& url) {
            requests_ << url;
            return replies_.isEmpty() ? QString(kErrorReply) : replies_.takeFirst();
        };
        server_.progress = &progress_;
    }
    // Runs action ab_get_pb_sources with the given parameters. readCache decides whether a cached
    // reply may answer. file_ receives the cache file's path, and the reply is returned.
    QString Request(bool readCache, const QString& params = QStringLiteral("user_id=5&dt=a"))
    {
        QString reply;
        CachedServerRequest(server_, file_, params, QStringLiteral("ab_get_pb_sources"), readCache,
                            true, reply);
        return reply;
    }
    QStringList CacheFiles() const
    {
        // Hidden entries are included, so a dot-named cache file would still be counted.
        return QDir(server_.cache.folder).entryList(QDir::Files | QDir::Hidden);
    }

    ScratchFolder scratch_;
    TCachedServer server_;
    RecordingProgress progress_;
    QStringList requests_;
    QStringList replies_;
    QString file_;
};

TEST_F(CachedRequest, TheServerIsAskedAndItsReplyStoredUnderTheRequestsName)
{
    replies_ << HistoryReply(10);
    // The server sees text_only=yes and the action ahead of the parameters, while the cache key is
    // the action, &, and the parameters.
    EXPECT_EQ(Request(true), HistoryReply(10));
    EXPECT_EQ(
        requests_,
        QStringList{QStringLiteral("?text_only=yes&action=ab_get_pb_sources&user_id=5&dt=a")});
    EXPECT_EQ(file_,
              CacheFileNameFor(server_.cache, QStringLiteral("ab_get_pb_sources&user_id=5&dt=a")));
    EXPECT_EQ(ReadCachedReply(server_.cache, file_), HistoryReply(10));
    // The progress window shows the event-loading label with the range 0..0 and is then finished.
    const QString shown = QStringLiteral("show ") +
                          ApplicationTexts().label_netCommunications_LoadingInfoAboutTheEvent() +
                          QStringLiteral(" 0..0");
    EXPECT_EQ(progress_.calls, (QStringList{shown, QStringLiteral("finish")}));

    // Answered from the cache, the window still opens and closes.
    progress_.calls.clear();
    // Answered from the file: requests_ still holds only the first URL.
    EXPECT_EQ(Request(true), HistoryReply(10));
    EXPECT_EQ(requests_.size(), 1);
    EXPECT_EQ(progress_.calls, (QStringList{shown, QStringLiteral("finish")}));
}

TEST_F(CachedRequest, OnlyACachedReplyOfAtLeast200CharactersAnswers)
{
    const QString key = QStringLiteral("ab_get_pb_sources&user_id=5&dt=a");
    struct Case {
        const char* what;
        QString cached;
        int requests;
    };
    // Only length decides. 199 characters sends a request, 200 answers from the file. Content is
    // not checked, so a 200-character text that starts with the error reply is served as it is.
    const Case cases[] = {
        {"199 characters", QString(199, u'x'), 1},
        {"200 characters", QString(200, u'x'), 0},
        {"empty", QString(), 1},
        {"an error of 200 characters is no error", QString(kErrorReply) + QString(193, u'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        requests_.clear();
        // Each row rewrites the same cache file before asking.
        ASSERT_TRUE(
            WriteCachedReply(server_.cache, CacheFileNameFor(server_.cache, key), c.cached));
        replies_ = {QStringLiteral("fresh")};
        EXPECT_EQ(Request(true), c.requests == 0 ? c.cached : QStringLiteral("fresh"));
        EXPECT_EQ(requests_.size(), c.requests);
    }
}

TEST_F(CachedRequest, WithoutReadingTheCacheTheServerIsAlwaysAskedAndStillCached)
{
    replies_ << HistoryReply(10) << HistoryReply(11);
    // Without reading the cache the server is asked every time, and each new reply replaces the
    // file, which ends up holding the later one.
    EXPECT_EQ(Request(false), HistoryReply(10));
    EXPECT_EQ(Request(false), HistoryReply(11));
    EXPECT_EQ(requests_.size(), 2);
    EXPECT_EQ(ReadCachedReply(server_.cache, file_), HistoryReply(11));
}

TEST_F(CachedRequest, WorkingWithoutCacheAsksTheServerEveryTimeAndWritesNothing)
{
    server_.cache.workWithoutCache = true;
    replies_ << HistoryReply(10) << HistoryReply(10);
    EXPECT_EQ(Request(true), HistoryReply(10));
    EXPECT_EQ(Request(true), HistoryReply(10));
    EXPECT_EQ(requests_.size(), 2);
    // Not even the cache folder is created.
    EXPECT_FALSE(QFileInfo::exists(server_.cache.folder));
}

TEST_F(CachedRequest, AFailureIsReturnedAndNeverCached)
{
    // With the queue empty the fake server answers kErrorReply. It reaches the caller, no file is
    // written, and the progress window is still finished.
    EXPECT_EQ(Request(true), QString(kErrorReply));
    EXPECT_EQ(CacheFiles(), QStringList());
    EXPECT_EQ(progress_.calls.last(), QStringLiteral("finish"));
}

// For servers not marked makerServer, the reply is cut just before its first CR. A lone LF does
// not cut, and a leading CR leaves an empty reply, which is not stored.
TEST_F(CachedRequest, RepliesOfServersOutsideTheMakersDomainAreCutAtTheirFirstCr)
{
    struct Case {
        const char* what;
        bool maker;
        QString sent;
        QString kept;
    };
    const Case cases[] = {
        {"other server", false, QStringLiteral("a||b||c\r\ndef"), QStringLiteral("a||b||c")},
        {"other server, LF only", false, QStringLiteral("a||b||c\nd"), QStringLiteral("a||b||c\nd")},
        {"other server, CR first", false, QStringLiteral("\ra||b||c"), QString()},
        {"maker's server", true, QStringLiteral("a||b||c\r\ndef"), QStringLiteral("a||b||c\r\ndef")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts without a cache folder, so CacheFiles shows only this row's write.
        QDir(server_.cache.folder).removeRecursively();
        server_.makerServer = c.maker;
        replies_ = {c.sent};
        EXPECT_EQ(Request(false), c.kept);
        // What is left holds records, and is cached as it was kept.
        if (c.kept.isEmpty()) {
            EXPECT_EQ(CacheFiles(), QStringList());
            continue;
        }
        EXPECT_EQ(ReadCachedReply(server_.cache, file_), c.kept);
        EXPECT_EQ(ScratchFolder::Contents(file_), Stored(c.kept, kKey));
    }
}

TEST_F(CachedRequest, AReplyThatHoldsNoHistoryIsGivenButNotCached)
{
    // A history is shown when it holds more than two records: anything less
    // is no report, and keeping it would only fill the cache folder.
    const struct {
        const char* what;
        QString sent;
        bool cached;
    } cases[] = {
        {"empty", QString(), false},
        {"one long line", QString(100'000, u'x'), false},
        {"nothing but separators", QString(50'000, u'|'), false},
        {"two records and trailing separators", QStringLiteral("a||b||||"), false},
        {"three records", QStringLiteral("a||b||c"), true},
        {"two records and one trailing separator", QStringLiteral("a||b||"), false},
        {"a separator of three bars", QStringLiteral("a|||b||c"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(server_.cache.folder).removeRecursively();
        replies_ = {c.sent};
        // Every reply reaches the caller whether or not it is stored.
        EXPECT_EQ(Request(false), c.sent);
        EXPECT_EQ(CacheFiles().size(), c.cached ? 1 : 0);
    }
}

// Stored on the cache's helper thread, a reply makes the same file as
// stored at once, and every later use of the cache finds it there.
TEST_F(CachedRequest, AReplyStoredOnTheHelperIsTheSameFileAndIsThereForEveryLaterUse)
{
    // Writes go to the helper thread, yet the read straight after the request already finds the
    // reply there.
    server_.storeOnHelper = true;
    const QString awkward = kAwkwardWhenEnciphered + HistoryReply(10);
    replies_ << awkward;
    EXPECT_EQ(Request(false), awkward);
    EXPECT_EQ(ReadCachedReply(server_.cache, file_), awkward);
    EXPECT_EQ(ScratchFolder::Contents(file_), Stored(awkward, kKey));

    // A later reply replaces it; one stored at once after it is not replaced
    // by it.
    replies_ << HistoryReply(11);
    EXPECT_EQ(Request(false), HistoryReply(11));
    ASSERT_TRUE(WriteCachedReply(server_.cache, file_, HistoryReply(12)));
    EXPECT_EQ(ReadCachedReply(server_.cache, file_), HistoryReply(12));

    // A request that reads the cache finds the reply handed over before it.
    replies_ << HistoryReply(13);
    EXPECT_EQ(Request(false), HistoryReply(13));
    // readCache finds HistoryReply(13), which was handed to the helper one call earlier, so the
    // server sees no fourth request.
    EXPECT_EQ(Request(true), HistoryReply(13));
    EXPECT_EQ(requests_.size(), 3);

    // A reply that gives no report is still not stored.
    QDir(server_.cache.folder).removeRecursively();
    replies_ << QStringLiteral("a||b");
    EXPECT_EQ(Request(false), QStringLiteral("a||b"));
    // Waits for the helper so that an unwanted write would be on disk before the folder is
    // checked.
    WaitForCachedReplyWrites();
    EXPECT_EQ(CacheFiles(), QStringList());
}

// The process may end right after the download: the reply is still stored.
TEST_F(CachedRequest, AReplyHandedToTheHelperIsStoredWhenTheProcessEndsAtOnce)
{
    // The child runs this test anew in a process of its own (the helper
    // thread of this one is not in a fork) and stores into this test's folder,
    // which it is told through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sets the variable to its own folder. The child, running the test anew, finds it
    // already set and stores into that folder instead of a scratch folder of its own.
    const char* const kFolderVariable = "CACHED_REQUEST_EXIT_FOLDER";
    if (qEnvironmentVariableIsEmpty(kFolderVariable))
        qputenv(kFolderVariable, QFile::encodeName(server_.cache.folder));
    server_.cache.folder = QFile::decodeName(qgetenv(kFolderVariable));
    server_.storeOnHelper = true;
    // Two hundred records make a longer write than the other tests, giving the write more to
    // finish before exit.
    replies_ << HistoryReply(200);
    // The child exits with code 0 straight after the request. Afterwards the parent expects the
    // file to hold the whole reply.
    EXPECT_EXIT(
        {
            Request(false);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Cleared so that later tests do not inherit the parent's folder.
    qunsetenv(kFolderVariable);
    const QString path = CacheFileNameFor(server_.cache, QStringLiteral("ab_get_pb_sources&user_id=5&dt=a"));
    EXPECT_EQ(ScratchFolder::Contents(path), Stored(HistoryReply(200), kKey));
}

TEST_F(CachedRequest, AFolderInTheWayOfTheCacheFileStaysAndTheReplyIsStillGiven)
{
    const QString path =
        CacheFileNameFor(server_.cache, QStringLiteral("ab_get_pb_sources&user_id=5&dt=a"));
    // A folder with contents stands at the cache file's path. The request still returns the
    // server's reply, and the folder and its contents stay.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    replies_ << HistoryReply(10);
    EXPECT_EQ(Request(true), HistoryReply(10));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

// ---- route list ----

TEST(UserTracks, TheRequestCarriesTheObjectAndTheEncodedPeriod)
{
    const TDateTime start = EncodeDateTime(2025, 5, 7, 18, 0, 0, 0);
    const TDateTime end = EncodeDateTime(2025, 5, 10, 10, 20, 0, 0);
    struct Case {
        const char* what;
        TDateTime start;
        TDateTime end;
        QString url;
    };
    // A start or end of 0 leaves its parameter empty. A time is written as year-month-day
    // hour:minute:second, with the space and colons percent-encoded.
    const Case cases[] = {
        {"no period", 0, 0,
         QStringLiteral("?action=ab_get_user_tracks&speed=yes&user=7&start=&end=")},
        {"a period", start, end,
         QStringLiteral(
             "?action=ab_get_user_tracks&speed=yes&user=7&start=2025-05-07%2018%3A00%3A00"
             "&end=2025-05-10%2010%3A20%3A00")},
        {"an end only", 0, end,
         QStringLiteral(
             "?action=ab_get_user_tracks&speed=yes&user=7&start=&end=2025-05-10%2010%3A20%3A00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UserTracksRequest(QStringLiteral("7"), c.start, c.end), c.url);
    }
}

TEST(UserTracks, TheReplyBecomesTheCheckerAndTheProgressWindowShowsOnlyWhenNotSilent)
{
    // Silent and visible loading are each checked with a route reply and with the error reply.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        // One tab-separated line holding a point object and a rectangle object. The first object's
        // title joins the line's name with the point's name.
        const QString route = QStringLiteral(
            "7\t1\tBase\t0\t90\t1::1|PNT|42.5|23.25|0.01|0.01|Depot|0|0|0\t"
            "2|TUserRectObject|42|23|43|24|Yard");
        for (const QString& answer : {route, QString(kErrorReply)}) {
            QStringList urls;
            RecordingProgress progress;
            const std::unique_ptr<TMyTrackChecker> checker = LoadUserTracks(
                QStringLiteral("7"), silent, 0, 0,
                [&](const QString& url) {
                    urls << url;
                    return answer;
                },
                &progress);
            // A checker comes back even for the error reply, and then it holds no objects.
            ASSERT_TRUE(checker);
            if (answer == kErrorReply) {
                EXPECT_TRUE(checker->objects.empty());
            } else {
                ASSERT_EQ(checker->objects.size(), 2u);
                for (const auto& object : checker->objects)
                    EXPECT_EQ(object->reports, kReportBoth);  // the line's mode 1 is overridden
                EXPECT_EQ(checker->objects[0]->title, QStringLiteral("Base|Depot"));
            }
            EXPECT_EQ(urls, QStringList{UserTracksRequest(QStringLiteral("7"), 0, 0)});
            const QStringList shown = {
                QStringLiteral("show ") +
                    ApplicationTexts().label_uSchedule_PleaseWaitLoadingSchedules() +
                    QStringLiteral(" 0..0"),
                QStringLiteral("finish")};
            // Silent loading opens no progress window at all.
            EXPECT_EQ(progress.calls, silent ? QStringList() : shown);
        }
    }
}

// ---- clean-up ----

TEST(ReplyCacheCleanUp, OnlyOldRegularFilesInTheCacheAndItsServerFoldersGo)
{
    const TDateTime now = EncodeDateTime(2025, 5, 10, 12, 0, 0, 0);
    ScratchFolder scratch;
    const QString root = scratch.PathOf(QStringLiteral("dbcache"));
    QDir(scratch.Path()).mkpath(QStringLiteral("dbcache/SRV/deeper"));
    QDir(scratch.Path()).mkpath(QStringLiteral("dbcache/OLDFOLDER"));
    QDir(scratch.Path()).mkpath(QStringLiteral("outside"));
    struct Entry {
        const char* name;
        double hoursOld;
        bool kept;
    };
    // Against a limit of 3 days, or 72 hours: 73 hours goes and 71.5 stays. Only the root and its
    // direct subfolders are cleaned, so deeper/OLD stays however old it is. Hidden files are
    // included, and a file dated 80 hours ahead of now goes as well.
    const Entry files[] = {
        {"dbcache/FLAT_OLD", 73, false},        {"dbcache/FLAT_FRESH", 71.5, true},
        {"dbcache/SRV/OLD", 73, false},         {"dbcache/SRV/.HIDDEN_OLD", 100, false},
        {"dbcache/SRV/FRESH", 71.5, true},      {"dbcache/SRV/NEW", 0, true},
        {"dbcache/SRV/FUTURE", -80, false},  // the clock was set back
        {"dbcache/SRV/deeper/OLD", 1000, true}, {"outside/OLD", 1000, true},
    };
    for (const Entry& f : files) {
        scratch.Put(QString::fromLatin1(f.name), "x");
        Age(scratch.PathOf(QString::fromLatin1(f.name)), now, f.hoursOld);
    }
    // Links are never followed nor removed, however old what they name.
    ASSERT_TRUE(QFile::link(scratch.PathOf(QStringLiteral("outside/OLD")),
                            scratch.PathOf(QStringLiteral("dbcache/SRV/LINK"))));
    ASSERT_TRUE(QFile::link(scratch.PathOf(QStringLiteral("outside")),
                            scratch.PathOf(QStringLiteral("dbcache/LINKED_FOLDER"))));
    ASSERT_TRUE(QFile::link(scratch.PathOf(QStringLiteral("gone")),
                            scratch.PathOf(QStringLiteral("dbcache/SRV/DANGLING"))));

    // 3 is the age limit in days, measured back from now.
    ClearReplyCache(root, 3, now);

    for (const Entry& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(QFileInfo::exists(scratch.PathOf(QString::fromLatin1(f.name))), f.kept);
    }
    EXPECT_TRUE(QFileInfo(scratch.PathOf(QStringLiteral("dbcache/SRV/LINK"))).isSymLink());
    EXPECT_TRUE(QFileInfo(scratch.PathOf(QStringLiteral("dbcache/LINKED_FOLDER"))).isSymLink());
    EXPECT_TRUE(QFileInfo(scratch.PathOf(QStringLiteral("dbcache/SRV/DANGLING"))).isSymLink());
    // Folders stay, whether or not they hold anything.
    EXPECT_TRUE(QFileInfo(scratch.PathOf(QStringLiteral("dbcache/OLDFOLDER"))).isDir());
    EXPECT_TRUE(QFileInfo(scratch.PathOf(QStringLiteral("dbcache/SRV/deeper"))).isDir());

    // A cache folder that is a link is not cleaned either; no folder is no work.
    const QString linkedRoot = scratch.PathOf(QStringLiteral("linked_dbcache"));
    ASSERT_TRUE(QFile::link(scratch.PathOf(QStringLiteral("outside")), linkedRoot));
    ClearReplyCache(linkedRoot, 3, now);
    EXPECT_TRUE(QFileInfo::exists(scratch.PathOf(QStringLiteral("outside/OLD"))));
    // An empty or a missing root must return without error and without creating anything.
    ClearReplyCache(QString(), 0, now);
    ClearReplyCache(scratch.PathOf(QStringLiteral("missing")), 0, now);
}

// ---- alarms file ----

TEST(AlarmsFile, KeepsItsLast500LinesByteForByte)
{
    // Builds lines "alarm i" for i from from to to inclusive, each ended by end.
    const auto lines = [](int from, int to, const char* end) {
        QByteArray text;
        for (int i = from; i <= to; ++i)
            text += "alarm " + QByteArray::number(i) + end;
        return text;
    };
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    // 520 lines keep their last 500, whatever the line end. A last line without an end still
    // counts, and empty lines count too. At 500 lines or fewer the file is left alone. 20 blank
    // lines plus 499 alarms make 519 lines, so 19 blanks go and one stays. Bytes of any encoding
    // are copied unchanged.
    const Case cases[] = {
        {"520 lines", lines(1, 520, "\n"), lines(21, 520, "\n")},
        {"520 CR LF lines", lines(1, 520, "\r\n"), lines(21, 520, "\r\n")},
        {"520 CR lines", lines(1, 520, "\r"), lines(21, 520, "\r")},
        {"last line without its end", lines(1, 519, "\n") + "alarm 520",
         lines(21, 519, "\n") + "alarm 520"},
        {"empty lines count", lines(1, 10, "\n") + QByteArray(490, '\n') + lines(1, 1, "\n"),
         lines(2, 10, "\n") + QByteArray(490, '\n') + lines(1, 1, "\n")},
        {"500 lines stay", lines(1, 500, "\n"), lines(1, 500, "\n")},
        {"UTF-8 and Windows-1251 bytes pass through",
         QByteArray(20, '\n') + lines(1, 499, "\xD0\xB6\xE6\n"),
         QByteArray(1, '\n') + lines(1, 499, "\xD0\xB6\xE6\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const QString path = scratch.Put(QStringLiteral("alarms.txt"), c.before);
        EXPECT_TRUE(TrimAlarmsFile(path));
        EXPECT_EQ(ScratchFolder::Contents(path), c.after);
    }
}

TEST(AlarmsFile, AMissingOrUnnamedFileIsNotCreated)
{
    ScratchFolder scratch;
    const QString path = scratch.PathOf(QStringLiteral("alarms.txt"));
    // A missing file counts as success and is not created.
    EXPECT_TRUE(TrimAlarmsFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString here = QDir::currentPath();
    // An empty name must also succeed and create nothing. Working inside the scratch folder makes
    // any file made in the current folder show up in Entries.
    QDir::setCurrent(scratch.Path());
    EXPECT_TRUE(TrimAlarmsFile(QString()));
    // Restored so later tests run in the folder they started in.
    QDir::setCurrent(here);
    EXPECT_EQ(scratch.Entries(), QStringList());
}
