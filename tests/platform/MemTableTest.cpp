/*
 * Tests for MemTable, an in-memory table of typed fields and records, and for TFieldValue, the
 * value held in each cell. Most tests build a small table from field definitions (AllTypes or
 * IdTitle), move it through Append or Edit, field setters, and then Post or Cancel, and read
 * records back by index or through the cursor. Table-driven cases list an input, whether the field
 * accepts it, and what it then reads as, so a new conversion rule needs only one more row. Later
 * tests cover batched change signals, tables that read some fields from a linked source table, and
 * how text fields keep their characters across edits, wide texts and runs of blanks.
 */
#include "platform/MemTable.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// One field of each TFieldType, each named by a single letter that the Case tables use to pick it,
// so renaming one breaks those cases; only the string field declares a size (10).
QList<TFieldDef> AllTypes()
{
    return {
        {QStringLiteral("s"), TFieldType::String, 10},
        {QStringLiteral("m"), TFieldType::Memo},
        {QStringLiteral("i"), TFieldType::Integer},
        {QStringLiteral("l"), TFieldType::LargeInt},
        {QStringLiteral("f"), TFieldType::Float},
        {QStringLiteral("b"), TFieldType::Boolean},
        {QStringLiteral("d"), TFieldType::DateTime},
    };
}

// A table of ids and titles, filled in order.
void Fill(MemTable& t, const QList<std::pair<int, QString>>& rows)
{
    // Each row is a full Append, set, Post cycle, so after Fill the cursor stands on the last row
    // added.
    for (const auto& [id, title] : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("id")).SetAsInteger(id);
        t.FieldByName(QStringLiteral("title")).SetAsString(title);
        t.Post();
    }
}

// Integer "id" at index 0 and text "title" (size 20) at index 1; tests read Value(r, 0) and
// Value(r, 1) by these positions.
QList<TFieldDef> IdTitle()
{
    return {{QStringLiteral("id"), TFieldType::Integer},
            {QStringLiteral("title"), TFieldType::String, 20}};
}

}  // namespace

// Every row stores one value into a fresh table and checks three things: whether SetValue accepts
// it, what the edit buffer reads, and what the posted record reads. For example, " -17" is
// accepted but "17 " is refused, and "2147483648" is refused because it is one past the 32-bit
// maximum of 2147483647.
TEST(MemTable, StoresAValueByTheFieldTypeOrRefusesIt)
{
    // Built from parts so that its text form, "2015-05-27 12:30:15", can be matched in the rows
    // below.
    const TDateTime noon = EncodeDateTime(2015, 5, 27, 12, 30, 15);
    struct Case {
        const char* field;
        TFieldValue in;
        bool accepted;
        QString asString;  // read back after storing (or the untouched value "")
    };
    // Boolean text is read case-insensitively ("TRUE", "false"), and digits count as well: "0"
    // stores False and "2" stores True. A date without a time reads back with 00:00:00, and an
    // impossible date such as 2015-02-30 is refused.
    const Case cases[] = {
        {"s", TFieldValue(42), true, QStringLiteral("42")},
        {"s", TFieldValue(2.5), true, QStringLiteral("2.5")},
        {"s", TFieldValue(true), true, QStringLiteral("True")},
        {"s", TFieldValue::FromDateTime(noon), true, QStringLiteral("2015-05-27 12:30:15")},
        {"i", TFieldValue("17"), true, QStringLiteral("17")},
        {"i", TFieldValue(" -17"), true, QStringLiteral("-17")},
        {"i", TFieldValue("+17"), true, QStringLiteral("17")},
        {"i", TFieldValue("17 "), false, QString()},
        {"i", TFieldValue("1.5"), false, QString()},
        {"i", TFieldValue("abc"), false, QString()},
        {"i", TFieldValue("2147483648"), false, QString()},
        {"i", TFieldValue(std::int64_t{3000000000}), false, QString()},
        {"i", TFieldValue(2.5), true, QStringLiteral("2")},  // half to even
        {"i", TFieldValue(3.5), true, QStringLiteral("4")},
        {"i", TFieldValue(std::nan("")), false, QString()},
        {"i", TFieldValue::FromDateTime(noon), false, QString()},
        {"i", TFieldValue(""), true, QString()},  // empty text clears
        {"l", TFieldValue("9223372036854775807"), true, QStringLiteral("9223372036854775807")},
        {"l", TFieldValue(1e19), false, QString()},
        {"f", TFieldValue("3.5"), true, QStringLiteral("3.5")},
        {"f", TFieldValue("3,5"), false, QString()},
        {"f", TFieldValue("nan"), false, QString()},
        {"f", TFieldValue(7), true, QStringLiteral("7")},
        {"b", TFieldValue("TRUE"), true, QStringLiteral("True")},
        {"b", TFieldValue("false"), true, QStringLiteral("False")},
        {"b", TFieldValue("0"), true, QStringLiteral("False")},
        {"b", TFieldValue("2"), true, QStringLiteral("True")},
        {"b", TFieldValue("yes"), false, QString()},
        {"b", TFieldValue::FromDateTime(noon), false, QString()},
        {"d", TFieldValue("2015-05-27 12:30:15"), true, QStringLiteral("2015-05-27 12:30:15")},
        {"d", TFieldValue("2015-05-27"), true, QStringLiteral("2015-05-27 00:00:00")},
        {"d", TFieldValue("2015-02-30"), false, QString()},
        {"d", TFieldValue("27.05.2015"), false, QString()},
        {"d", TFieldValue(noon), true, QStringLiteral("2015-05-27 12:30:15")},
        {"d", TFieldValue(true), false, QString()},
    };
    // A new table for each row means a refused value meets an empty field, so the expected "" also
    // shows that refusal leaves the field untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.in.AsString().toStdString());
        MemTable t(QStringLiteral("t"), AllTypes());
        t.Append();
        TField& field = t.FieldByName(QString::fromLatin1(c.field));
        // SetValue reports acceptance as a bool rather than throwing.
        EXPECT_EQ(field.SetValue(c.in), c.accepted);
        EXPECT_EQ(field.AsString(), c.asString);
        t.Post();
        // Reading through Fields(index) after Post checks the stored record, not just the edit
        // buffer.
        EXPECT_EQ(t.Fields(field.Index()).AsString(), c.asString);
        // In every row, whether accepted, cleared or refused, the field's value carries the
        // field's own type.
        EXPECT_EQ(field.Value().Type(), field.DataType());
    }
}

