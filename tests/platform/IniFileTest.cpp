/*
 * Tests IniFile, which reads and writes profile files made of [section] headers and key=value
 * lines. Each call reads the file afresh from disk. Reads match section and key names without
 * regard to case after trimming them, use only the first of duplicate sections, strip blanks and
 * one pair of matching quotes from values, and decode UTF-8 or else Windows-1251. Writes change
 * only the targeted lines and keep every other line, comment and CR LF end. Bad names or values,
 * unreadable files and failed replacements are refused, with LastError naming the path and the
 * file left as it was.
 */
#include "platform/IniFile.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// Fixture that gives each test its own scratch folder. Put writes bytes under a name there and
// returns the full path.
class IniFileTest : public testing::Test {
protected:
    QString PathOf(const QString& name) const { return scratch_.PathOf(name); }
    QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        return scratch_.Put(name, bytes);
    }
    // nullopt means the file does not exist, so a case can expect no file at all.
    static std::optional<QByteArray> Contents(const QString& path)
    {
        return ScratchFolder::Contents(path);
    }

    ScratchFolder scratch_;
};

// One file with every reading rule in it; the lines are joined with each kind
// of line end in turn.
const char* const kReadLines[] = {
    "top=before any section",
    "[Setup]",
    "Language = en ",
    "language=second",
    "Padded=   two words   ",
    "Tabbed=\tx\t",
    "Quoted=\"  kept blanks  \"",
    "Single='x'",
    "Mismatched=\"x'",
    "LoneQuote=\"",
    "TwoQuotesOnly=\"\"",
    "InnerQuotes=\"a\"b\"",
    "Empty=",
    "EmptyQuoted=''",
    "Eq=a=b",
    ";Comment=not a key",
    "   ; Indented=comment",
    "NoEquals",
    "=no name",
    "  =blank name",
    "[setup]",
    "Language=duplicate section",
    "Hidden=only in the duplicate",
    "[ Spaced ] ; trailing text",
    "key=spaced",
    "[Секция]",
    "Ключ=стойност",
    "[unterminated",
    "after=unterminated header",
};

// Joins kReadLines, taking the line ends from the list in turn. With the mixed style the first
// line ends in CR LF, the second in LF, the third in CR and the fourth in CR LF again.
QByteArray JoinLines(const QByteArrayList& ends)
{
    QByteArray out;
    int n = 0;
    for (const char* line : kReadLines)
        out += QByteArray(line) + ends.at(n++ % ends.size());
    return out;
}

struct LineEndStyle {
    const char* name;
    QByteArrayList ends;
};

// Every style is run through the same cases, so no reading rule may depend on the line end.
const LineEndStyle kLineEndStyles[] = {
    {"CR LF", {"\r\n"}},
    {"LF", {"\n"}},
    {"CR", {"\r"}},
    {"mixed", {"\r\n", "\n", "\r"}},
};

