/*
 * Tests for the reply-table loader: SetFieldFromText stores one text value in a field by its type,
 * MemTableFieldList builds the column list sent to a server, and LoadTableFromText turns a
 * tab-separated reply into records. The fixture points the dialog test hook at a rules file and a
 * log file through environment variables, and Shown reads the logged texts back, so each test can
 * check which boxes a load raised. A reference loader rebuilt in this file reads every hostile
 * reply, and its table must match the real loader's cell for cell.
 */
#include "app/data/uReplyTables.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/base/String_Routines.h"
#include "core/dialogs/DialogTestHook.h"
#include "tests/support/app/ScopedProcessState.h"

#include "platform/Numbers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>

namespace {

// Records what the loader asks of a progress window.
class TRecordedProgress : public IProgress {
public:
    // Each call becomes one line of text, so a test compares the whole sequence of calls with one
    // list; the ontop flag prints as 1, as the expected lists show.
    void ShowMessageMy(const QString& msg, int min, int max, bool ontop) override
    {
        calls << QStringLiteral("show %1 %2..%3 %4").arg(msg).arg(min).arg(max).arg(ontop);
    }
    void UpdateProgress(int value) override { calls << QStringLiteral("bar %1").arg(value); }
    void Finish() override { calls << QStringLiteral("finish"); }

    // Calls in the order they were made; tests clear it between loads.
    QStringList calls;
};

// Answers every message box with OK and keeps the texts shown.
class ReplyTables : public testing::Test {
protected:
    // Writes a one-rule file for the dialog hook and names it and a log path in the environment
    // before any box can be shown. The language is set to "bg" because text fields keep Cyrillic
    // only for exactly that value: "en" and even "BG" turn Щастие into SHTastie.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QFile rules(dir_.filePath(QStringLiteral("rules")));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        rules.write(".\tOK\n");
        rules.close();
        qputenv(kTestDialogsVariable, rules.fileName().toLocal8Bit());
        qputenv(kTestDialogLogVariable, dir_.filePath(QStringLiteral("log")).toLocal8Bit());
        RequestContext.LoginRecord.lang = QStringLiteral("bg");
    }
    // Unsets both variables so that later tests show real boxes again instead of reading this
    // test's rules and log.
    void TearDown() override
    {
        qunsetenv(kTestDialogsVariable);
        qunsetenv(kTestDialogLogVariable);
    }