// None of the As* readers fails: an unreadable value falls back to 0, 0.0, false or an empty text.
// Out-of-range numbers are clamped, so 5000000000 and 1e12 both read as 2147483647 through
// AsInteger. "12" reads as true, but "true" reads as 0 through AsInteger and as true through
// AsBoolean.
TEST(MemTable, ReadsEveryValueAsEveryTypeWithoutFailing)
{
    struct Case {
        TFieldValue value;
        QString asString;
        int asInteger;
        double asFloat;
        bool asBoolean;
        TDateTime asDateTime;
    };
    // The date 2000-01-01 reads as day 36526, and the date-time 36526.75 reads as 18:00 on that
    // day and as 36526 through AsInteger.
    const Case cases[] = {
        {TFieldValue(), QString(), 0, 0.0, false, 0.0},
        {TFieldValue("abc"), QStringLiteral("abc"), 0, 0.0, false, 0.0},
        {TFieldValue("3,5"), QStringLiteral("3,5"), 0, 0.0, false, 0.0},
        {TFieldValue("12"), QStringLiteral("12"), 12, 12.0, true, 0.0},
        {TFieldValue("true"), QStringLiteral("true"), 0, 0.0, true, 0.0},
        {TFieldValue("2000-01-01"), QStringLiteral("2000-01-01"), 0, 0.0, false, 36526.0},
        {TFieldValue(std::int64_t{5000000000}), QStringLiteral("5000000000"), 2147483647, 5e9, true, 5e9},
        {TFieldValue(-2.5), QStringLiteral("-2.5"), -2, -2.5, true, -2.5},
        {TFieldValue(std::nan("")), QStringLiteral("NAN"), 0, std::nan(""), false, std::nan("")},
        {TFieldValue(1e12), QStringLiteral("1000000000000"), 2147483647, 1e12, true, 1e12},
        {TFieldValue(false), QStringLiteral("False"), 0, 0.0, false, 0.0},
        {TFieldValue::FromDateTime(36526.75), QStringLiteral("2000-01-01 18:00:00"), 36526, 36526.75, true, 36526.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asString.toStdString());
        EXPECT_EQ(c.value.AsString(), c.asString);
        EXPECT_EQ(c.value.AsInteger(), c.asInteger);
        // NaN compares unequal to itself, so EXPECT_EQ cannot check it. The date check is skipped
        // in that row for the same reason.
        if (std::isnan(c.asFloat)) {
            EXPECT_TRUE(std::isnan(c.value.AsFloat()));
        } else {
            EXPECT_EQ(c.value.AsFloat(), c.asFloat);
            EXPECT_EQ(c.value.AsDateTime(), c.asDateTime);
        }
        EXPECT_EQ(c.value.AsBoolean(), c.asBoolean);
    }
}

// The declared size of 10 is kept as metadata only and does not cut stored texts.
TEST(MemTable, KeepsTextsLongerThanTheDeclaredSize)
{
    // Two device ids alike in their first ten characters stay two ids.
    MemTable t(QStringLiteral("t"), {{QStringLiteral("uid"), TFieldType::String, 10}});
    const QString a = QStringLiteral("0123456789-first");
    const QString b = QStringLiteral("0123456789-second");
    for (const QString& uid : {a, b}) {
        t.Append();
        EXPECT_TRUE(t.FieldByName(QStringLiteral("uid")).SetAsString(uid));
        t.Post();
    }
    // Locate compares the full text. If texts were cut to ten characters, both records would match
    // and looking up b would land on record 0.
    ASSERT_TRUE(t.Locate(QStringLiteral("uid"), a));
    EXPECT_EQ(t.RecIndex(), 0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("uid")).AsString(), a);
    ASSERT_TRUE(t.Locate(QStringLiteral("uid"), b));
    EXPECT_EQ(t.RecIndex(), 1);
    // Size still reports the declared 10 even though the stored texts are longer.
    EXPECT_EQ(t.FieldByName(QStringLiteral("uid")).Size(), 10);
}

TEST(MemTable, WalksRecordsWithFirstNextAndEof)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    // On an empty table, First sets both Eof and Bof.
    t.First();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName(QStringLiteral("id")).AsInteger(), 0);  // empty table reads empty values

    Fill(t, {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}});
    QList<int> seen;
    // Next past the last record sets Eof but leaves the cursor on that last record, which is what
    // the RecIndex check of 2 below relies on.
    for (t.First(); !t.Eof(); t.Next())
        seen.append(t.FieldByName(QStringLiteral("id")).AsInteger());
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(t.RecIndex(), 2);

    seen.clear();
    // The mirror walk: Prior before the first record sets Bof.
    for (t.Last(); !t.Bof(); t.Prior())
        seen.append(t.FieldByName(QStringLiteral("id")).AsInteger());
    EXPECT_EQ(seen, (QList<int>{3, 2, 1}));

    // An index past the end is clamped to the last record, so 99 becomes 2.
    t.SetRecIndex(99);
    EXPECT_EQ(t.RecIndex(), 2);
}