TEST_F(IniFileTest, ReadsValuesByProfileRules)
{
    const QString def = QStringLiteral("<default>");
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;  // nullopt: the default
    };
    // A key before any section belongs to none, so neither Setup nor the empty name finds top.
    // Only the first Language in [Setup] counts, so it reads en, not second. Quotes are stripped
    // only when the value starts and ends with the same quote and is at least two characters long,
    // so "x' and a lone " are kept as written.
    const Case cases[] = {
        {"Setup", "Language", QStringLiteral("en")},
        {"SETUP", "LANGUAGE", QStringLiteral("en")},
        {" setup ", " language ", QStringLiteral("en")},
        {"setup", "Hidden", std::nullopt},  // the duplicate section is never read
        {"Setup", "Padded", QStringLiteral("two words")},
        {"Setup", "Tabbed", QStringLiteral("x")},
        {"Setup", "Quoted", QStringLiteral("  kept blanks  ")},
        {"Setup", "Single", QStringLiteral("x")},
        {"Setup", "Mismatched", QStringLiteral("\"x'")},
        {"Setup", "LoneQuote", QStringLiteral("\"")},
        {"Setup", "TwoQuotesOnly", QString()},
        {"Setup", "InnerQuotes", QStringLiteral("a\"b")},
        {"Setup", "Empty", QString()},
        {"Setup", "EmptyQuoted", QString()},
        {"Setup", "Eq", QStringLiteral("a=b")},
        {"Setup", "Missing", std::nullopt},
        {"Setup", ";Comment", std::nullopt},
        {"Setup", "Comment", std::nullopt},
        {"Setup", "; Indented", std::nullopt},
        {"Setup", "NoEquals", std::nullopt},
        {"Setup", "", std::nullopt},
        {"Setup", "top", std::nullopt},
        {"", "top", std::nullopt},
        {"spaced", "KEY", QStringLiteral("spaced")},
        {"СЕКЦИЯ", "ключ", QStringLiteral("стойност")},
        {"Секция", "after", QStringLiteral("unterminated header")},
        {"unterminated", "after", std::nullopt},
        {"Absent", "Language", std::nullopt},
    };
    for (const LineEndStyle& style : kLineEndStyles) {
        SCOPED_TRACE(style.name);
        const IniFile ini(Put(JoinLines(style.ends)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.section) + " / " + c.key);
            const QString section = QString::fromUtf8(c.section);
            const QString key = QString::fromUtf8(c.key);
            // A missing key reads as the given default, so the sentinel text tells a default apart
            // from an empty value such as Empty=.
            EXPECT_EQ(ini.ReadString(section, key, def), c.expected.value_or(def));
            // ValueExists is true exactly for the rows that expect a value, present-but-empty keys
            // included.
            EXPECT_EQ(ini.ValueExists(section, key), c.expected.has_value());
        }
        // Key names come as spelled in the file and in file order, from the first [Setup] only.
        // Comments, NoEquals and lines with a blank name are not keys.
        EXPECT_EQ(ini.ReadSection(QStringLiteral("SETUP")),
                  QStringList({"Language", "Padded", "Tabbed", "Quoted", "Single", "Mismatched",
                               "LoneQuote", "TwoQuotesOnly", "InnerQuotes", "Empty",
                               "EmptyQuoted", "Eq"}));
        // A section name keeps its first spelling with the blanks around it trimmed, and the
        // duplicate [setup] is not listed again.
        EXPECT_EQ(ini.ReadSections(), QStringList({"Setup", "Spaced", QStringLiteral("Секция")}));
        EXPECT_TRUE(ini.SectionExists(QStringLiteral("spaced")));
        // A line that opens with [ but has no ] is not a header, so the key after it stays in the
        // section before it.
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("unterminated")));
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("Absent")));
    }
}

TEST_F(IniFileTest, ReadsUtf8OrElseWindows1251)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Every file holds Абв in one encoding, and the read must give the same text for all four.
    const Case cases[] = {
        {"UTF-8", "[Main]\nName=\xD0\x90\xD0\xB1\xD0\xB2\n"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[Main]\r\nName=\xD0\x90\xD0\xB1\xD0\xB2\r\n"},
        {"Windows-1251", "[Main]\r\nName=\xC0\xE1\xE2\r\n"},
        {"UTF-8 with byte-order mark and a damaged byte further on",
         "\xEF\xBB\xBF[Main]\nName=\xD0\x90\xD0\xB1\xD0\xB2\nBad=\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini(Put(c.bytes));
        EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()),
                  QStringLiteral("Абв"));
    }
}

