/*
 * Checks the language-file helpers. LangDecodeText and LangEncodeText turn stored ini values into
 * text and back. LangTransferTexts moves a whole TApplicationTexts between an IniFile section and
 * memory in either direction. LangWriteKey writes one key and records its change in a day's log
 * file beside the language file. Each test builds its files in a ScratchFolder, and tests that
 * write pin the clock with ScopedTestClock so the log's file name is known. The later tests check
 * that each write path returns false and leaves existing bytes alone when the file, its folder or
 * the log cannot be written or read.
 */
#include "core/texts/LangFiles.h"

#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

TEST(LangFiles, DecodingAndEncodingOfValues)
{
    // stored is the value as it sits in the ini file and text is the string the program works
    // with; each table below checks one direction.
    struct Case {
        QString stored;
        QString text;
    };
    // A leading '/' is dropped once, so '/' alone decodes to empty and '//x' to '/x'. {#13} and
    // {#10} become CR and LF anywhere in the value, even with no slash, and a plain value passes
    // through unchanged.
    const Case decoded[] = {
        {QStringLiteral("/  word{#13}{#10}second"), QStringLiteral("  word\r\nsecond")},
        {QStringLiteral("a{#13}b{#10}c"), QStringLiteral("a\rb\nc")},
        {QStringLiteral("x{#13}{#10}y"), QStringLiteral("x\r\ny")},
        {QStringLiteral("//x"), QStringLiteral("/x")},
        {QStringLiteral("/"), QString()},
        {QString(), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : decoded) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(LangDecodeText(c.stored), c.text);
    }

    // Each non-empty text here gains a leading '/' and has CR and LF written as {#13} and {#10}.
    // Decoding drops exactly that one '/', so leading spaces and a leading '/' of the text survive
    // the round trip.
    const Case encoded[] = {
        {QString(), QString()},
        {QStringLiteral("/line1{#13}{#10}line2"), QStringLiteral("line1\r\nline2")},
        {QStringLiteral("/  лява"), QStringLiteral("  лява")},
        {QStringLiteral("//x"), QStringLiteral("/x")},
    };
    for (const Case& c : encoded) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(LangEncodeText(c.text), c.stored);
        EXPECT_EQ(LangDecodeText(LangEncodeText(c.text)), c.text);
    }
}

TEST(LangFiles, ReadingTextsKeepsDefaultsForAbsentAndEmptyValues)
{
    ScratchFolder dir;
    // label_TheLogIsEmpty holds only '/', which decodes to empty. mymonths is a list stored as one
    // value, with {#13}{#10} between its items.
    const QString path = dir.Put(QStringLiteral("en.ini"),
                                 "[Messages]\n"
                                 "label_TheLogIsEmpty=/\n"
                                 "label_NoConnectionToTheServer=/  No connection{#13}{#10}to the server\n"
                                 "mymonths=/January{#13}{#10}February\n");
    // texts starts from its defaults; comparing it with a separate default-built instance shows
    // which members the read changed.
    TApplicationTexts texts;
    const TApplicationTexts defaults;
    IniFile ini(path);
    // false reads from the ini file into texts; the same call with true writes texts into the
    // file.
    EXPECT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, false));

    // A value that decodes to empty keeps the default instead of blanking it.
    EXPECT_EQ(texts.label_TheLogIsEmpty(), defaults.label_TheLogIsEmpty());
    EXPECT_EQ(texts.label_NoConnectionToTheServer(), QStringLiteral("  No connection\r\nto the server"));
    EXPECT_EQ(texts.mymonths(), (QStringList{QStringLiteral("January"), QStringLiteral("February")}));
    // A key that is absent from the section also keeps its default.
    EXPECT_EQ(texts.label_track_Speed(), defaults.label_track_Speed());
}

TEST(LangFiles, WrittenTextsReadBackTheSame)
{
    ScratchFolder dir;
    const QString path = dir.PathOf(QStringLiteral("bg.ini"));
    TApplicationTexts texts;
    texts.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("  два\r\nреда"));
    // The middle item is empty, so the round trip must keep an empty list item in its place.
    texts.SetList(QStringLiteral("mymonths"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
    IniFile ini(path);
    // The file does not exist yet, so this write has to create it.
    ASSERT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));

    TApplicationTexts read;
    // Seeding a different value shows that the read overwrites it rather than leaving it alone.
    read.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("x"));
    ASSERT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), read, false));
    EXPECT_EQ(read.label_TheLogIsEmpty(), QStringLiteral("  два\r\nреда"));
    EXPECT_EQ(read.mymonths(), texts.mymonths());
}

