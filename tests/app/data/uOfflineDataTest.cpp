#include "app/data/uOfflineData.h"

#include "core/cipher/EZCrypt.h"
#include "platform/CodePage1251.h"
#include "tests/support/app/ScopedProcessState.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const TCipherKey kTestKey{0x1234, 0x5678, 0x9ABC};

// The file cipher written out once more, from its definition: each byte is
// XORed with the state's high byte, and the state moves on with the plain
// byte plus its own low byte, times the multiplier, plus the increment.
QByteArray ReferenceEncrypt(const QByteArray& plain, const TCipherKey& key)
{
    QByteArray out;
    unsigned state = key.initialState;
    for (const char c : plain) {
        const unsigned byte = static_cast<unsigned char>(c);
        out.append(static_cast<char>(byte ^ (state >> 8)));
        state = ((((byte + (state & 0xFF)) & 0xFF) * key.multiplier) + key.increment) & 0xFFFF;
    }
    return out;
}

// Every file under a folder, as paths relative to it.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class OfflineDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        RequestContext.MyProxy.remote_server = QStringLiteral("https://fleet.example:8443/");
        FileCipherKey = kTestKey;
    }
    QString ServerFolder() const
    {
        return Process.OfflineFolder + ScrambleToCode(RequestContext.MyProxy.remote_server) +
               QLatin1Char('/');
    }

    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
};

TEST_F(OfflineDataTest, CopyIsTheReplyInCp1251WithALineBreakEncipheredWhole)
{
    ASSERT_TRUE(SaveOfflineData(QStringLiteral("SEAOA7A9.usrs"), QStringLiteral("Ба\tz")));

    const QByteArray plain = QByteArray::fromHex("c1e0097a0d0a");
    const QByteArray expected = QByteArray::fromHex("5bd9bd96bca6");
    ASSERT_EQ(ReferenceEncrypt(plain, kTestKey), expected);
    const QString path = ServerFolder() + QStringLiteral("SEAOA7A9.usrs");
    EXPECT_EQ(ScratchFolder::Contents(path), expected);
    EXPECT_EQ(ScratchFolder::ModeOf(path), 0600u);
    // Nothing else was left behind: no plain copy, no temporary file.
    EXPECT_EQ(FilesUnder(Process.OfflineFolder),
              QStringList{ScrambleToCode(RequestContext.MyProxy.remote_server) +
                          QStringLiteral("/SEAOA7A9.usrs")});

    // A longer reply, against the reference.
    const QString reply = QStringLiteral("1\tАвтомобил 1\t42.6520\r\n2\tБус\t23.3260");
    ASSERT_TRUE(SaveOfflineData(QStringLiteral("SEAOA7A9.grps"), reply));
    EXPECT_EQ(ScratchFolder::Contents(ServerFolder() + QStringLiteral("SEAOA7A9.grps")),
              ReferenceEncrypt(EncodeCp1251(reply + QStringLiteral("\r\n")), kTestKey));
}

TEST_F(OfflineDataTest, LoadingGivesTheLinesEachEndedByCr)
{
    const struct {
        const char* name;
        QString saved;
        QString loaded;
    } cases[] = {
        {"CR LF between lines", QStringLiteral("a\tb\r\nc"), QStringLiteral("a\tb\rc\r")},
        {"LF and CR alone", QStringLiteral("a\nb\rc"), QStringLiteral("a\rb\rc\r")},
        {"empty lines kept", QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\r\rb\r")},
        {"empty reply", QString(), QStringLiteral("\r")},
        {"Cyrillic survives", QStringLiteral("Склад"), QStringLiteral("Склад\r")},
        {"outside the code page", QStringLiteral("中x"), QStringLiteral("?x\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SaveOfflineData(QStringLiteral("copy.usrs"), c.saved));
        QString data = QStringLiteral("stale");
        EXPECT_TRUE(LoadOfflineData(QStringLiteral("copy.usrs"), data));
        EXPECT_EQ(data, c.loaded);
        // Deciphered in memory: no "_decr" file, nothing but the copy.
        EXPECT_EQ(FilesUnder(ServerFolder()), QStringList{QStringLiteral("copy.usrs")});
    }
}

TEST_F(OfflineDataTest, CopiesAreKeptPerServerAndUnderTheirSubFolder)
{
    ASSERT_TRUE(SaveOfflineData(QStringLiteral("lists\\u.grps"), QStringLiteral("one")));
    QString data;
    EXPECT_TRUE(LoadOfflineData(QStringLiteral("lists/u.grps"), data));
    EXPECT_EQ(data, QStringLiteral("one\r"));
    EXPECT_TRUE(QFileInfo::exists(ServerFolder() + QStringLiteral("lists/u.grps")));

    // Another address, even the same host with another scheme, is another
    // server: it has no copy, but its folder is made.
    RequestContext.MyProxy.remote_server = QStringLiteral("http://fleet.example:8443/");
    data = QStringLiteral("stale");
    EXPECT_TRUE(LoadOfflineData(QStringLiteral("lists/u.grps"), data));
    EXPECT_EQ(data, QString());
    EXPECT_TRUE(QFileInfo(ServerFolder()).isDir());
    EXPECT_EQ(getOfflineFolder(QStringLiteral("more")), ServerFolder() + QStringLiteral("more/"));
    EXPECT_TRUE(QFileInfo(ServerFolder() + QStringLiteral("more")).isDir());
}

TEST_F(OfflineDataTest, AFailedSaveIsLoggedAndLeavesNoPlainText)
{
    // A folder where the copy should go: it cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(ServerFolder() + QStringLiteral("u.usrs")));

    EXPECT_FALSE(SaveOfflineData(QStringLiteral("u.usrs"), QStringLiteral("secret reply")));

    EXPECT_TRUE(QFileInfo(ServerFolder() + QStringLiteral("u.usrs")).isDir());
    EXPECT_EQ(FilesUnder(Process.OfflineFolder), QStringList());
    EXPECT_TRUE(ScopedProcessState::ExceptionLog().contains(QStringLiteral("u.usrs")));
}

}  // namespace