TEST_F(IniFileTest, ReadIntegerTakesDecimalTextOnly)
{
    // Only a signed decimal that fills the whole trimmed value counts. A quoted 5 counts once its
    // quotes are stripped, while 99999999999, past the int range, falls back to the default as
    // text does.
    const IniFile ini(Put("[n]\nplain=42\nnegative= -7 \nempty=\nword=abc\ntail=12abc\n"
                          "hex=0x10\nhuge=99999999999\nquoted=\"5\"\n"));
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"plain", 42}, {"negative", -7}, {"empty", 99}, {"word", 99},   {"tail", 99},
        {"hex", 99},   {"huge", 99},     {"quoted", 5}, {"missing", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("N"), QString::fromUtf8(c.key), 99), c.expected);
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    // A file that does not exist is no error: every lookup gives its default.
    const IniFile ini(PathOf(QStringLiteral("absent.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("a")));
}

TEST_F(IniFileTest, WritesChangeOneThingAndKeepEveryOtherLine)
{
    using Op = std::function<bool(IniFile&)>;
    // Builds an Op that writes one string. The names are taken as UTF-8, so the Cyrillic cases can
    // use plain literals.
    const auto write = [](const char* section, const char* key, const char* value) -> Op {
        return [=](IniFile& ini) {
            return ini.WriteString(QString::fromUtf8(section), QString::fromUtf8(key),
                                   QString::fromUtf8(value));
        };
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> before;  // nullopt: no file
        Op op;
        std::optional<QByteArray> after;
    };
    // A changed key is rewritten as name=value, keeping the file's spelling of the name and
    // dropping its padding. A new key goes after the last key of the first matching section, and a
    // new section goes at the end after one blank line. The file is written back as UTF-8 with no
    // byte-order mark, keeping CR LF but turning lone CR into LF. So [a]\rk=1\r with n=v added
    // becomes [a]\nk=1\nn=v\n.
    const Case cases[] = {
        {"a changed key keeps its place and its spelling",
         "; settings\n[Setup]\nLanguage=bg\n; maps\nMaps_Path = old\n\n[Other]\nx=1\n",
         write("SETUP", "maps_path", "new"),
         "; settings\n[Setup]\nLanguage=bg\n; maps\nMaps_Path=new\n\n[Other]\nx=1\n"},
        {"only the first of duplicate keys changes", "[a]\nk=1\nK=2\n", write("a", "k", "3"),
         "[a]\nk=3\nK=2\n"},
        {"only the first of duplicate sections changes", "[a]\nk=1\n[A]\nk=2\n",
         write("a", "k", "3"), "[a]\nk=3\n[A]\nk=2\n"},
        {"a new key goes into the first of duplicate sections", "[a]\nk=1\n[A]\nk=2\n",
         write("A", "n", "v"), "[a]\nk=1\nn=v\n[A]\nk=2\n"},
        {"a new key follows the section's last key, before comments and blank lines",
         "[a]\n; first\nk=1\n; about b\n\n[b]\nm=2\n", write("a", "n", "v"),
         "[a]\n; first\nk=1\nn=v\n; about b\n\n[b]\nm=2\n"},
        {"a new key in a section without keys follows its header", "[a]\n\n[b]\n",
         write("a", "n", "v"), "[a]\nn=v\n\n[b]\n"},
        {"a new section goes at the end after a blank line", "[a]\nk=1",
         write("New", "n", "v"), "[a]\nk=1\n\n[New]\nn=v\n"},
        {"a file already ending in a blank line gets no second one", "[a]\nk=1\n\n",
         write("New", "n", "v"), "[a]\nk=1\n\n[New]\nn=v\n"},
        {"a new file holds just the key", std::nullopt, write("New", "n", "v"), "[New]\nn=v\n"},
        {"an empty value stays a present key", "[a]\nk=1\n", write("a", "k", ""), "[a]\nk=\n"},
        {"blanks around the names are not written", "", write(" a ", " k ", "v"), "[a]\nk=v\n"},
        {"a section name may hold \"]\"", "[x]y] ; note\nk=1\n", write("x]y", "k", "2"),
         "[x]y] ; note\nk=2\n"},
        {"Cyrillic names match in any case", "[Секция]\nКлюч=1\n", write("СЕКЦИЯ", "ключ", "2"),
         "[Секция]\nКлюч=2\n"},
        {"a CR LF file keeps CR LF", "[a]\r\nk=1\r\n", write("a", "n", "v"),
         "[a]\r\nk=1\r\nn=v\r\n"},
        {"a file with CR line ends is written with LF", "[a]\rk=1\r", write("a", "n", "v"),
         "[a]\nk=1\nn=v\n"},
        {"a Windows-1251 file is written back as UTF-8", "[a]\nk=\xC0\xE1\xE2\n",
         write("a", "n", "x"), "[a]\nk=\xD0\x90\xD0\xB1\xD0\xB2\nn=x\n"},
        // One line that is not UTF-8 (typed in an old editor, or one damaged
        // byte) is read as Windows-1251 alone: every other line keeps its text.
        {"a line that is not UTF-8 costs no other line its text",
         "[a]\nk=\xD0\x90\xD0\xB1\xD0\xB2\nold=\xC0\xE1\xE2\n", write("a", "n", "x"),
         "[a]\nk=\xD0\x90\xD0\xB1\xD0\xB2\nold=\xD0\x90\xD0\xB1\xD0\xB2\nn=x\n"},
        {"a damaged byte after a byte-order mark costs only its line",
         "\xEF\xBB\xBF[a]\r\nk=\xD0\x90\xD0\xB1\xD0\xB2\r\nbad=x\xFF\r\n", write("a", "n", "x"),
         "[a]\r\nk=\xD0\x90\xD0\xB1\xD0\xB2\r\nbad=x\xD1\x8F\r\nn=x\r\n"},
        {"the byte-order mark is dropped", "\xEF\xBB\xBF[a]\r\nk=1\r\n", write("a", "k", "2"),
         "[a]\r\nk=2\r\n"},
        {"integers are written in decimal", "[a]\n",
         [](IniFile& ini) { return ini.WriteInteger("a", "n", -42); }, "[a]\nn=-42\n"},
        {"erasing removes every section of the name with all its lines",
         "top=1\n[a]\nk=1\n; note\n\n[B]\nm=2\n[A]\nk=3\n",
         [](IniFile& ini) { return ini.EraseSection("A"); }, "top=1\n[B]\nm=2\n"},
        {"erasing an absent section leaves the file untouched", "[a]\nk=\xC0\n",
         [](IniFile& ini) { return ini.EraseSection("b"); }, "[a]\nk=\xC0\n"},
        {"erasing in a missing file creates none", std::nullopt,
         [](IniFile& ini) { return ini.EraseSection("b"); }, std::nullopt},
        {"deleting a key removes its duplicates in that section only",
         "[a]\nk=1\nx=2\nK=3\n[b]\nk=4\n", [](IniFile& ini) { return ini.DeleteKey("A", "k"); },
         "[a]\nx=2\n[b]\nk=4\n"},
        {"deleting an absent key leaves the file untouched", "[a]\nk=\xC0\n",
         [](IniFile& ini) { return ini.DeleteKey("a", "zz"); }, "[a]\nk=\xC0\n"},
    };
    // Each case starts with the file removed and writes before only when it is given, so a nullopt
    // before means no file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QStringLiteral("write.ini"));
        QFile::remove(path);
        if (c.before)
            Put(*c.before, QStringLiteral("write.ini"));
        IniFile ini(path);
        // Every op here, erasing or deleting something absent included, reports success and leaves
        // LastError empty.
        EXPECT_TRUE(c.op(ini));
        EXPECT_EQ(ini.LastError(), QString());
        EXPECT_EQ(Contents(path), c.after);
    }
}

TEST_F(IniFileTest, WrittenValuesReadBackByTheSameRules)
{
    struct Case {
        QString written;
        QString read;
    };
    // Values are written as given. Blanks around a value are lost on reading, and a value wrapped
    // in quotes reads back without them, so only blanks inside the text survive.
    const Case cases[] = {
        {QStringLiteral("Абв"), QStringLiteral("Абв")},
        {QStringLiteral("a=b;c"), QStringLiteral("a=b;c")},
        {QStringLiteral("  padded  "), QStringLiteral("padded")},
        {QStringLiteral("\"  quoted  \""), QStringLiteral("  quoted  ")},
        {QStringLiteral("/  slash keeps blanks"), QStringLiteral("/  slash keeps blanks")},
        {QString(), QString()},
    };
    // One object writes the same key again and again, and each read sees the latest value.
    IniFile ini(PathOf(QStringLiteral("roundtrip.ini")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        ASSERT_TRUE(ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), c.written));
        EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("d")),
                  c.read);
    }
}