TEST(LangFiles, WriteKeyTrimsAndLogsTheChangeAgainstThePreviousVersion)
{
    ScratchFolder dir;
    const QString path = dir.PathOf(QStringLiteral("en.ini"));
    // The log is named after the pinned clock's date and lies in the language file's folder.
    const QString log = dir.PathOf(QStringLiteral("2015_07_02.ini"));
    // en.ini.old is the previous version that the log compares against; en.ini itself is not there
    // yet.
    dir.Put(QStringLiteral("en.ini.old"), "[TLoginForm]\nLogBtn.Caption=Enter\n");
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));
    IniFile ini(path);

    // An empty value writes nothing, not even the log.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"), QString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(log));

    // Trailing spaces are trimmed, so 'Log in' is stored and logged as modif with the old value
    // Enter taken from en.ini.old.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"),
                             QStringLiteral("Log in   ")));
    // The leading space is trimmed; the old file has no such key, so the log calls it added.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("Caption"),
                             QStringLiteral(" Login")));
    // The same value as before is not a change.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("logbtn.caption"),
                             QStringLiteral("Enter")));

    // A fresh IniFile shows what reached disk. The lower-case key matched LogBtn.Caption and set
    // it back to Enter, yet the log keeps its earlier modif entry for that key and gains no third
    // line.
    IniFile written(path);
    EXPECT_EQ(written.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Login"));
    EXPECT_EQ(written.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"), QString()),
              QStringLiteral("Enter"));
    // Log entries sit under their section header, with modif- or added- in front of the key.
    EXPECT_EQ(QString::fromUtf8(ScratchFolder::Contents(log).value_or(QByteArray())),
              QStringLiteral("[TLoginForm]\n"
                             "modif-LogBtn.Caption=o:Enter n:Log in\n"
                             "added-Caption=Login\n"));
}

TEST(LangFiles, LanguageFilesAreReadInUtf8Utf16AndWindows1251)
{
    ScratchFolder dir;
    // CRLF line ends and non-Latin text, so each encoding below gives different bytes.
    const QString text = QStringLiteral("[TLoginForm]\r\nCaption=Вход\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Both encoders write a byte-order mark ahead of the text.
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    // The last case is the same file as single-byte Windows-1251 text with no marker; each case
    // must read back the same caption.
    const Case cases[] = {
        {"utf8", text.toUtf8()},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16le", le.encode(text)},
        {"utf16be", be.encode(text)},
        {"cp1251", QByteArray("[TLoginForm]\r\nCaption=\xC2\xF5\xEE\xE4\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.Put(QString::fromLatin1(c.name) + QStringLiteral(".ini"), c.bytes);
        TLanguageFile file(path);
        // Section and key are asked for in lower case while the file holds TLoginForm and Caption,
        // so the lookup ignores case.
        EXPECT_EQ(file.Ini().ReadString(QStringLiteral("tloginform"), QStringLiteral("caption"), QString()),
                  QStringLiteral("Вход"));
    }

    // A key written into a UTF-16 file leaves it in UTF-8 with every old key.
    const QString utf16 = dir.PathOf(QStringLiteral("utf16le.ini"));
    IniFile ini(utf16);
    // This file was written by the utf16le case of the loop; writing a key into it converts it
    // first.
    ASSERT_TRUE(
        LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("Hint"), QStringLiteral("Подсказка")));
    const QByteArray bytes = ScratchFolder::Contents(utf16).value_or(QByteArray());
    // The missing UTF-16LE mark at the start shows that the conversion took place.
    EXPECT_FALSE(bytes.startsWith("\xFF\xFE"));
    IniFile reread(utf16);
    // The old Caption being still there shows the file was converted, not replaced by one holding
    // only the new key.
    EXPECT_EQ(reread.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Вход"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Hint"), QString()),
              QStringLiteral("Подсказка"));
}

namespace {

// Section and key shared by the failure tests below.
const QString kSection = QStringLiteral("TLoginForm");
const QString kKey = QStringLiteral("Caption");

// A language file as the program stores it, to see that a failed write left
// it whole.
const QByteArray kStoredLanguageFile = QStringLiteral("[TLoginForm]\nCaption=Вход\n").toUtf8();

// The same file in UTF-16 with a byte-order mark, which a write first turns
// into UTF-8.
QByteArray StoredUtf16LanguageFile()
{
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // Decoding the UTF-8 bytes and encoding them again gives the same content with a byte-order
    // mark.
    return le.encode(QString::fromUtf8(kStoredLanguageFile));
}

// Texts with one value changed, so a transfer has something to write.
TApplicationTexts ChangedTexts()
{
    TApplicationTexts texts;
    texts.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("Дневникът е празен"));
    return texts;
}

}  // namespace

