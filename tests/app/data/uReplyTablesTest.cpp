#include "app/data/uReplyTables.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/DialogTestHook.h"
#include "core/String_Routines.h"
#include "tests/support/app/ScopedProcessState.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records what the loader asks of a progress window.
class TFakeProgress : public IProgress {
public:
    void ShowMessageMy(const QString& msg, int min, int max, bool ontop) override
    {
        calls << QStringLiteral("show %1 %2..%3 %4").arg(msg).arg(min).arg(max).arg(ontop);
    }
    void UpdateProgress(int value) override { calls << QStringLiteral("bar %1").arg(value); }
    void Finish() override { calls << QStringLiteral("finish"); }

    QStringList calls;
};

// Answers every message box with OK and keeps the texts shown.
class ReplyTables : public testing::Test {
protected:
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
    void TearDown() override
    {
        qunsetenv(kTestDialogsVariable);
        qunsetenv(kTestDialogLogVariable);
    }

    // The texts of the message boxes shown so far, as the hook logs them.
    QStringList Shown() const
    {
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

QString Row(const MemTable& t, int record)
{
    QStringList values;
    for (int f = 0; f < t.FieldCount(); ++f)
        values << t.Value(record, f).AsString();
    return values.join(QLatin1Char('|'));
}

}  // namespace

TEST_F(ReplyTables, StoresEachValueByTheFieldType)
{
    struct Case {
        const char* field;
        QString text;
        QString stored;  // AsString of the field afterwards
        const char* lang = "bg";
    };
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
        RequestContext.LoginRecord.lang = QString::fromLatin1(c.lang);
        MemTable t(QStringLiteral("t"), Sample());
        t.Append();
        TField& field = t.FieldByName(QString::fromLatin1(c.field));
        SetFieldFromText(field, c.text, true);
        EXPECT_EQ(field.AsString(), c.stored);
    }
    EXPECT_EQ(Shown(), QStringList());
}

TEST_F(ReplyTables, ReportsAValueTheFieldCannotTake)
{
    MemTable t(QStringLiteral("dbUsers"), Sample());
    t.Append();
    t.Post();  // no longer being edited: the field refuses every value
    SetFieldFromText(t.FieldByName(QStringLiteral("c_dt")), QStringLiteral("2015-05-27 14:03:09"), true);
    SetFieldFromText(t.FieldByName(QStringLiteral("uid")), QStringLiteral("a#0x9b"), true);
    SetFieldFromText(t.FieldByName(QStringLiteral("uid")), QStringLiteral("quiet"), false);
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Problem loadnig Field:\"dbUsersc_dt\", Value:\"2015-05-27 14:03:09\"."),
                                    QStringLiteral("Problem loadnig Field:\"dbUsersuid\", Value:\"a\\tb\".")}));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("uid")).IsNull());
}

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
    EXPECT_EQ(t.RecIndex(), 2);
    EXPECT_EQ(resets.count(), 1);  // a bound grid is reset once
    EXPECT_EQ(appended.count(), 0);

    EXPECT_TRUE(LoadTableFromText(t, QString(), QString(), QString(), nullptr, true, true));
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(Shown(), QStringList());
}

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
    EXPECT_EQ(Shown().size(), 3);
}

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
    LoadTableFromText(t, QStringLiteral("5\te"), QString(), QStringLiteral("id,uid"), nullptr, false, true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Row(t, 0), QStringLiteral("5|e|||||"));
}

TEST_F(ReplyTables, DrivesItsOwnProgressWindowButOnlyShowsOnOneItIsGiven)
{
    const QString reply = QStringLiteral("1\n\n3");
    TFakeProgress global;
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
    TFakeProgress given;
    LoadTableFromText(t, reply, QStringLiteral("Локално"), QString(), &given, true, true);
    EXPECT_EQ(given.calls, QStringList{QStringLiteral("show Локално 0..3 1")});
    EXPECT_EQ(global.calls, QStringList());

    // No message, no display.
    LoadTableFromText(t, reply, QString(), QString(), nullptr, true, true);
    EXPECT_EQ(global.calls, QStringList());
}