TEST_F(IniFileTest, WritesThatWouldBreakTheFileAreRefused)
{
    struct Case {
        QString section;
        QString key;
        QString value;
    };
    // Refused inputs: a line break in the section, key or value, an empty or blank key, a key that
    // holds = or starts with ; or [, and an empty section name.
    const Case cases[] = {
        {"a", "k", "two\nlines"},
        {"a", "k", "two\r\nlines"},
        {"a", "k", "two\rlines"},
        {"a", "", "v"},
        {"a", "  ", "v"},
        {"a", "k=x", "v"},
        {"a", ";k", "v"},
        {"a", "[k]", "v"},
        {"a", "k\nx", "v"},
        {"", "k", "v"},
        {"a\n[b", "k", "v"},
    };
    const QByteArray before = "[a]\nk=1\n";
    const QString path = Put(before);
    IniFile ini(path);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.section + u'|' + c.key + u'|' + c.value).toStdString());
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_FALSE(ini.LastError().isEmpty());
        // A refused write changes nothing on disk.
        EXPECT_EQ(Contents(path), before);
    }
    // After the refusals a valid write succeeds and clears LastError, so the error does not stick.
    EXPECT_TRUE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2")));
    EXPECT_EQ(ini.LastError(), QString());
}

TEST_F(IniFileTest, BatchWritesLandTogetherOrNotAtAll)
{
    const QByteArray before = "[b]\nx=1\n[a]\nk=1\n";
    const QString path = Put(before);
    IniFile ini(path);

    // One refused value refuses the batch: nothing before it is written either.
    EXPECT_FALSE(ini.WriteStrings({{"a", "k", "2"}, {"a", "m", "two\nlines"}}));
    // LastError names the file even when a value was the reason for the refusal.
    EXPECT_TRUE(ini.LastError().contains(path));
    EXPECT_EQ(Contents(path), before);

    // In order, by the rules of single writes: a key written twice keeps the
    // last value, a new section gets its keys in the order given.
    EXPECT_TRUE(ini.WriteStrings({{"a", "k", ""},
                                  {" b ", "y", "2"},
                                  {"c", "n", "3"},
                                  {"a", "k", "4"},
                                  {"C", "o", "5"}}));
    EXPECT_EQ(ini.LastError(), QString());
    // Traced: k= and then k=4 leave k=4 in its place. y=2 goes after x=1 in [b], found by its
    // trimmed name. c and C are one new section, put at the end after a blank line, with n before
    // o.
    EXPECT_EQ(Contents(path), QByteArray("[b]\nx=1\ny=2\n[a]\nk=4\n\n[c]\nn=3\no=5\n"));

    // An empty batch leaves even a missing file missing.
    const QString missing = PathOf(QStringLiteral("missing.ini"));
    EXPECT_TRUE(IniFile(missing).WriteStrings({}));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(IniFileTest, EveryCallSeesTheFileAsItIsNow)
{
    const QString path = PathOf(QStringLiteral("shared.ini"));
    IniFile first(path);
    IniFile second(path);
    ASSERT_TRUE(first.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_EQ(second.ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()),
              QStringLiteral("1"));

    // The file is replaced behind both objects, and first must now read 2, not the 1 it wrote.
    Put("[a]\nk=2\n", QStringLiteral("shared.ini"));
    EXPECT_EQ(first.ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()),
              QStringLiteral("2"));

    // A write by one object is not undone by the next write of another.
    ASSERT_TRUE(second.WriteString(QStringLiteral("a"), QStringLiteral("m"), QStringLiteral("x")));
    ASSERT_TRUE(first.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("3")));
    // m=x, written through second, survives first's write of k=3, because that write starts from
    // the file as it is on disk.
    EXPECT_EQ(Contents(path), QByteArray("[a]\nk=3\nm=x\n"));
}