TEST(MemTable, AppendEditPostAndCancel)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    // This reference is held across Edit, Post, Append and Cancel. The test relies on one field
    // object that always reads the current buffer or record.
    TField& id = t.FieldByName(QStringLiteral("id"));

    // Edit on an empty table starts a record, as the reply loader relies on.
    t.Edit();
    // Because the table is empty, Edit switches to Insert rather than Edit state.
    EXPECT_EQ(t.State(), TDataSetState::Insert);
    id.SetAsInteger(5);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);

    Fill(t, {{6, QStringLiteral("x")}});
    t.First();
    t.Edit();
    id.SetAsInteger(50);
    EXPECT_EQ(id.AsInteger(), 50);               // the buffer is read while editing
    EXPECT_EQ(t.Value(0, id.Index()).AsInteger(), 5);  // the record only after Post
    t.Next();                                    // moving posts the edit
    EXPECT_EQ(t.Value(0, id.Index()).AsInteger(), 50);
    EXPECT_EQ(t.RecIndex(), 1);

    t.Edit();
    id.SetAsInteger(60);
    // Cancel drops the buffered 60, and the field reads the stored 6 again.
    t.Cancel();
    EXPECT_EQ(id.AsInteger(), 6);

    t.Append();
    id.SetAsInteger(7);
    // Cancelling an append leaves no record behind and returns the cursor to the record it was on,
    // record 1.
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.RecIndex(), 1);

    // Outside Append and Edit nothing can be written.
    EXPECT_FALSE(id.SetAsInteger(8));
    // The refused write leaves the stored 6 unchanged.
    EXPECT_EQ(id.AsInteger(), 6);
}

TEST(MemTable, LocatesByOneOrMoreFieldsAndStaysPutWhenNothingMatches)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    // The records are (1,a), (2,b) and (2,c), so id 2 matches two records and Locate must pick the
    // earlier one.
    Fill(t, {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {2, QStringLiteral("c")}});
    t.First();

    struct Case {
        QStringList fields;
        QList<TFieldValue> keys;
        int found;  // -1: not found
    };
    // A field name list and a key list of different lengths, or an unknown field name, gives a
    // plain false rather than an error.
    const Case cases[] = {
        {{QStringLiteral("id")}, {TFieldValue(2)}, 1},
        {{QStringLiteral("ID")}, {TFieldValue("2")}, 1},  // names ignore case; keys convert
        {{QStringLiteral("id"), QStringLiteral("title")}, {TFieldValue(2), TFieldValue("c")}, 2},
        {{QStringLiteral("title")}, {TFieldValue("C")}, -1},  // values compare exactly
        {{QStringLiteral("id")}, {TFieldValue("two")}, -1},
        {{QStringLiteral("id")}, {TFieldValue(9)}, -1},
        {{QStringLiteral("nope")}, {TFieldValue(1)}, -1},
        {{QStringLiteral("id"), QStringLiteral("title")}, {TFieldValue(1)}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.join(QLatin1Char(',')).toStdString());
        // Each case restarts at record 0 because a failed Locate must leave the cursor where it
        // was, and the expected index for a miss is 0.
        t.First();
        EXPECT_EQ(t.Locate(c.fields, c.keys), c.found >= 0);
        EXPECT_EQ(t.RecIndex(), c.found >= 0 ? c.found : 0);
    }
}

TEST(MemTable, FindsFieldsByNameAndSurvivesWrongNames)
{
    MemTable t(QStringLiteral("dbUsers"), IdTitle());
    // FindField returns nullptr for an unknown name, while FieldByName always returns a field
    // object.
    ASSERT_NE(t.FindField(QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(t.FindField(QStringLiteral("TITLE"))->FieldName(), QStringLiteral("title"));
    // Name() joins the table name and the field name without a separator: "dbUsers" and "title"
    // give "dbUserstitle".
    EXPECT_EQ(t.FieldByName(QStringLiteral("title")).Name(), QStringLiteral("dbUserstitle"));
    EXPECT_EQ(t.FindField(QStringLiteral("missing")), nullptr);

    Fill(t, {{1, QStringLiteral("a")}});
    t.Edit();
    TField& missing = t.FieldByName(QStringLiteral("missing"));
    EXPECT_FALSE(missing.SetAsString(QStringLiteral("x")));
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(missing.AsString(), QString());
}

TEST(MemTable, FindsEachOfManyFieldsByNameWhateverTheCaseOfItsLatinLetters)
{
    // Enough names that many share a first place in the name index.
    constexpr int kFields = 3000;
    // Even-numbered fields are named by the bare number and odd-numbered ones "Col" plus the
    // number, e.g. "0", "Col1", "2", "Col3".
    QList<TFieldDef> defs;
    for (int f = 0; f < kFields; ++f)
        defs.append(
            {f % 2 ? QStringLiteral("Col%1").arg(f) : QString::number(f), TFieldType::String});
    // "ä" and "Ä" are separate fields (index 3000 and 3001), because case is folded only for a to
    // z.
    defs.append({QStringLiteral("ä"), TFieldType::Integer});
    defs.append({QStringLiteral("Ä"), TFieldType::Float});
    MemTable t(QStringLiteral("t"), defs);
    ASSERT_EQ(t.FieldCount(), kFields + 2);
    for (int f = 0; f < kFields; ++f) {
        const QString& name = defs[f].name;
        // For purely numeric names, toLower and toUpper change nothing, so those lookups test
        // exact matching.
        ASSERT_EQ(t.FieldIndex(name.toLower()), f) << name.toStdString();
        ASSERT_EQ(t.FieldIndex(name.toUpper()), f) << name.toStdString();
    }
    // Only a-z match in either case.
    EXPECT_EQ(t.FieldIndex(QStringLiteral("ä")), kFields);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("Ä")), kFields + 1);
    // "Col2" is missing because field 2 is named "2"; "col" is only a prefix of other names;
    // "30000" is past the last number used; and the empty name matches nothing.
    for (const QString& missing :
         {QStringLiteral("Col2"), QStringLiteral("col"), QStringLiteral("30000"), QString()})
        EXPECT_EQ(t.FieldIndex(missing), -1) << missing.toStdString();
    // A default-constructed table has no fields, so every lookup gives -1.
    EXPECT_EQ(MemTable().FieldIndex(QStringLiteral("a")), -1);
}

