#include "server/actions/RequestLog.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr qsizetype kLogMiB = 1024 * 1024;

QList<QByteArray> LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

THttpRequest Request(const QString& target)
{
    THttpRequest r;
    r.method = QStringLiteral("GET");
    r.target = target;
    return r;
}

TRequestQuery QueryOf(const QString& text)
{
    TRequestQuery q;
    EXPECT_TRUE(ReadRequestQuery(text, q));
    return q;
}

TEST(RequestLog, EveryValueIsCutAndALineStaysSmallWhateverTheRequest)
{
    const QString big(kLogMiB, u'x');
    const QString controls(kLogMiB, QChar(1));  // six bytes each once escaped
    QString manyParams = QStringLiteral("action=login");
    for (int i = 0; i < 2000; ++i)
        manyParams += QStringLiteral("&p%1=%2").arg(i).arg(QString(100, u'v'));

    struct Case {
        const char* what;
        THttpRequest request;
        QString query;
    };
    THttpRequest manyHeaders = Request(QStringLiteral("/script.php"));
    for (int i = 0; i < 500; ++i)
        manyHeaders.headers.append({QStringLiteral("X-H%1").arg(i), QString(200, u'h')});
    THttpRequest repeatedHeader = Request(QStringLiteral("/script.php"));
    for (int i = 0; i < 5000; ++i)
        repeatedHeader.headers.append({QStringLiteral("Accept"), QStringLiteral("text/plain")});
    THttpRequest bigHeader = Request(QStringLiteral("/script.php"));
    bigHeader.headers.append({big, big});
    const Case cases[] = {
        {"a 1 MiB parameter", Request(QStringLiteral("/script.php")), QStringLiteral("action=login&note=") + big},
        {"a 1 MiB parameter of control characters", Request(QStringLiteral("/script.php")),
         QStringLiteral("action=login&note=") + controls},
        {"a 1 MiB user name", Request(QStringLiteral("/script.php")),
         QStringLiteral("action=login&username=") + big + QStringLiteral("&password=x")},
        {"many parameters", Request(QStringLiteral("/script.php")), manyParams},
        {"many headers", manyHeaders, QStringLiteral("action=login")},
        {"one header repeated", repeatedHeader, QStringLiteral("action=login")},
        {"a 1 MiB header", bigHeader, QStringLiteral("action=login")},
        {"a 1 MiB path", Request(QStringLiteral("/") + controls), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const QString path = scratch.PathOf(QStringLiteral("requests.log"));
        {
            TRequestLog log(path);
            ASSERT_TRUE(log.IsOpen());
            const TRequestQuery query = QueryOf(c.query);
            log.Write(c.request, c.query.isNull() ? nullptr : &query, 200);
        }
        const QList<QByteArray> lines = LinesOf(path);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_LE(lines[0].size() + 1, kMaxLogLineBytes);
        QJsonParseError error;
        const QJsonObject line = QJsonDocument::fromJson(lines[0], &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(line.value(QStringLiteral("status")).toInt(), 200);
        EXPECT_EQ(line.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    }

    // A cut value keeps its start and says that it was cut.
    ScratchFolder scratch;
    const QString path = scratch.PathOf(QStringLiteral("requests.log"));
    {
        TRequestLog log(path);
        const TRequestQuery query = QueryOf(QStringLiteral("action=login&note=") + big);
        log.Write(Request(QStringLiteral("/script.php")), &query, 200);
    }
    const QString note = QJsonDocument::fromJson(LinesOf(path).value(0))
                             .object()
                             .value(QStringLiteral("params"))
                             .toObject()
                             .value(QStringLiteral("note"))
                             .toString();
    EXPECT_EQ(note, QString(kMaxLoggedValueLength, u'x') + QStringLiteral("[cut: 1048576 characters]"));
}

TEST(RequestLog, AFailedWriteIsReportedOnceAndTheDroppedLinesAreCountedWhenWritingWorksAgain)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ScratchFolder scratch;
    const QString path = scratch.PathOf(QStringLiteral("requests.log"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
    QStringList reports;
    TRequestLog log(path, kDefaultLogMaxBytes, [&](const QString& text) { reports.append(text); });
    ASSERT_TRUE(log.IsOpen());
    const TRequestQuery query = QueryOf(QStringLiteral("action=login"));
    for (int i = 0; i < 3; ++i)
        log.Write(Request(QStringLiteral("/script.php")), &query, 200);
    EXPECT_EQ(log.DroppedLines(), 3);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(path)) << reports[0].toStdString();

    // The disk has room again (here: the log is a file again).
    ASSERT_TRUE(QFile::remove(path));
    log.Write(Request(QStringLiteral("/script.php")), &query, 200);
    EXPECT_EQ(log.DroppedLines(), 0);
    EXPECT_EQ(reports.size(), 2);
    const QList<QByteArray> lines = LinesOf(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("dropped")).toInt(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("status")).toInt(), 200);
}

TEST(RequestLog, TheLogIsRotatedAtItsSizeKeepingOnePreviousFileBothPrivate)
{
    ScratchFolder scratch;
    const QString path = scratch.PathOf(QStringLiteral("requests.log"));
    const QString previous = path + QStringLiteral(".1");
    constexpr int kLines = 600;  // a little over 2.5 times the limit
    {
        TRequestLog log(path, kMinLogMaxBytes);
        for (int i = 0; i < kLines; ++i) {
            const TRequestQuery query =
                QueryOf(QStringLiteral("action=login&n=%1&pad=%2").arg(i).arg(QString(200, u'p')));
            log.Write(Request(QStringLiteral("/script.php")), &query, 200);
        }
    }
    // Whole lines in order across the two files, neither past the limit.
    QList<QByteArray> lines = LinesOf(previous) + LinesOf(path);
    EXPECT_LE(QFileInfo(path).size(), kMinLogMaxBytes);
    EXPECT_LE(QFileInfo(previous).size(), kMinLogMaxBytes);
    EXPECT_GT(QFileInfo(previous).size(), kMinLogMaxBytes / 2);
    ASSERT_FALSE(lines.isEmpty());
    const int first = kLines - static_cast<int>(lines.size());
    EXPECT_GT(first, 0);  // the oldest lines went with the second rotation
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(line.value(QStringLiteral("params")).toObject().value(QStringLiteral("n")).toString(),
                  QString::number(first + i));
    }
    for (const QString& file : {path, previous}) {
        SCOPED_TRACE(file.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

}  // namespace