// Failures that bind every user, root too: the language file's path is a
// folder, or its folder is a file. Every writer says so and what lies at the
// path stays as it was.
TEST(LangFiles, WritesToAPathThatCannotHoldTheFileFail)
{
    ScratchFolder dir;
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));

    {
        SCOPED_TRACE("the language file is a folder");
        const QString path = dir.PathOf(QStringLiteral("en.ini"));
        // Creating a folder named en.ini puts a folder at the language file's path.
        ASSERT_TRUE(QDir().mkdir(path));
        IniFile ini(path);
        EXPECT_FALSE(LangWriteKey(ini, kSection, kKey, QStringLiteral("Login")));
        TApplicationTexts texts = ChangedTexts();
        EXPECT_FALSE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));
        EXPECT_TRUE(QFileInfo(path).isDir());
        // The folder stays empty: neither a language file nor a log was created inside it.
        EXPECT_TRUE(QDir(path).isEmpty());
    }
    {
        SCOPED_TRACE("the language file's folder is a file");
        // 'lang' is an ordinary file, so parent + '/en.ini' cannot be created.
        const QString parent = dir.Put(QStringLiteral("lang"), kStoredLanguageFile);
        IniFile ini(parent + QStringLiteral("/en.ini"));
        EXPECT_FALSE(LangWriteKey(ini, kSection, kKey, QStringLiteral("Login")));
        TApplicationTexts texts = ChangedTexts();
        EXPECT_FALSE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));
        // The file that stands where the folder would be keeps every byte.
        EXPECT_EQ(ScratchFolder::Contents(parent), kStoredLanguageFile);
    }
}

// The day's change log is part of the write: when it cannot be written the
// write reports failure, though the language file itself takes the value.
TEST(LangFiles, AChangeLogThatCannotBeWrittenFailsTheWrite)
{
    ScratchFolder dir;
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));
    const QString path = dir.Put(QStringLiteral("en.ini"), kStoredLanguageFile);
    // A folder at the log's path makes the log impossible to write, while en.ini itself stays
    // writable.
    ASSERT_TRUE(QDir().mkdir(dir.PathOf(QStringLiteral("2015_07_02.ini"))));
    IniFile ini(path);
    EXPECT_FALSE(LangWriteKey(ini, kSection, QStringLiteral("Hint"), QStringLiteral("Вход")));
    // Hint reached the language file even though the call returned false.
    EXPECT_EQ(IniFile(path).ReadString(kSection, QStringLiteral("Hint"), QString()),
              QStringLiteral("Вход"));
}

// A folder the program may not write in: the language file, UTF-8 or UTF-16,
// keeps every byte. Skipped only where the process can write there anyway
// (root with its override of permissions).
TEST(LangFiles, WritesInAFolderThatCannotBeWrittenFailAndKeepTheFile)
{
    ScratchFolder dir;
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));
    const QString utf8 = dir.Put(QStringLiteral("en.ini"), kStoredLanguageFile);
    const QString utf16 = dir.Put(QStringLiteral("ru.ini"), StoredUtf16LanguageFile());
    // When the folder cannot be made read-only for this process, as for root, the test has nothing
    // to show and skips.
    if (!dir.SetFolderWritable(false))
        GTEST_SKIP() << "folder permissions do not bind this user";

    // Both the UTF-8 file and the UTF-16 one, which a write would first convert, are tried.
    for (const QString& path : {utf8, utf16}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = ScratchFolder::Contents(path).value_or(QByteArray());
        IniFile ini(path);
        EXPECT_FALSE(LangWriteKey(ini, kSection, kKey, QStringLiteral("Login")));
        TApplicationTexts texts = ChangedTexts();
        EXPECT_FALSE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));
        EXPECT_EQ(ScratchFolder::Contents(path), before);
    }
    // Converting on its own also fails in the read-only folder and leaves the UTF-16 bytes as they
    // were.
    EXPECT_FALSE(ConvertUtf16FileToUtf8(utf16));
    EXPECT_EQ(ScratchFolder::Contents(utf16), StoredUtf16LanguageFile());
    // No temporary file or log was left behind in the folder.
    EXPECT_EQ(dir.Entries(), (QStringList{QStringLiteral("en.ini"), QStringLiteral("ru.ini")}));
}

// A language file the program may not read is never replaced by one holding
// only the new key. Skipped only where the process can read it anyway.
TEST(LangFiles, WritesIntoAFileThatCannotBeReadFailAndKeepIt)
{
    ScratchFolder dir;
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));
    const QString path = dir.Put(QStringLiteral("en.ini"), kStoredLanguageFile);
    if (!ScratchFolder::MakeUnreadable(path))
        GTEST_SKIP() << "file permissions do not bind this user";
    IniFile ini(path);
    EXPECT_FALSE(LangWriteKey(ini, kSection, QStringLiteral("Hint"), QStringLiteral("Вход")));
    TApplicationTexts texts = ChangedTexts();
    EXPECT_FALSE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));
    // Read permission is given back first so that Contents can read the file for the comparison.
    QFile::setPermissions(path, kPrivateFilePermissions);
    EXPECT_EQ(ScratchFolder::Contents(path), kStoredLanguageFile);
}