    // The texts of the message boxes shown so far, as the hook logs them.
    QStringList Shown() const
    {
        // No log file means no box was shown yet, which gives an empty list.
        QFile log(dir_.filePath(QStringLiteral("log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            texts << line.section(QLatin1Char('\t'), 1, 1);
        return texts;
    }

    ScopedProcessState state_;
    QTemporaryDir dir_;
};

// One field of each type, in an order the tests rely on: uid is index 1 and spec_new index 5.
// uid's length of 10 lets a case show that longer text is not cut.
QList<TFieldDef> Sample()
{
    return {
        {QStringLiteral("id"), TFieldType::Integer},
        {QStringLiteral("uid"), TFieldType::String, 10},
        {QStringLiteral("c_dt"), TFieldType::DateTime},
        {QStringLiteral("c_speed"), TFieldType::Float},
        {QStringLiteral("online"), TFieldType::Boolean},
        {QStringLiteral("spec_new"), TFieldType::Memo},
        {QStringLiteral("big"), TFieldType::LargeInt},
    };
}

// One whole record as a single string, with the values joined by '|', so a null or empty value
// shows as nothing between two bars.
QString Row(const MemTable& t, int record)
{
    QStringList values;
    for (int f = 0; f < t.FieldCount(); ++f)
        values << t.Value(record, f).AsString();
    return values.join(QLatin1Char('|'));
}

}  // namespace

// Each case gets a fresh table with one appended record, so the field is in edit state and can
// take the value.
TEST_F(ReplyTables, StoresEachValueByTheFieldType)
{
    struct Case {
        const char* field;
        QString text;
        QString stored;  // AsString of the field afterwards
        const char* lang = "bg";
    };
    // Boolean is true only for text that reads as the integer 1, so "01" counts and "true" does
    // not. Float reads only a dot as the decimal point. A bad or empty date-time gives 2000-01-01.
    // An integer that is too large, such as 99999999999, gives 0 in an Integer field but is kept
    // whole in a LargeInt field.
    const Case cases[] = {
        {"online", QStringLiteral("1"), QStringLiteral("True")},
        {"online", QStringLiteral("01"), QStringLiteral("True")},
        {"online", QStringLiteral("true"), QStringLiteral("False")},
        {"online", QStringLiteral("yes"), QStringLiteral("False")},
        {"online", QStringLiteral("2"), QStringLiteral("False")},
        {"online", QString(), QStringLiteral("False")},
        {"c_speed", QStringLiteral("3.5"), QStringLiteral("3.5")},
        {"c_speed", QStringLiteral("3,5"), QStringLiteral("0")},
        {"c_speed", QStringLiteral(" 3.5 "), QStringLiteral("3.5")},
        {"c_dt", QString(), QStringLiteral("2000-01-01 00:00:00")},
        {"c_dt", QStringLiteral("yesterday"), QStringLiteral("2000-01-01 00:00:00")},
        {"c_dt", QStringLiteral("2015-05-27 14:03:09"), QStringLiteral("2015-05-27 14:03:09")},
        // Integers: leading blanks and a sign read, anything after the digits does not.
        {"id", QStringLiteral(" 12"), QStringLiteral("12")},
        {"id", QStringLiteral("+12"), QStringLiteral("12")},
        {"id", QStringLiteral("12 "), QStringLiteral("0")},
        {"id", QStringLiteral("abc"), QStringLiteral("0")},
        {"id", QStringLiteral("99999999999"), QStringLiteral("0")},
        {"big", QStringLiteral("99999999999"), QStringLiteral("99999999999")},
        {"big", QStringLiteral("abc"), QString()},  // refused as text: left empty
        {"spec_new", QStringLiteral("a#0X9b\\Nc"), QStringLiteral("a\tb\r\nc")},
        {"spec_new", QStringLiteral("C:\\New"), QStringLiteral("C:\r\new")},  // the protocol's escape, kept
        {"spec_new", QStringLiteral("x\\ty"), QStringLiteral("x\\ty")},      // the profile's own separator
        {"uid", QStringLiteral("0123456789ABCDEF"), QStringLiteral("0123456789ABCDEF")},  // never cut to 10
        {"uid", QStringLiteral("Щастие"), QStringLiteral("Щастие")},
        {"uid", QStringLiteral("Щастие"), QStringLiteral("SHTastie"), "en"},
        {"uid", QStringLiteral("Щастие"), QStringLiteral("SHTastie"), "BG"},
        {"c_speed", QStringLiteral("Щ"), QStringLiteral("0"), "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text.toStdString() + " (" + c.lang + ")");
        // The language is read at store time, so it has to be set before SetFieldFromText.
        RequestContext.LoginRecord.lang = QString::fromLatin1(c.lang);
        MemTable t(QStringLiteral("t"), Sample());
        t.Append();
        TField& field = t.FieldByName(QString::fromLatin1(c.field));
        // The last argument decides whether a refused value is reported in a box; none of these
        // cases is refused.
        SetFieldFromText(field, c.text, true);
        EXPECT_EQ(field.AsString(), c.stored);
    }
    EXPECT_EQ(Shown(), QStringList());
}

// After Post the record is no longer in edit state, so every SetValue fails. The report joins the
// table name and the field name with nothing between them, and the second report shows #0x9 as the
// two characters backslash and t.
TEST_F(ReplyTables, ReportsAValueTheFieldCannotTake)
{
    MemTable t(QStringLiteral("dbUsers"), Sample());
    t.Append();
    t.Post();  // no longer being edited: the field refuses every value
    SetFieldFromText(t.FieldByName(QStringLiteral("c_dt")), QStringLiteral("2015-05-27 14:03:09"), true);
    SetFieldFromText(t.FieldByName(QStringLiteral("uid")), QStringLiteral("a#0x9b"), true);
    // The same failure with reporting off shows nothing, so only two texts are expected.
    SetFieldFromText(t.FieldByName(QStringLiteral("uid")), QStringLiteral("quiet"), false);
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Problem loadnig Field:\"dbUsersc_dt\", Value:\"2015-05-27 14:03:09\"."),
                                    QStringLiteral("Problem loadnig Field:\"dbUsersuid\", Value:\"a\\tb\".")}));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("uid")).IsNull());
}