TEST(MemTable, AFieldObjectIsOnePerFieldAndFollowsTheDefinitions)
{
    MemTable t(QStringLiteral("t"), {{QStringLiteral("id"), TFieldType::Integer},
                                     {QStringLiteral("title"), TFieldType::String, 20,
                                      QStringLiteral("Заглавие"), TFieldAlignment::Center}});
    TField& title = t.Fields(1);
    // DisplayText passes values through this hook, so DisplayText("a") gives "<a>".
    title.SetOnGetText(
        [](const TFieldValue& v) { return QStringLiteral("<%1>").arg(v.AsString()); });
    EXPECT_EQ(t.FindField(QStringLiteral("TITLE")), &title);
    EXPECT_EQ(&t.FieldByName(QStringLiteral("title")), &title);
    EXPECT_EQ(title.DisplayText(TFieldValue(QStringLiteral("a"))), QStringLiteral("<a>"));
    EXPECT_EQ(title.DisplayLabel(), QStringLiteral("Заглавие"));
    EXPECT_EQ(title.Alignment(), TFieldAlignment::Center);
    EXPECT_EQ(title.Size(), 20);
    EXPECT_EQ(t.FieldDefinition(1).displayLabel, QStringLiteral("Заглавие"));
    // Unlike FieldByName, index-based access throws std::out_of_range for a bad index.
    EXPECT_THROW(t.Fields(2), std::out_of_range);
    EXPECT_THROW(t.FieldDefinition(-1), std::out_of_range);

    // Defined anew: the objects asked for then read the new fields.
    ASSERT_TRUE(t.DefineFields(
        {{QStringLiteral("title"), TFieldType::Float}, {QStringLiteral("id"), TFieldType::Memo}}));
    TField& again = t.FieldByName(QStringLiteral("title"));
    EXPECT_EQ(again.Index(), 0);
    EXPECT_EQ(again.DataType(), TFieldType::Float);
    // The label falls back to the field name, and a Float field with no alignment given gets
    // Right.
    EXPECT_EQ(again.DisplayLabel(), QStringLiteral("title"));
    EXPECT_EQ(again.Alignment(), TFieldAlignment::Right);
    // The text hook set on the earlier title field does not carry over to the new definition: 2.5
    // displays as plain "2.5".
    EXPECT_EQ(again.DisplayText(TFieldValue(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(t.Fields(1).DataType(), TFieldType::Memo);
}

TEST(MemTable, RefusesFieldDefinitionsWithRepeatedOrEmptyNames)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    Fill(t, {{1, QStringLiteral("a")}});
    // Names are compared case-insensitively, so "a" and "A" count as a repeat.
    EXPECT_FALSE(t.DefineFields({{QStringLiteral("a"), TFieldType::Integer}, {QStringLiteral("A"), TFieldType::Memo}}));
    EXPECT_FALSE(t.DefineFields({{QString(), TFieldType::Integer}}));
    // A refused definition keeps both the old fields and the old records.
    EXPECT_EQ(t.FieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("title")}));
    EXPECT_EQ(t.RecordCount(), 1);

    EXPECT_TRUE(t.DefineFields({{QStringLiteral("x"), TFieldType::Float}}));
    EXPECT_EQ(t.FieldNames(), QStringList{QStringLiteral("x")});
    // An accepted definition drops every record, so the count goes from 1 to 0.
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST(MemTable, BatchEndsInOneResetAndOnlyWhenSomethingChanged)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    // These four spies count each signal so the test can show which ones a batch holds back.
    QSignalSpy resets(&t, &MemTable::recordsReset);
    QSignalSpy appended(&t, &MemTable::recordAppended);
    QSignalSpy changed(&t, &MemTable::recordChanged);
    QSignalSpy scrolled(&t, &MemTable::afterScroll);

    // DisableControls nests as a counter: two calls need two EnableControls before the batch ends.
    t.DisableControls();
    t.DisableControls();
    t.EmptyTable();
    for (int i = 0; i < 100; ++i)
        Fill(t, {{i, QStringLiteral("r")}});
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("first"));
    t.Post();
    t.EnableControls();
    EXPECT_EQ(resets.count(), 0);  // still inside the outer batch
    t.EnableControls();
    // Ending the outermost batch emits one recordsReset in place of the 100 appends and the edit
    // made inside it.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(appended.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_GT(scrolled.count(), 0);  // scroll handlers run inside batches too

    t.DisableControls();
    t.First();
    t.Next();
    t.EnableControls();
    EXPECT_EQ(resets.count(), 1);  // moving changes no data
    t.EnableControls();            // one more than disabled: ignored
    EXPECT_FALSE(t.ControlsDisabled());

    // Outside a batch, each change emits its own signal at once.
    Fill(t, {{500, QStringLiteral("new")}});
    ASSERT_EQ(appended.count(), 1);
    // The signal carries the new record's index: records 0 to 99 already exist, so this one is
    // 100.
    EXPECT_EQ(appended.at(0).at(0).toInt(), 100);
    t.Edit();
    t.FieldByName(QStringLiteral("id")).SetAsInteger(501);
    t.Post();
    ASSERT_EQ(changed.count(), 1);
    // The edit was made on record 100, where the cursor stayed after Fill, and recordChanged
    // carries that index.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 100);
    t.Edit();
    t.Cancel();
    // Edit followed by Cancel changes no data and emits no recordChanged.
    EXPECT_EQ(changed.count(), 1);
}

