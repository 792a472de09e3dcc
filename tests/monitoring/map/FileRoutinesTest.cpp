/*
 * Checks the map's text file helpers. ReadFromFile finds the encoding from a byte-order mark or
 * from the bytes themselves, turns CR LF and lone CR into LF, and ends the last line with LF.
 * SaveTextFile writes UTF-8 with a final line break and names the path when it fails.
 * ResolveIgnoringCase maps a relative path, written with either slash, onto the names that exist
 * whatever their letter case.
 */
#include "monitoring/map/uFileRoutines.h"

#include "tests/support/lib/ScratchFolder.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(FileRoutines, TextFilesReadInTheirEncodingWithLfLineEnds)
{
    ScratchFolder folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const QString bg = QStringLiteral("Карта");
    const Case cases[] = {
        {"CR LF without a final line end", "x\r\ny", QStringLiteral("x\ny\n")},
        {"LF lines", "x\ny\n", QStringLiteral("x\ny\n")},
        {"lone CR ends a line", "x\ry\r", QStringLiteral("x\ny\n")},
        {"empty lines kept", "x\r\n\r\ny", QStringLiteral("x\n\ny\n")},
        {"empty file", "", QString()},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFname=" + bg.toUtf8(), "name=" + bg + "\n"},
        {"UTF-8 without a byte-order mark", "name=" + bg.toUtf8(), "name=" + bg + "\n"},
        {"Windows-1251", QByteArray("name=\xCA\xE0\xF0\xF2\xE0\r\n"), "name=" + bg + "\n"},
        {"UTF-16LE with a byte-order mark",
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"a=\u041a\r\nb"), 12),
         QStringLiteral("a=К\nb\n")},
        {"UTF-16BE with a byte-order mark", QByteArray("\xFE\xFF\0x\0\n", 6), QStringLiteral("x\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFileRoutines::ReadFromFile(folder.Put(QStringLiteral("t.txt"), c.bytes)), c.text);
    }
    // A missing file and a folder both read as an empty string rather than as an error.
    EXPECT_EQ(TFileRoutines::ReadFromFile(folder.PathOf(QStringLiteral("missing.txt"))), QString());
    EXPECT_EQ(TFileRoutines::ReadFromFile(folder.Path()), QString());
}

TEST(FileRoutines, SavedTextEndsWithALineBreakAndFailuresNameTheFile)
{
    ScratchFolder folder;
    const QString path = folder.PathOf(QStringLiteral("saved.txt"));
    QString error;
    ASSERT_TRUE(TFileRoutines::SaveTextFile(path, QStringLiteral("a\nКарта"), &error)) << error.toStdString();
    // The file holds UTF-8 with no byte-order mark plus one added LF, and reading it back gives
    // the same text.
    EXPECT_EQ(ScratchFolder::Contents(path), QByteArray("a\n") + QStringLiteral("Карта\n").toUtf8());
    EXPECT_EQ(TFileRoutines::ReadFromFile(path), QStringLiteral("a\nКарта\n"));

    const QString blocked = folder.PathOf(QStringLiteral("no-such-folder/saved.txt"));
    // The parent folder does not exist, so the save fails and the message must include the path.
    EXPECT_FALSE(TFileRoutines::SaveTextFile(blocked, QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();
}

TEST(FileRoutines, NamedFilesAreFoundInAnyLetterCase)
{
    ScratchFolder folder;
    ASSERT_TRUE(QDir(folder.Path()).mkpath(QStringLiteral("Sub/Deep")));
    folder.Put(QStringLiteral("Sub/Deep/A.JPG.j"), "x");
    folder.Put(QStringLiteral("exact.j"), "x");
    // Both exact.j and EXACT.j exist, so a search that ignores case has two candidates.
    folder.Put(QStringLiteral("EXACT.j"), "x");
    const QString root = folder.Path();
    struct Case {
        const char* name;
        const char* relative;
        QString path;
    };
    // The rows show the rules: a name that exists exactly wins; otherwise each segment matches
    // ignoring case; back-slashes count as separators; once a segment has no match, it and the
    // rest stay as written after the resolved part; with two matches the first in name order wins,
    // so "Exact.J" gives "EXACT.j", as upper-case letters sort before lower-case.
    const Case cases[] = {
        {"exact name", "exact.j", root + "/exact.j"},
        {"other letter case exact too", "EXACT.j", root + "/EXACT.j"},
        {"back-slashes and another case", "sub\\deep\\a.jpg.j", root + "/Sub/Deep/A.JPG.j"},
        {"forward slashes", "SUB/deep/a.JPG.J", root + "/Sub/Deep/A.JPG.j"},
        {"missing stays as written", "sub\\none\\a.jpg", root + "/Sub/none/a.jpg"},
        {"first match in name order", "Exact.J", root + "/EXACT.j"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFileRoutines::ResolveIgnoringCase(root, QString::fromLatin1(c.relative)), c.path);
    }
}

}  // namespace
