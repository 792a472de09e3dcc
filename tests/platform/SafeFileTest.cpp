/*
 * Checks that whole-file writes replace a file's content in one step, either through
 * WriteFileAtomically or through a TAtomicFileWriter that is fed piece by piece and then
 * committed, and that ReadWholeFile reports failures. Each test works in the fixture's scratch
 * folder. After every write it checks both the content and that the folder lists nothing but the
 * target's name, so no temporary file stays behind. Failures come from a name too long for its
 * temporary, a folder without write permission and a missing folder. Mode tests pin the umask to
 * 0, and link tests check that a link at the name is replaced rather than followed.
 */
#include "platform/SafeFile.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class SafeFileTest : public testing::Test {
protected:
    QString PathOf(const QString& name) const { return scratch_.PathOf(name); }

    // Reads back through the code under test; a failed read is recorded as a non-fatal failure, so
    // the caller's comparison still runs and shows what came back.
    static QByteArray Contents(const QString& path)
    {
        QByteArray data;
        EXPECT_TRUE(ReadWholeFile(path, data));
        return data;
    }

    // The failed write left the old content and no temporary file behind.
    void ExpectUntouched(const QString& path, const QByteArray& before, const QString& error)
    {
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Contents(path), before);
        // Entries must hold only the target's own name: a leftover temporary would add a second
        // name.
        EXPECT_EQ(scratch_.Entries(), QStringList{QFileInfo(path).fileName()});
    }

    ScratchFolder scratch_;
};

// Restores the process umask when it goes out of scope.
class ScopedUmask {
public:
    // umask returns the mask it replaces, so keeping its result is what lets the destructor put
    // the earlier process-wide mask back.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST_F(SafeFileTest, WriteReplacesTheWholeContent)
{
    const QString path = PathOf(QStringLiteral("data.bin"));
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray("a much longer first content")));
    // The second content is shorter than the first, so a result of exactly "short" shows the old
    // tail was not kept.
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray("short")));
    EXPECT_EQ(Contents(path), QByteArray("short"));
    EXPECT_EQ(scratch_.Entries(), QStringList{QStringLiteral("data.bin")});

    // An empty array is a valid content and gives a zero-length file, not a failure.
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray()));
    EXPECT_EQ(Contents(path), QByteArray());
}

TEST_F(SafeFileTest, AWriterPutsItsPiecesInPlaceOnlyWhenCommitted)
{
    const QString path = PathOf(QStringLiteral("data.bin"));
    const QByteArray before = "old content";
    ASSERT_TRUE(WriteFileAtomically(path, before));
    {
        // This writer is destroyed at the closing brace without Commit, and both its written piece
        // and its temporary must disappear.
        TAtomicFileWriter dropped(path);
        ASSERT_TRUE(dropped.IsOpen());
        ASSERT_TRUE(dropped.Write("new ", 4));
        EXPECT_EQ(Contents(path), before);
    }
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(scratch_.Entries(), QStringList{QStringLiteral("data.bin")});

    TAtomicFileWriter writer(path);
    // 3 << 20 is 3,145,728 bytes of 'x', written between two short pieces, so the committed file
    // must keep the order of all three across a large middle piece.
    const QByteArray large(3 << 20, 'x');
    ASSERT_TRUE(writer.Write("new ", 4));
    ASSERT_TRUE(writer.Write(large.constData(), static_cast<std::size_t>(large.size())));
    ASSERT_TRUE(writer.Write("end", 3));
    // Until Commit the target still reads its old content, even after every piece was accepted.
    EXPECT_EQ(Contents(path), before);
    ASSERT_TRUE(writer.Commit()) << writer.Error().toStdString();
    EXPECT_EQ(Contents(path), "new " + large + "end");
    EXPECT_EQ(scratch_.Entries(), QStringList{QStringLiteral("data.bin")});
}

TEST_F(SafeFileTest, AWriterThatCannotStartRefusesEveryPieceAndSaysWhy)
{
    // The parent folder "missing" does not exist, so the writer cannot start; Write and Commit
    // then return false, and Error must name the target path.
    TAtomicFileWriter writer(PathOf(QStringLiteral("missing/data.bin")));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_FALSE(writer.Commit());
    EXPECT_TRUE(writer.Error().contains(PathOf(QStringLiteral("missing/data.bin")))) << writer.Error().toStdString();
    EXPECT_TRUE(scratch_.Entries().isEmpty());
}