// A name that begins with exactly "local_", in lower case, becomes "" so the server returns an
// empty column in its place. Every other name is passed through, and a table with no fields gives
// an empty list.
TEST_F(ReplyTables, FieldListNamesDataFieldsAndAsksEmptyColumnsForLocalOnes)
{
    struct Case {
        QStringList names;
        QString list;
    };
    const Case cases[] = {
        {{"id", "title", "local_Invisible_fields"}, QStringLiteral("id,title,\"\"")},
        {{"active_services", "local_visible_in_list", "cb_fuel"}, QStringLiteral("active_services,\"\",cb_fuel")},
        {{"Local_x", "xlocal_"}, QStringLiteral("Local_x,xlocal_")},  // only "local_" at the start, exactly
        {{}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        QList<TFieldDef> defs;
        for (const QString& n : c.names)
            defs << TFieldDef(n, TFieldType::Memo);
        EXPECT_EQ(MemTableFieldList(MemTable(QStringLiteral("t"), defs)), c.list);
    }
}

// Arguments, in order: table, reply, progress message, field list, given progress, replace, and
// whether to show errors. CR, LF and CRLF each end a line; a blank line makes no record; missing
// values fall back to empty, 0 or 2000-01-01; and #0x9 inside a string becomes a tab, as in
// C#0x93.
TEST_F(ReplyTables, LoadsOneRecordPerLineWithValuesByPosition)
{
    MemTable t(QStringLiteral("t"), Sample());
    t.Append();
    t.Post();  // replaced by the load
    QSignalSpy resets(&t, &MemTable::recordsReset);
    QSignalSpy appended(&t, &MemTable::recordAppended);

    const QString reply = QStringLiteral(
        "1\tA1\t2015-05-27 14:03:09\t80.5\t1\tx\\ty\t5\textra\r\n"  // a value beyond the fields is ignored
        "\r\n"
        "2\tB2\r"           // fewer values: empty, 0 or 2000-01-01
        "3\tC#0x93\n");
    EXPECT_TRUE(LoadTableFromText(t, reply, QString(), QString(), nullptr, true, true));
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Row(t, 0), QStringLiteral("1|A1|2015-05-27 14:03:09|80.5|True|x\\ty|5"));
    EXPECT_EQ(Row(t, 1), QStringLiteral("2|B2|2000-01-01 00:00:00|0|False||"));
    EXPECT_EQ(Row(t, 2), QStringLiteral("3|C\t3|2000-01-01 00:00:00|0|False||"));
    // The last loaded record is left as the current one.
    EXPECT_EQ(t.RecIndex(), 2);
    EXPECT_EQ(resets.count(), 1);  // a bound grid is reset once
    EXPECT_EQ(appended.count(), 0);

    // An empty reply with replace on clears the table.
    EXPECT_TRUE(LoadTableFromText(t, QString(), QString(), QString(), nullptr, true, true));
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(Shown(), QStringList());
}

// Values are matched to the list by position, so "lost" falls into the slot of the missing field
// nope and is dropped, while uid still takes the third value.
TEST_F(ReplyTables, LoadsByFieldListAndReportsAMissingFieldOncePerLoad)
{
    MemTable t(QStringLiteral("t"), Sample());
    const QString reply = QStringLiteral("7\tlost\tU7\t\"\"value\n8\tlost\tU8\n9\tlost\tU9\n");
    EXPECT_TRUE(LoadTableFromText(t, reply, QString(), QStringLiteral("id,nope,uid,\"\""), nullptr, true, true));
    ASSERT_EQ(t.RecordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.Value(r, 0).AsInteger(), 7 + r);
        EXPECT_EQ(t.Value(r, 1).AsString(), QStringLiteral("U%1").arg(7 + r));  // the dropped value kept its place
    }
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Липсва поле \"nope\""), QStringLiteral("Липсва поле \"\"\"\"")}));

    // The next load says it again; without show-errors it says nothing.
    LoadTableFromText(t, reply, QString(), QStringLiteral("id,nope"), nullptr, true, true);
    LoadTableFromText(t, reply, QString(), QStringLiteral("id,nope"), nullptr, true, false);
    // Two reports from the first load, one more from the second (nope again) and none from the
    // silent third, which makes three.
    EXPECT_EQ(Shown().size(), 3);
}