TEST(MemTable, AValueKeepsItsTypeAndContentThroughCopiesAndMoves)
{
    // Texts and numbers share a value's room; every change between them must
    // leave the right one alive (the sanitizers see a text lost or freed twice).
    const QList<TFieldValue> values = {
        TFieldValue(),
        TFieldValue::Null(TFieldType::Memo),
        TFieldValue::Null(TFieldType::Float),
        TFieldValue::Null(TFieldType::Integer),
        TFieldValue(QStringLiteral("текст, който не е кратък")),
        TFieldValue(QString()),
        TFieldValue(-7),
        TFieldValue(std::int64_t{1} << 40),
        TFieldValue(2.5),
        TFieldValue(true),
        TFieldValue::FromDateTime(36526.75),
    };
    // Every ordered pair of the 11 values is tried (121 cases), so each kind is written over each
    // other kind, e.g. a text over an integer or a null Float over a text.
    for (const TFieldValue& from : values) {
        for (const TFieldValue& to : values) {
            SCOPED_TRACE(from.AsString().toStdString() + " over " + to.AsString().toStdString());
            // Starting from `to` makes the assignment replace a live value rather than fill an
            // empty one.
            TFieldValue copied = to;
            copied = from;
            EXPECT_EQ(copied, from);
            EXPECT_EQ(copied.Type(), from.Type());
            EXPECT_EQ(copied.AsString(), from.AsString());

            TFieldValue source = from;
            TFieldValue moved = to;
            // After the move only `moved` is checked; `source` is left in its moved-from state.
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            EXPECT_EQ(moved.AsString(), from.AsString());

            TFieldValue constructed(std::move(moved));
            EXPECT_EQ(constructed, from);
            const TFieldValue& self = constructed;
            // Assigning a value to itself must leave its content intact.
            constructed = self;
            EXPECT_EQ(constructed, from);
        }
    }
}

// The copy and move forms of SetValue must agree on both acceptance and the stored result,
// including nulls, NaN and infinite date-times.
TEST(MemTable, TakingAValueOverStoresWhatConvertingItWould)
{
    const TDateTime noon = EncodeDateTime(2015, 5, 27, 12, 30, 15);
    struct Case {
        const char* field;
        TFieldValue in;
    };
    const Case cases[] = {
        {"s", TFieldValue(QStringLiteral("x"))},
        {"s", TFieldValue()},
        {"s", TFieldValue(42)},
        {"m", TFieldValue(QStringLiteral("x"))},  // any text goes to a memo as it is
        {"m", TFieldValue::Null(TFieldType::String)},
        {"i", TFieldValue(17)},
        {"i", TFieldValue(std::int64_t{3000000000})},
        {"i", TFieldValue(QStringLiteral("17"))},
        {"i", TFieldValue::Null(TFieldType::Integer)},
        {"l", TFieldValue(std::int64_t{1} << 40)},
        {"l", TFieldValue(5)},
        {"f", TFieldValue(std::nan(""))},
        {"f", TFieldValue(2.5)},
        {"b", TFieldValue(true)},
        {"b", TFieldValue(2)},
        {"d", TFieldValue::FromDateTime(noon)},
        {"d", TFieldValue::FromDateTime(std::nan(""))},  // no number of days
        {"d", TFieldValue::FromDateTime(HUGE_VAL)},
        {"d", TFieldValue::Null(TFieldType::DateTime)},
        {"d", TFieldValue(noon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.in.AsString().toStdString());
        MemTable converted(QStringLiteral("t"), AllTypes());
        MemTable taken(QStringLiteral("t"), AllTypes());
        converted.Append();
        taken.Append();
        const QString name = QString::fromLatin1(c.field);
        const TFieldValue in = c.in;
        // A const lvalue argument takes the copying form of SetValue.
        const bool convertedAccepted = converted.FieldByName(name).SetValue(in);
        TFieldValue moved = c.in;
        // std::move takes the moving form, and its acceptance must match the copying form's.
        EXPECT_EQ(taken.FieldByName(name).SetValue(std::move(moved)), convertedAccepted);
        converted.Post();
        taken.Post();
        // Both tables are read from posted record 0, so the comparison covers the stored values
        // and not only the buffers.
        const TFieldValue& a = converted.Value(0, converted.FieldByName(name).Index());
        const TFieldValue& b = taken.Value(0, taken.FieldByName(name).Index());
        EXPECT_EQ(b.Type(), a.Type());
        EXPECT_EQ(b.IsNull(), a.IsNull());
        EXPECT_EQ(b.AsString(), a.AsString());  // "NAN" too, which compares unequal to itself
    }
}

TEST(MemTable, RoomReservedAheadKeepsEveryRecordAndTheOneBeingAppended)
{
    MemTable t(QStringLiteral("t"), IdTitle());
    // Exactly two records are reserved, so the third append goes past the reserved room.
    t.ReserveRecords(2);
    Fill(t, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    // Growing while a record is being appended keeps that record.
    t.Append();
    t.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("three"));
    // The title "three" is in the open append buffer while room grows, and the later checks show
    // it survives.
    t.ReserveRecords(100);
    t.ReserveRecords(1);  // less than there is: nothing changes
    t.FieldByName(QStringLiteral("id")).SetAsInteger(3);
    t.Post();
    // Filling up to 200 records goes past the 100 reserved, so room also grows during ordinary
    // appends.
    for (int id = 4; id <= 200; ++id)
        Fill(t, {{id, QStringLiteral("r") + QString::number(id)}});
    ASSERT_EQ(t.RecordCount(), 200);
    EXPECT_EQ(t.Value(1, 1).AsString(), QStringLiteral("two"));
    EXPECT_EQ(t.Value(2, 1).AsString(), QStringLiteral("three"));
    EXPECT_EQ(t.Value(199, 0).AsInteger(), 200);

    // Emptied and filled again; an append given up and a table dropped
    // while appending release their texts (the sanitizers would say).
    t.EmptyTable();
    Fill(t, {{9, QStringLiteral("again")}});
    t.Append();
    t.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("dropped"));
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, 1).AsString(), QStringLiteral("again"));
    t.Append();
    // The test ends with this append still open, so the table is destroyed mid-append.
    t.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("left behind"));
}

