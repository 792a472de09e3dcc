#pragma once
// A temporary folder for tests that read and write files, removed with its
// content at the end of the test.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder() { SetFolderWritable(true); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    QString Path() const { return dir_.path(); }
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    // Writes the bytes as they are to the named file and gives its path.
    QString Put(const QString& name, const QByteArray& bytes) const
    {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The file's bytes, or nothing when it does not exist or cannot be read.
    static std::optional<QByteArray> Contents(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // Permission bits as in chmod (0600 ...).
    static unsigned ModeOf(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    }

    // Names of the files in the folder, hidden ones included, sorted.
    QStringList Entries() const
    {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    // Takes or gives back the write permission of the folder. Taking it
    // returns false when a write still succeeds, as for root with its
    // permission override (scripts/test.sh runs root's tests without it):
    // the caller then skips what it wanted to prove.
    bool SetFolderWritable(bool writable) const
    {
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(dir_.path(),
                              writable ? readable | QFileDevice::WriteOwner : readable);
        if (writable)
            return true;
        QFile probe(PathOf(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        SetFolderWritable(true);
        return false;
    }

    // Takes the read permission of a file; false when that does not bind
    // this user. The file is readable again when the folder goes.
    static bool MakeUnreadable(const QString& path)
    {
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return true;
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return false;
    }

private:
    QTemporaryDir dir_;
};
