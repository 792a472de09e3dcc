/*
 * Tests the language-file helpers: escaping of stored values, moving application texts to and from
 * an ini section, writing single keys with a change log, and reading files in several encodings.
 * Stored values use a leading "/" and the forms {#13} and {#10} for line breaks. Single-key writes
 * are logged against an ".old" copy of the file. The tests build their files in a ScratchFolder,
 * and the key-writing test fixes the clock because the log file is named after the day.
 */
#include "core/LangFiles.h"

#include "core/uLabels.h"
#include "platform/Clock.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

TEST(LangFiles, DecodingAndEncodingOfValues)
{
    struct Case {
        QString stored;
        QString text;
    };
    // Decoding strips one leading "/", which lets a stored value keep leading blanks or start with
    // "/". It turns {#13} and {#10} into CR and LF. "/" alone and an empty value both give empty
    // text.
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

    // Every non-empty case shown gets the "/" prefix when encoded, and line breaks become the
    // brace forms. Decoding the encoded text must give the original back.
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
    // A value of "/" decodes to empty, which counts as absent. The multi-line "mymonths" value
    // becomes one list item per line.
    const QString path = dir.Put(QStringLiteral("en.ini"),
                                 "[Messages]\n"
                                 "label_TheLogIsEmpty=/\n"
                                 "label_NoConnectionToTheServer=/  No connection{#13}{#10}to the server\n"
                                 "mymonths=/January{#13}{#10}February\n");
    TApplicationTexts texts;
    const TApplicationTexts defaults;
    IniFile ini(path);
    // The last argument false reads from the ini into texts; true writes them, as the next test
    // does.
    EXPECT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, false));

    EXPECT_EQ(texts.label_TheLogIsEmpty(), defaults.label_TheLogIsEmpty());
    EXPECT_EQ(texts.label_NoConnectionToTheServer(), QStringLiteral("  No connection\r\nto the server"));
    EXPECT_EQ(texts.mymonths(), (QStringList{QStringLiteral("January"), QStringLiteral("February")}));
    EXPECT_EQ(texts.label_track_Speed(), defaults.label_track_Speed());
}

TEST(LangFiles, WrittenTextsReadBackTheSame)
{
    ScratchFolder dir;
    const QString path = dir.PathOf(QStringLiteral("bg.ini"));
    TApplicationTexts texts;
    texts.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("  два\r\nреда"));
    // The empty middle item checks that lists keep empty entries through the round trip.
    texts.SetList(QStringLiteral("mymonths"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
    IniFile ini(path);
    ASSERT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), texts, true));

    TApplicationTexts read;
    // The preset "x" shows that reading replaces a value already held.
    read.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("x"));
    ASSERT_TRUE(LangTransferTexts(ini, QStringLiteral("Messages"), read, false));
    EXPECT_EQ(read.label_TheLogIsEmpty(), QStringLiteral("  два\r\nреда"));
    EXPECT_EQ(read.mymonths(), texts.mymonths());
}

TEST(LangFiles, WriteKeyTrimsAndLogsTheChangeAgainstThePreviousVersion)
{
    ScratchFolder dir;
    const QString path = dir.PathOf(QStringLiteral("en.ini"));
    const QString log = dir.PathOf(QStringLiteral("2015_07_02.ini"));
    // Changes are logged against this ".old" copy; en.ini itself does not exist yet.
    dir.Put(QStringLiteral("en.ini.old"), "[TLoginForm]\nLogBtn.Caption=Enter\n");
    // The clock is fixed because the log file name comes from the current day.
    ScopedTestClock clock(EncodeDateTime(2015, 7, 2, 10, 0, 0));
    IniFile ini(path);

    // An empty value writes nothing, not even the log.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"), QString()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(log));

    // Values are trimmed before they are written and compared: "Log in   " and " Login". A key
    // whose value differs from .old is logged as "modif-" with old and new values, and a key
    // missing from .old as "added-".
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"),
                             QStringLiteral("Log in   ")));
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("Caption"),
                             QStringLiteral(" Login")));
    // The same value as before is not a change.
    EXPECT_TRUE(LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("logbtn.caption"),
                             QStringLiteral("Enter")));

    // The key match ignores case, so "logbtn.caption" puts "Enter" back. Being equal to .old, that
    // write adds no log line, though the earlier "modif-" entry stays.
    IniFile written(path);
    EXPECT_EQ(written.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Login"));
    EXPECT_EQ(written.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("LogBtn.Caption"), QString()),
              QStringLiteral("Enter"));
    EXPECT_EQ(QString::fromUtf8(ScratchFolder::Contents(log).value_or(QByteArray())),
              QStringLiteral("[TLoginForm]\n"
                             "modif-LogBtn.Caption=o:Enter n:Log in\n"
                             "added-Caption=Login\n"));
}

TEST(LangFiles, LanguageFilesAreReadInUtf8Utf16AndWindows1251)
{
    ScratchFolder dir;
    const QString text = QStringLiteral("[TLoginForm]\r\nCaption=Вход\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    // The same caption in five encodings. Only the UTF-16 cases and one UTF-8 case carry a
    // byte-order mark, so plain UTF-8 and the cp1251 bytes must be told apart without one.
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
        // Section and key are given in lower case, so the lookup must ignore case.
        EXPECT_EQ(file.Ini().ReadString(QStringLiteral("tloginform"), QStringLiteral("caption"), QString()),
                  QStringLiteral("Вход"));
    }

    // A key written into a UTF-16 file leaves it in UTF-8 with every old key.
    const QString utf16 = dir.PathOf(QStringLiteral("utf16le.ini"));
    IniFile ini(utf16);
    ASSERT_TRUE(
        LangWriteKey(ini, QStringLiteral("TLoginForm"), QStringLiteral("Hint"), QStringLiteral("Подсказка")));
    const QByteArray bytes = ScratchFolder::Contents(utf16).value_or(QByteArray());
    // No UTF-16LE byte-order mark (FF FE) remains at the start after the write.
    EXPECT_FALSE(bytes.startsWith("\xFF\xFE"));
    IniFile reread(utf16);
    EXPECT_EQ(reread.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Caption"), QString()),
              QStringLiteral("Вход"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("TLoginForm"), QStringLiteral("Hint"), QString()),
              QStringLiteral("Подсказка"));
}