TEST(MemTable, ATextSetFromElsewhereIsTheRecordsOwn)
{
    // The record buffer writes such a text into the room the previous
    // record's text left: a value read before must keep what it read, and a
    // new record must start without the old text.
    MemTable t(QStringLiteral("t"), IdTitle());
    TField& title = t.FieldByName(QStringLiteral("title"));
    // Two texts split by a tab: first(5) views "first", and sliced(6) skips "first" and the tab to
    // view "секунда".
    const QString reply = QStringLiteral("first\tсекунда");
    t.Append();
    EXPECT_TRUE(t.SetFieldText(1, QStringView(reply).first(5)));
    // This value is copied while "first" is in the buffer and must still read "first" after the
    // next text is written.
    const TFieldValue seen = title.Value();
    t.Post();
    t.Append();
    // A new append starts with a null title rather than the text written before.
    EXPECT_TRUE(title.IsNull());
    EXPECT_TRUE(t.SetFieldText(1, QStringView(reply).sliced(6)));
    EXPECT_EQ(seen.AsString(), QStringLiteral("first"));
    t.Post();
    t.Append();
    EXPECT_TRUE(t.SetFieldText(1, QStringView()));  // an empty text, not null
    t.Post();
    EXPECT_EQ(t.Value(0, 1).AsString(), QStringLiteral("first"));
    EXPECT_EQ(t.Value(1, 1).AsString(), QStringLiteral("секунда"));
    // An empty view stores an empty, non-null text.
    EXPECT_FALSE(t.Value(2, 1).IsNull());

    // Outside an append it does what setting the value does.
    EXPECT_FALSE(t.SetFieldText(1, u"browsing"));
    t.SetRecIndex(0);
    t.Edit();
    EXPECT_TRUE(t.SetFieldText(1, u"edited"));
    // Text set this way is converted to the field's type, so "7" stores integer 7 in the id field.
    EXPECT_TRUE(t.SetFieldText(0, u"7"));
    t.Post();
    EXPECT_EQ(t.Value(0, 1).AsString(), QStringLiteral("edited"));
    EXPECT_EQ(t.Value(0, 0).AsInteger(), 7);
    // IdTitle has only fields 0 and 1, so field 2 is refused.
    EXPECT_FALSE(t.SetFieldText(2, u"no such field"));
}

namespace {

// Objects and a list of some of them that reads their ids and titles.
struct TLinkedPair {
    // Fills the source with ids 10, 20 and 30 and links the list's id and title to it. The list's
    // label stays its own field.
    TLinkedPair()
    {
        Fill(objects, {{10, QStringLiteral("ten")}, {20, QStringLiteral("twenty")}, {30, QStringLiteral("thirty")}});
        EXPECT_TRUE(list.LinkFields(&objects, {QStringLiteral("id"), QStringLiteral("title")}));
    }
    // AppendLinked starts a list record tied to the given source record. Only the label is written
    // here; id and title come from the source.
    void Add(int objectRecord, const QString& label)
    {
        list.AppendLinked(objectRecord);
        list.FieldByName(QStringLiteral("label")).SetAsString(label);
        list.Post();
    }

    // Declared before list, so objects is constructed first and destroyed last.
    MemTable objects{QStringLiteral("objects"), IdTitle()};
    // Field order is id 0, label 1, title 2, which the Value(r, f) checks in the tests below use.
    MemTable list{QStringLiteral("list"),
                  {{QStringLiteral("id"), TFieldType::Integer},
                   {QStringLiteral("label"), TFieldType::String, 10},
                   {QStringLiteral("title"), TFieldType::String, 20}}};
};

}  // namespace

TEST(MemTable, ALinkedTableReadsItsSourcesRecordsAndHoldsOnlyItsOwnFields)
{
    TLinkedPair p;
    // List record 0 stands for source record 2 (id 30), and list record 1 for source record 0 (id
    // 10).
    p.Add(2, QStringLiteral("last"));
    p.Add(0, QStringLiteral("first"));
    ASSERT_EQ(p.list.RecordCount(), 2);
    EXPECT_EQ(p.list.Value(0, 0).AsInteger(), 30);
    EXPECT_EQ(p.list.Value(0, 2).AsString(), QStringLiteral("thirty"));
    EXPECT_EQ(p.list.Value(1, 1).AsString(), QStringLiteral("first"));
    EXPECT_EQ(p.list.LinkedRecord(0), 2);
    // An index with no list record gives -1.
    EXPECT_EQ(p.list.LinkedRecord(2), -1);
    EXPECT_TRUE(p.list.FieldByName(QStringLiteral("title")).IsLinked());
    EXPECT_FALSE(p.list.FieldByName(QStringLiteral("label")).IsLinked());

    // What the source holds now is what the list reads.
    p.objects.SetRecIndex(0);
    p.objects.Edit();
    p.objects.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("TEN"));
    p.objects.Post();
    EXPECT_EQ(p.list.Value(1, 2).AsString(), QStringLiteral("TEN"));

    // The list's cursor, edits, lookups and appends work on its own records;
    // a linked field refuses values.
    ASSERT_TRUE(p.list.Locate(QStringLiteral("id"), TFieldValue(10)));
    EXPECT_EQ(p.list.RecIndex(), 1);
    p.list.Edit();
    // A linked field refuses writes even in Edit state, and it keeps reading the source's "TEN".
    EXPECT_FALSE(p.list.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("mine")));
    EXPECT_EQ(p.list.FieldByName(QStringLiteral("title")).AsString(), QStringLiteral("TEN"));
    EXPECT_TRUE(p.list.FieldByName(QStringLiteral("label")).SetAsString(QStringLiteral("edited")));
    p.list.Post();
    EXPECT_EQ(p.list.Value(1, 1).AsString(), QStringLiteral("edited"));
    p.list.AppendLinked(1);
    // The linked id is readable from the append buffer before Post.
    EXPECT_EQ(p.list.FieldByName(QStringLiteral("id")).AsInteger(), 20);  // read while appending
    p.list.Cancel();
    EXPECT_EQ(p.list.RecordCount(), 2);
}