TEST_F(SafeFileTest, FilesGetTheRequestedModeWhateverTheUmask)
{
    // With umask 0 no bit is masked off, so each mode read back is exactly the one requested; a
    // call without permissions gives 0600.
    const ScopedUmask openUmask(0);
    const QString fresh = PathOf(QStringLiteral("fresh"));
    ASSERT_TRUE(WriteFileAtomically(fresh, QByteArray("x")));
    EXPECT_EQ(ScratchFolder::ModeOf(fresh), 0600u);

    const QString shared = PathOf(QStringLiteral("shared"));
    ASSERT_TRUE(WriteFileAtomically(shared, QByteArray("x"),
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(ScratchFolder::ModeOf(shared), 0644u);

    // Replacing a file gives it the mode asked for, not the old one.
    ASSERT_TRUE(WriteFileAtomically(shared, QByteArray("y")));
    EXPECT_EQ(ScratchFolder::ModeOf(shared), 0600u);
}

TEST_F(SafeFileTest, FailureWhenTheNewContentCannotBePutInPlace)
{
    // The temporary name (the file's name plus a suffix) is longer than the
    // file system allows: this fails for every user, root included.
    const QString path = PathOf(QString(250, u'f'));
    const QByteArray before = "old content";
    ASSERT_TRUE(WriteFileAtomically(path, before));
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, QByteArray("new content"), kPrivateFilePermissions,
                                     &error));
    ExpectUntouched(path, before, error);
    // The error text must contain the full target path.
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

TEST_F(SafeFileTest, FailureInAFolderWithoutWritePermission)
{
    const QString path = PathOf(QStringLiteral("data.bin"));
    const QByteArray before = "old content";
    ASSERT_TRUE(WriteFileAtomically(path, before));
    // SetFolderWritable returns false when taking away write permission does not stop this user,
    // and the test is skipped rather than giving a result that proves nothing.
    if (!scratch_.SetFolderWritable(false))
        GTEST_SKIP() << "folder permissions do not bind this user";
    QString error;
    EXPECT_FALSE(WriteFileAtomically(path, QByteArray("new content"), kPrivateFilePermissions,
                                     &error));
    ExpectUntouched(path, before, error);
}

TEST_F(SafeFileTest, FailureInAMissingFolder)
{
    QString error;
    EXPECT_FALSE(WriteFileAtomically(PathOf(QStringLiteral("missing/data.bin")), QByteArray("x"),
                                     kPrivateFilePermissions, &error));
    EXPECT_FALSE(error.isEmpty());
    // The folder stays empty: no temporary is left, and the missing subfolder is not created.
    EXPECT_TRUE(scratch_.Entries().isEmpty());
}

TEST_F(SafeFileTest, ALinkAtTheNameIsReplacedAndItsTargetNeverWritten)
{
    // Someone who can write into the folder plants links where the program's
    // files go; the write must replace the link, never the file it points at.
    ScratchFolder elsewhere;
    const QByteArray victimContent = "not the program's file";
    const QString victim = elsewhere.Put(QStringLiteral("victim"), victimContent);
    // One case links to an existing file outside the scratch folder, and the other is a dangling
    // link whose target the write must not create.
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"a link to another file", victim},
        {"a link to nowhere", elsewhere.PathOf(QStringLiteral("absent"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QStringLiteral("settings.ini"));
        // Each case plants its own link at the same name, and QFile::link does not overwrite an
        // existing entry, so the earlier file is removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(c.target, path));
        ASSERT_TRUE(WriteFileAtomically(path, QByteArray("new content")));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(Contents(path), QByteArray("new content"));
        // The victim keeps its content and the absent target stays absent, so nothing was written
        // through the link.
        EXPECT_EQ(ScratchFolder::Contents(victim), victimContent);
        EXPECT_FALSE(QFileInfo::exists(elsewhere.PathOf(QStringLiteral("absent"))));
        EXPECT_EQ(scratch_.Entries(), QStringList{QStringLiteral("settings.ini")});
    }
}

TEST_F(SafeFileTest, ReadingAMissingFileFails)
{
    // data starts non-empty, but only the false return and the error text are checked, not what
    // becomes of data.
    QByteArray data = "stale";
    QString error;
    EXPECT_FALSE(ReadWholeFile(PathOf(QStringLiteral("absent")), data, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