// Without replace, each line edits and posts the current record instead of appending one, so the
// last line wins. For "1\ta\n2\tb\n3\tc" the one record ends with id 3.
TEST_F(ReplyTables, WithoutReplaceEveryLineWritesTheCurrentRecord)
{
    MemTable t(QStringLiteral("t"), Sample());
    EXPECT_TRUE(LoadTableFromText(t, QStringLiteral("1\ta\n2\tb\n3\tc"), QString(), QStringLiteral("id,uid"), nullptr,
                                  false, true));
    ASSERT_EQ(t.RecordCount(), 1);  // an empty table gets one record
    EXPECT_EQ(t.Value(0, 0).AsInteger(), 3);

    t.Append();
    t.Post();
    t.First();
    // After First, the load overwrites record 0 only. Its other fields were never set, so they
    // stay empty and the count stays 2.
    LoadTableFromText(t, QStringLiteral("5\te"), QString(), QStringLiteral("id,uid"), nullptr, false, true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Row(t, 0), QStringLiteral("5|e|||||"));
}

// With a message and no progress window given, the global one is used: it shows the message with a
// range of 0 to the line count, counting blank lines ("1\n\n3" gives 0..3 but only 2 records),
// moves the bar every ten lines starting at 0, and is then finished.
TEST_F(ReplyTables, DrivesItsOwnProgressWindowButOnlyShowsOnOneItIsGiven)
{
    const QString reply = QStringLiteral("1\n\n3");
    TRecordedProgress global;
    SetGlobalProgress(&global);
    MemTable t(QStringLiteral("t"), Sample());
    LoadTableFromText(t, reply, QStringLiteral("Локално"), QString(), nullptr, true, true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(global.calls, (QStringList{QStringLiteral("show Локално 0..3 1"), QStringLiteral("bar 0"),
                                         QStringLiteral("finish")}));

    // Twenty-five lines move the bar at lines 0, 10 and 20.
    global.calls.clear();
    QStringList lines;
    for (int i = 0; i < 25; ++i)
        lines << QString::number(i);
    LoadTableFromText(t, lines.join(QLatin1Char('\n')), QStringLiteral("m"), QString(), nullptr, true, true);
    EXPECT_EQ(global.calls, (QStringList{QStringLiteral("show m 0..25 1"), QStringLiteral("bar 0"),
                                         QStringLiteral("bar 10"), QStringLiteral("bar 20"),
                                         QStringLiteral("finish")}));

    global.calls.clear();
    TRecordedProgress given;
    LoadTableFromText(t, reply, QStringLiteral("Локално"), QString(), &given, true, true);
    // A window handed in by the caller only gets the message: no bar and no finish. The global
    // window is left alone.
    EXPECT_EQ(given.calls, QStringList{QStringLiteral("show Локално 0..3 1")});
    EXPECT_EQ(global.calls, QStringList());

    // No message, no display.
    LoadTableFromText(t, reply, QString(), QString(), nullptr, true, true);
    EXPECT_EQ(global.calls, QStringList());
}

namespace {

// How a reply was read value by value before the reader worked in place: the
// lines cut first, each value copied out, the escapes replaced with the
// letter case ignored, numbers and date-times read by the platform readers,
// and every value converted into its field.
void ReferenceStore(TField& field, const QString& text)
{
    // #0x9 is replaced before \n, with the letter case ignored, so "#0X9" and "\N" both count;
    // "C:\New" becomes "C:" followed by CR LF and "ew".
    QString value = ReplaceIgnoreCase(text, QStringLiteral("#0x9"), QStringLiteral("\t"), true);
    value = ReplaceIgnoreCase(value, QStringLiteral("\\n"), QStringLiteral("\r\n"), true);
    TFieldValue stored;
    // Integer and Boolean read the text as an integer with 0 as the default, and Boolean is true
    // only for 1. String, Memo and LargeInt all fall through to default and are stored as text.
    switch (field.DataType()) {
    case TFieldType::Integer:
        stored = TFieldValue(StrToIntDef(value, 0));
        break;
    case TFieldType::Boolean:
        stored = TFieldValue(StrToIntDef(value, 0) == 1);
        break;
    case TFieldType::Float:
        stored = TFieldValue(StrToFloatDef(value, 0.0));
        break;
    case TFieldType::DateTime:
        stored = TFieldValue::FromDateTime(IsoTextToDateTime(value));
        break;
    default:
        // The comparison is case-sensitive, so "BG" also gets transliterated.
        if (RequestContext.LoginRecord.lang != QLatin1String("bg"))
            value = CyrillicToLatin(value);
        stored = TFieldValue(value);
        // A text the field refuses, such as "abc" in the LargeInt field, is replaced by an empty
        // text.
        if (!field.SetValue(stored))
            field.SetValue(TFieldValue(QString()));
        return;
    }
    field.SetValue(stored);
}

// Field-list names are split on commas, and a comma in the middle with nothing before it keeps an
// empty name. For "id,,spec_new,uid," the names are id, "", spec_new and uid; the trailing comma
// adds none. Unknown names match no field, but their values keep their positions.
void ReferenceLoad(MemTable& table, const QString& text, const QString& fieldList, bool replace)
{
    QStringList names;
    if (!fieldList.isEmpty()) {
        QString list = fieldList;
        list.replace(u',', u'\n');
        names = list.split(u'\n');
        // A final break ends the last name rather than starting an empty one.
        if (list.endsWith(u'\n'))
            names.removeLast();
    }
    if (replace)
        table.EmptyTable();
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // A CR followed directly by LF is one break; any other CR or LF is a break of its own. So
        // "a\r\n\r\nb" gives the lines "a", "" and "b", and the empty one is skipped below.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line too, even without a terminator.
    if (start < text.size())
        lines << text.mid(start);
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (replace)
            table.Append();
        else
            table.Edit();
        const QStringList values = line.split(u'\t');
        // A line with fewer values gives a null string for each missing one, which the comparison
        // can tell apart by null-ness.
        const auto value = [&values](qsizetype n) { return n < values.size() ? values[n] : QString(); };
        if (!names.isEmpty()) {
            for (qsizetype n = 0; n < names.size(); ++n)
                if (TField* field = table.FindField(names[n]))
                    ReferenceStore(*field, value(n));
        } else {
            for (int f = 0; f < table.FieldCount(); ++f)
                ReferenceStore(table.Fields(f), value(f));
        }
        table.Post();
    }
}

// Every cell alike: type, null, text (an empty text and no text alike), and
// the bits of a real.
void ExpectSameTables(const MemTable& expected, const MemTable& actual)
{
    // This ASSERT leaves only this helper; the caller checks HasFailure to stop.
    ASSERT_EQ(actual.RecordCount(), expected.RecordCount());
    for (int r = 0; r < expected.RecordCount(); ++r) {
        for (int f = 0; f < expected.FieldCount(); ++f) {
            SCOPED_TRACE(QStringLiteral("record %1, field %2").arg(r).arg(expected.Fields(f).FieldName()).toStdString());
            const TFieldValue& a = expected.Value(r, f);
            const TFieldValue& b = actual.Value(r, f);
            EXPECT_EQ(b.Type(), a.Type());
            EXPECT_EQ(b.IsNull(), a.IsNull());
            EXPECT_EQ(b.AsString(), a.AsString());
            EXPECT_EQ(b.AsString().isNull(), a.AsString().isNull());
            // Comparing bits tells -0.0 from 0.0 and catches a NaN, where == would accept the
            // first pair and reject the second.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(b.AsFloat()), std::bit_cast<std::uint64_t>(a.AsFloat()));
        }
    }
}

// Replies derived from one good line: each value replaced by each hostile
// one, the line three times over (a value repeated from the line above), with
// every kind of line break, fewer values and more.
QStringList HostileReplies()
{
    // A valid value for each Sample field, in field order.
    const QStringList good = {QStringLiteral("7"), QStringLiteral("U7"), QStringLiteral("2015-05-27 14:03:09"),
                              QStringLiteral("80.5"), QStringLiteral("1"), QStringLiteral("x\\ty"),
                              QStringLiteral("99999999999")};
    // Escapes in each letter case, blanks, signs, a comma decimal, nan and exponent forms,
    // impossible dates, Cyrillic, a non-Latin digit, 2^63 (one past the largest 64-bit integer), a
    // lone backslash, and texts longer than uid's length.
    const QStringList hostile = {
        QString(), QStringLiteral(" "), QStringLiteral("#0x9"), QStringLiteral("#0X93.5"), QStringLiteral("3.5#0x9"),
        QStringLiteral("\\n"), QStringLiteral("\\N12"), QStringLiteral("12\\n"), QStringLiteral("1 2"),
        QStringLiteral(" 12"), QStringLiteral("+12"), QStringLiteral("-0"), QStringLiteral("01"), QStringLiteral("2"),
        QStringLiteral("3,5"), QStringLiteral("nan"), QStringLiteral("1e3"), QStringLiteral(".5"), QStringLiteral("-0.0"),
        QStringLiteral("2015-05-27"), QStringLiteral("2015-02-30 00:00:00"), QStringLiteral("2015-05-27#0x914:03:09"),
        QStringLiteral("yesterday"), QStringLiteral("Щастие"), QStringLiteral("ЩАСТИЕ#0x9ж"), QStringLiteral("\u0663"),
        QStringLiteral("9223372036854775808"), QStringLiteral("abc"), QStringLiteral("#0x"), QStringLiteral("\\"),
        QStringLiteral("\\t"), QStringLiteral("C:\\New"), QString(200, u'ж') + QStringLiteral("#0x9\\n"),
        QString(70, u'y'),
    };
    const QStringList breaks = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                QStringLiteral("\n\n")};
    QStringList replies;
    for (int position = 0; position < good.size(); ++position) {
        for (int h = 0; h < hostile.size(); ++h) {
            QStringList values = good;
            values[position] = hostile[h];
            const QString line = values.join(u'\t');
            // The break is picked by the hostile value's index, cycling through four kinds; "\n\n"
            // puts an empty line between the lines.
            const QString& lineBreak = breaks[h % breaks.size()];
            // Four lines: the hostile line twice, then the good line, then the hostile line again
            // with no final break.
            replies << line + lineBreak + line + lineBreak + good.join(u'\t') + lineBreak + line;
        }
    }
    // A short line, a line with twice as many values as fields, and a line holding only a tab,
    // which is not empty and so makes a record of empty values.
    replies << good.mid(0, 3).join(u'\t') + QStringLiteral("\n") + (good + good).join(u'\t') + QStringLiteral("\n\t\n");
    return replies;
}

}  // namespace