TEST(MemTable, LinkingRefusesFieldsTheTablesDoNotShare)
{
    struct Case {
        const char* name;
        QStringList linked;
    };
    // Each case makes linking fail for a different reason: "speed" is not in the list, "label" is
    // not in the source, and "kind" is an integer in the source but a text in the list.
    const Case cases[] = {
        {"not in the list", {QStringLiteral("id"), QStringLiteral("speed")}},
        {"not in the source", {QStringLiteral("label")}},
        {"of another type", {QStringLiteral("kind")}},
    };
    MemTable objects(QStringLiteral("objects"), {{QStringLiteral("id"), TFieldType::Integer},
                                                 {QStringLiteral("speed"), TFieldType::Float},
                                                 {QStringLiteral("kind"), TFieldType::Integer}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable list(QStringLiteral("list"), {{QStringLiteral("id"), TFieldType::Integer},
                                               {QStringLiteral("label"), TFieldType::String},
                                               {QStringLiteral("kind"), TFieldType::String}});
        list.Append();
        list.FieldByName(QStringLiteral("id")).SetAsInteger(1);
        list.Post();
        // A refused link changes nothing: there is no source, no field is linked, and the list's
        // own record remains.
        EXPECT_FALSE(list.LinkFields(&objects, c.linked));
        EXPECT_EQ(list.LinkedSource(), nullptr);
        EXPECT_FALSE(list.FieldByName(QStringLiteral("id")).IsLinked());
        EXPECT_EQ(list.RecordCount(), 1);
    }
    MemTable self(QStringLiteral("self"), IdTitle());
    // A table cannot link to itself or to no source.
    EXPECT_FALSE(self.LinkFields(&self, {QStringLiteral("id")}));
    EXPECT_FALSE(self.LinkFields(nullptr, {}));
}

TEST(MemTable, ALinkedTableLosesItsRecordsWithTheSourcesAndOutlivesIt)
{
    auto p = std::make_unique<TLinkedPair>();
    p->Add(1, QStringLiteral("a"));
    QSignalSpy resets(&p->list, &MemTable::recordsReset);
    // Emptying the source must leave this version as it is; redefining its fields must change it.
    const int version = p->objects.FieldsVersion();

    // Emptied: the records the list stood for are gone.
    p->objects.EmptyTable();
    EXPECT_EQ(p->list.RecordCount(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(p->objects.FieldsVersion(), version);

    // Fields defined anew: a linked field reads the field of its name, or null.
    Fill(p->objects, {{5, QStringLiteral("five")}});
    p->Add(0, QStringLiteral("b"));
    // "TITLE" still matches the list's "title" because names ignore case, but id is now Float
    // while the list's id is Integer.
    EXPECT_TRUE(p->objects.DefineFields({{QStringLiteral("TITLE"), TFieldType::String},
                                         {QStringLiteral("id"), TFieldType::Float}}));
    EXPECT_NE(p->objects.FieldsVersion(), version);
    // Fill with no rows adds nothing. The Edit below then starts a record on the empty source, as
    // Edit does on any empty table.
    Fill(p->objects, {});
    p->objects.Edit();
    p->objects.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("new"));
    p->objects.Post();
    p->Add(0, QStringLiteral("c"));
    EXPECT_EQ(p->list.Value(0, 2).AsString(), QStringLiteral("new"));
    EXPECT_TRUE(p->list.Value(0, 0).IsNull());  // "id" is no integer there any more

    // The source gone: the list is a table of its own, empty.
    MemTable& list = p->list;
    auto objects = std::make_unique<MemTable>(QStringLiteral("other"), IdTitle());
    // Linking to another source replaces the old link. The result is not checked here.
    list.LinkFields(objects.get(), {QStringLiteral("id")});
    Fill(*objects, {{1, QStringLiteral("x")}});
    list.AppendLinked(0);
    list.Post();
    // Destroying the source unlinks the list, drops its records and turns id back into the list's
    // own, writable field.
    objects.reset();
    EXPECT_EQ(list.LinkedSource(), nullptr);
    EXPECT_EQ(list.RecordCount(), 0);
    EXPECT_FALSE(list.FieldByName(QStringLiteral("id")).IsLinked());
    list.Append();
    EXPECT_TRUE(list.FieldByName(QStringLiteral("id")).SetAsInteger(4));
    list.Post();
    EXPECT_EQ(list.Value(0, 0).AsInteger(), 4);

    // A list that goes first leaves its source as it was.
    auto listFirst = std::make_unique<TLinkedPair>();
    listFirst->Add(0, QStringLiteral("d"));
    MemTable* source = &listFirst->objects;
    {
        // A second table links to the same source and is destroyed at the end of this block, while
        // the source stays in use.
        MemTable other(QStringLiteral("other"), IdTitle());
        EXPECT_TRUE(other.LinkFields(source, {QStringLiteral("id")}));
    }
    // After that other table is gone, emptying the source still empties listFirst's list.
    source->EmptyTable();
    EXPECT_EQ(listFirst->list.RecordCount(), 0);
}

TEST(MemTable, TextsReadBackAsWrittenWhateverTheirCharactersAndLength)
{
    // Latin-1 texts first, so that the Cyrillic one after them changes how
    // the field keeps its characters; the long one is past what a record's
    // place in them can say.
    const QString longText = QString(1 << 24, QLatin1Char('x')) + QStringLiteral("край");
    struct Row {
        const char* name;
        TFieldValue value;
    };
    const Row rows[] = {
        {"null", TFieldValue()},
        {"empty", TFieldValue(QString())},
        {"ascii", TFieldValue(QStringLiteral("Hristo Botev 12"))},
        {"latin-1", TFieldValue(QStringLiteral("caf\u00e9 \u00ff"))},
        {"cyrillic", TFieldValue(QStringLiteral("Христо Ботев 12"))},
        {"ascii after cyrillic", TFieldValue(QStringLiteral("abc"))},
        {"latin-1 after cyrillic", TFieldValue(QStringLiteral("\u00e9t\u00e9"))},
        {"outside the basic plane", TFieldValue(QStringLiteral("\U0001F69A"))},
        {"a lone surrogate", TFieldValue(QString(QChar(0xD83D)) + QStringLiteral("x"))},
        {"long", TFieldValue(longText)},
        {"after the long", TFieldValue(QStringLiteral("след"))},
    };
    MemTable t(QStringLiteral("t"), IdTitle());
    int id = 0;
    // Rows are added in order, so each record's id equals its row index.
    for (const Row& row : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("id")).SetAsInteger(id++);
        t.FieldByName(QStringLiteral("title")).SetValue(row.value);
        t.Post();
    }
    for (int r = 0; r < t.RecordCount(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name);
        const TFieldValue value = t.Value(r, 1);
        EXPECT_EQ(value.Type(), TFieldType::String);
        EXPECT_EQ(value.IsNull(), row.value.IsNull());
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing the
        // 16-million-character text.
        EXPECT_TRUE(value.AsString() == row.value.AsString());
        // The cursor is on the last record, yet Locate must still find row r, so it searches from
        // the start. Row 0 (null) and row 1 (empty) must each find only their own record.
        t.Last();
        ASSERT_TRUE(t.Locate(QStringLiteral("title"), row.value));
        EXPECT_EQ(t.RecIndex(), r);
    }
    t.First();
    // Neither a prefix of a stored text nor the long text less its last character may match.
    EXPECT_FALSE(t.Locate(QStringLiteral("title"), TFieldValue(QStringLiteral("Hristo Botev 1"))));
    EXPECT_FALSE(t.Locate(QStringLiteral("title"), TFieldValue(longText.left(longText.size() - 1))));
}

TEST(MemTable, TextsEditedOverAndOverKeepEveryRecordsValue)
{
    // Edited texts leave their old characters behind until the field moves
    // its texts together; each record must still read its own.
    MemTable t(QStringLiteral("t"), IdTitle());
    constexpr int kRecords = 300;
    QStringList expected;
    for (int r = 0; r < kRecords; ++r) {
        expected << QStringLiteral("record %1").arg(r);
        Fill(t, {{r, expected.back()}});
    }
    TField& title = t.FieldByName(QStringLiteral("title"));
    // Each round edits every third record, starting at round % 3, so over 40 rounds every record
    // is edited about 13 times.
    for (int round = 0; round < 40; ++round) {
        for (int r = round % 3; r < kRecords; r += 3) {
            t.SetRecIndex(r);
            t.Edit();
            QString text;
            if ((r + round) % 11 == 0)
                text = QString();  // empty
            else if (round == 25 && r == 100)
                text = QStringLiteral("запис %1").arg(r);  // the field turns wide midway
            else
                text = QString((r * 7 + round) % 60 + 1, QChar(u'a' + round % 26)) + QString::number(r);
            EXPECT_TRUE(title.SetAsString(text));
            expected[r] = text;
            // Some texts are cleared right after being set, e.g. r = 12 in round 1 since 13
            // divides 13. The record must then read empty.
            if ((r + round) % 13 == 0) {
                EXPECT_TRUE(title.Clear());
                expected[r] = QString();
            }
            t.Post();
        }
    }
    for (int r = 0; r < kRecords; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t.Value(r, 0).AsInteger(), r);
        EXPECT_EQ(t.Value(r, 1).AsString(), expected[r]);
    }
}