TEST_F(IniFileTest, FailedWriteReportsAndLeavesTheFileWhole)
{
    // The temporary name beside the file (its name plus a suffix) is longer
    // than the file system allows, so the new content can never be put in
    // place; this fails for every user, root included.
    const QByteArray before = "[a]\nk=1\n";
    // The 250-character name itself fits the limit, so only the temporary name beside it fails.
    const QString path = Put(before, QString(250, u'n'));
    IniFile ini(path);
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2")));
    EXPECT_TRUE(ini.LastError().contains(path));
    EXPECT_EQ(Contents(path), before);
    // The folder holds only the original file, so the failure leaves no temporary file behind.
    EXPECT_EQ(scratch_.Entries(), QStringList{QString(250, u'n')});
}

TEST_F(IniFileTest, WriteIntoUnwritableFolderFailsAndLeavesTheFile)
{
    const QByteArray before = "[a]\nk=1\n";
    const QString path = Put(before);
    // Skipped where the permission change does not bind this user, since the write would then
    // succeed.
    if (!scratch_.SetFolderWritable(false))
        GTEST_SKIP() << "folder permissions do not bind this user";
    IniFile ini(path);
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2")));
    EXPECT_TRUE(ini.LastError().contains(path));
    EXPECT_EQ(Contents(path), before);
}