// Each way sets the language, the field list (unknown names, a quoted empty name, empty names from
// commas) and whether to replace; errors stay off, so no box is raised, since the reference loader
// reports nothing. There are 239 replies per way.
TEST_F(ReplyTables, ReadsEveryReplyAsTheValueByValueReadingDid)
{
    struct Way {
        const char* lang;
        QString fieldList;
        bool replace;
    };
    const Way ways[] = {
        {"bg", QString(), true},
        {"en", QString(), true},
        {"BG", QString(), true},
        {"bg", QStringLiteral("big,nope,c_speed,\"\",online,id,uid,c_dt"), true},
        {"bg", QStringLiteral("id,,spec_new,uid,"), true},
        {"en", QStringLiteral("uid,c_speed"), false},
    };
    const QStringList replies = HostileReplies();
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string(way.lang) + " " + way.fieldList.toStdString());
        RequestContext.LoginRecord.lang = QString::fromLatin1(way.lang);
        for (const QString& reply : replies) {
            SCOPED_TRACE(reply.toStdString());
            MemTable expected(QStringLiteral("t"), Sample());
            MemTable actual(QStringLiteral("t"), Sample());
            ReferenceLoad(expected, reply, way.fieldList, way.replace);
            LoadTableFromText(actual, reply, QString(), way.fieldList, nullptr, way.replace, false);
            ExpectSameTables(expected, actual);
            // Stops at the first reply that differs, so one mismatch does not flood the output.
            if (HasFailure())
                return;
        }
    }
}