TEST(MemTable, RecordsOfBlanksBeforeTheFirstTextReadBackAsWritten)
{
    // A field keeps a leading run of like blanks as a count; whatever ends
    // the run (a text, the other kind of blank, an edit) must leave every
    // record reading what it was given.
    const TFieldValue empty{QString()};
    const TFieldValue null = TFieldValue::Null(TFieldType::String);
    const TFieldValue text{QStringLiteral("Пловдив")};
    struct Case {
        const char* name;
        QList<TFieldValue> values;
        int edited = -1;  // a record given `text` afterwards
    };
    const Case cases[] = {
        {"blanks only", {empty, empty, empty}},
        {"nulls only", {null, null}},
        {"a text after blanks", {empty, empty, text, empty}},
        {"a null after empty texts", {empty, empty, null, empty}},
        {"an empty text after nulls", {null, empty, null}},
        {"an edit within the blanks", {empty, empty, empty}, 1},
        {"an edit within the nulls", {null, null}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t(QStringLiteral("t"), IdTitle());
        // Exactly as many records as values are reserved.
        t.ReserveRecords(static_cast<int>(c.values.size()));
        QList<TFieldValue> expected = c.values;
        for (int r = 0; r < c.values.size(); ++r) {
            t.Append();
            t.FieldByName(QStringLiteral("id")).SetAsInteger(r);
            t.FieldByName(QStringLiteral("title")).SetValue(c.values[r]);
            t.Post();
        }
        // The blanks are found, or not, before any text comes too.
        t.Last();
        // Nulls do not match an empty text, so "nulls only" finds no empty text, and "an empty
        // text after nulls" finds its middle record.
        EXPECT_EQ(t.Locate(QStringLiteral("title"), empty), c.values.contains(empty));
        EXPECT_EQ(t.Locate(QStringLiteral("title"), text), c.values.contains(text));
        // Record 0's title is always a blank in these cases, and KeepText for it must read empty.
        EXPECT_TRUE(t.KeepText(0, 1).IsEmpty());
        if (c.edited >= 0) {
            t.SetRecIndex(c.edited);
            t.Edit();
            t.FieldByName(QStringLiteral("title")).SetValue(text);
            t.Post();
            expected[c.edited] = text;
        }
        // A record appended after the run reads its own value too.
        Fill(t, {{99, QStringLiteral("last")}});
        expected << TFieldValue(QStringLiteral("last"));
        ASSERT_EQ(t.RecordCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(t.Value(r, 1).IsNull(), expected[r].IsNull());
            EXPECT_EQ(t.Value(r, 1).AsString(), expected[r].AsString());
            EXPECT_EQ(t.Value(r, 0).AsInteger(), r < c.values.size() ? r : 99);
        }
        t.Last();
        // A null key matches only records that hold a null.
        EXPECT_EQ(t.Locate(QStringLiteral("title"), null), expected.contains(null));
        // When an empty text is found, the record found must not be a null.
        if (t.Locate(QStringLiteral("title"), empty)) {
            EXPECT_FALSE(t.Value(t.RecIndex(), 1).IsNull());
        }
    }
}