TEST_F(IniFileTest, FileThatCannotBeReadIsNeverReplaced)
{
    const QByteArray before = "[a]\nk=1\nother=keep me\n";
    const QString path = Put(before);
    if (!ScratchFolder::MakeUnreadable(path))
        GTEST_SKIP() << "file permissions do not bind this user";
    IniFile ini(path);
    // An unreadable file reads as empty, so the default comes back.
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A write built on what could not be read would drop lines such as other=keep me, so it is
    // refused instead.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2")));
    EXPECT_TRUE(ini.LastError().contains(path));
    // Read permission is given back so that Contents can read the file.
    QFile::setPermissions(path, kPrivateFilePermissions);
    EXPECT_EQ(Contents(path), before);
}

TEST_F(IniFileTest, NewFilesGetTheGivenModeAndExistingFilesKeepTheirs)
{
    const QString fresh = PathOf(QStringLiteral("fresh.ini"));
    ASSERT_TRUE(IniFile(fresh).WriteString(QStringLiteral("a"), QStringLiteral("k"),
                                           QStringLiteral("v")));
    // With no mode given, a new file gets owner read and write only, 0600.
    EXPECT_EQ(ScratchFolder::ModeOf(fresh), 0600u);

    const QString shared = PathOf(QStringLiteral("shared.ini"));
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                          | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The second constructor argument sets the mode of files this object creates, here 0644.
    ASSERT_TRUE(IniFile(shared, readable).WriteString(QStringLiteral("a"), QStringLiteral("k"),
                                                      QStringLiteral("v")));
    EXPECT_EQ(ScratchFolder::ModeOf(shared), 0644u);

    const QString existing = Put("[a]\nk=1\n", QStringLiteral("existing.ini"));
    // An existing file's mode, set here to 0640, is kept across the rewrite rather than reset to
    // the object's default.
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
    ASSERT_TRUE(IniFile(existing).WriteString(QStringLiteral("a"), QStringLiteral("k"),
                                              QStringLiteral("2")));
    EXPECT_EQ(ScratchFolder::ModeOf(existing), 0640u);
}

}  // namespace