TEST_F(ReplyTables, FieldsDefinedAnewDuringALoadTakeTheValuesThatFollow)
{
    // The progress window lets other code run between lines; what it does to
    // the table's fields is seen from the next value on.
    class TRedefiningProgress : public IProgress {
    public:
        // Holds the table so it can redefine its fields from inside a load.
        explicit TRedefiningProgress(MemTable& table) : table_(table) {}
        void ShowMessageMy(const QString&, int, int, bool) override {}
        void UpdateProgress(int value) override
        {
            if (value == 10)
                table_.DefineFields({{QStringLiteral("uid"), TFieldType::String}, {QStringLiteral("id"), TFieldType::Integer}});
        }
        void Finish() override {}

    private:
        MemTable& table_;
    };
    MemTable t(QStringLiteral("t"), Sample());
    TRedefiningProgress progress(t);
    // Installed as the global window, since the load gets no window of its own but does have a
    // message.
    SetGlobalProgress(&progress);
    QStringList lines;
    for (int i = 0; i < 15; ++i)
        lines << QStringLiteral("%1\tU%1").arg(i);
    LoadTableFromText(t, lines.join(u'\n'), QStringLiteral("m"), QStringLiteral("id,uid"), nullptr, true, true);
    // Unregistered before the local window goes out of scope.
    SetGlobalProgress(nullptr);
    // Lines 11 to 14 went into the new fields by name.
    ASSERT_EQ(t.RecordCount(), 4);
    // The new definitions put uid at index 0 and id at index 1, and the name-based list follows
    // them.
    EXPECT_EQ(t.Value(0, 0).AsString(), QStringLiteral("U11"));
    EXPECT_EQ(t.Value(3, 1).AsInteger(), 14);
    EXPECT_EQ(Shown(), QStringList());
}

TEST_F(ReplyTables, ALongReplyLoadsEveryLineHoweverItsLineLengthsVary)
{
    // Without a progress bar the rows are reserved from stretches sampled
    // over a long reply: lines far shorter, or far longer, between those
    // stretches than in them still load, each into its own record.
    struct Case {
        const char* name;
        bool shortInTheGap;  // short lines in a stretch no sample covers, long ones around it; or the reverse
    };
    const Case cases[] = {{"more lines than sampled", true}, {"fewer lines than sampled", false}};
    // The reply is grown to just past this many UTF-16 units; the last line may run beyond it.
    constexpr qsizetype kReplyUnits = 200000;
    constexpr qsizetype kGapStart = 20000;  // the samples start at 0 and at about 61,000
    constexpr qsizetype kGapEnd = 55000;
    const QString longValue(3000, u'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString reply;
        QList<qsizetype> lengths;
        while (reply.size() < kReplyUnits) {
            const bool inGap = reply.size() >= kGapStart && reply.size() < kGapEnd;
            // In the first case, short lines fill the gap and long ones lie around it; in the
            // second, the reverse.
            const QString value = inGap == c.shortInTheGap ? QStringLiteral("s") : longValue;
            reply += QString::number(lengths.size()) + u'\t' + value + u'\n';
            lengths << value.size();
        }
        MemTable t(QStringLiteral("t"), Sample());
        // No progress message is given, so no bar is driven.
        LoadTableFromText(t, reply, QString(), QStringLiteral("id,spec_new"), nullptr, true, true);
        ASSERT_EQ(t.RecordCount(), lengths.size());
        for (int r = 0; r < t.RecordCount(); ++r) {
            ASSERT_EQ(t.Value(r, 0).AsInteger(), r);
            // Index 5 is spec_new, so each record must hold the exact length written for its own
            // line.
            ASSERT_EQ(t.Value(r, 5).AsString().size(), lengths[r]);
        }
    }
}
