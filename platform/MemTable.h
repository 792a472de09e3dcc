#pragma once
// The in-memory table behind every server list of the program: typed fields,
// one record buffer for append and edit, a cursor, lookups by value, and
// batches that hold back the notifications views rely on. Values are never
// cut to a field's declared size: the size only describes the field. The
// records are kept field by field (TMemTableColumn), so a value read is made
// for the reader rather than lent from the table.

#include "platform/FieldValue.h"
#include "platform/TDateTime.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// How a field's values line up in a grid; Default puts numbers right and
// everything else left.
enum class TFieldAlignment { Default, Left, Right, Center };

struct TFieldDef {
    TFieldDef() = default;
    TFieldDef(QString name_, TFieldType type_, int size_ = 0, QString displayLabel_ = QString(),
              TFieldAlignment alignment_ = TFieldAlignment::Default)
        : name(std::move(name_)), type(type_), size(size_), displayLabel(std::move(displayLabel_)),
          alignment(alignment_)
    {
    }

    QString name;
    TFieldType type = TFieldType::String;
    int size = 0;          // declared characters of a String field; never enforced
    QString displayLabel;  // grid title; empty means the name
    TFieldAlignment alignment = TFieldAlignment::Default;
};

class MemTable;
// A field of a table, seen at the table's current record (the record buffer
// while appending or editing). Setting a value needs the table in Append or
// Edit state; otherwise the setter refuses. The table makes a field's object
// when it is first asked for and keeps it until its fields are defined anew.
class TField {
public:
    inline const QString& FieldName() const;
    // The name of the field object: the table's name followed by the field name.
    QString Name() const;
    inline TFieldType DataType() const;
    inline int Size() const;
    QString DisplayLabel() const;
    TFieldAlignment Alignment() const;
    int Index() const { return index_; }
    MemTable& Table() const { return *table_; }
    // The field reads the value of the record its table's record stands for
    // in another table (MemTable::LinkFields) and refuses values of its own.
    bool IsLinked() const;

    TFieldValue Value() const;
    bool IsNull() const { return Value().IsNull(); }
    QString AsString() const { return Value().AsString(); }
    int AsInteger() const { return Value().AsInteger(); }
    std::int64_t AsLargeInt() const { return Value().AsLargeInt(); }
    double AsFloat() const { return Value().AsFloat(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    TDateTime AsDateTime() const { return Value().AsDateTime(); }

    // Each returns false and leaves the field as it was when the table is not
    // being edited or the value does not convert (see TFieldValue::ConvertTo).
    bool SetValue(const TFieldValue& value);
    // The same, taking the value over: one already of the field's type (any
    // text for a text field) is stored as it is, with no conversion or copy.
    inline bool SetValue(TFieldValue&& value);
    bool SetAsString(const QString& value) { return SetValue(TFieldValue(value)); }
    bool SetAsString(QString&& value) { return SetValue(TFieldValue(std::move(value))); }
    bool SetAsInteger(int value) { return SetValue(TFieldValue(value)); }
    bool SetAsLargeInt(std::int64_t value) { return SetValue(TFieldValue(value)); }
    bool SetAsFloat(double value) { return SetValue(TFieldValue(value)); }
    bool SetAsBoolean(bool value) { return SetValue(TFieldValue(value)); }
    bool SetAsDateTime(TDateTime value) { return SetValue(TFieldValue::FromDateTime(value)); }
    bool Clear() { return SetValue(TFieldValue()); }

    // The text a grid shows: the OnGetText handler's, else AsString.
    using GetTextHandler = std::function<QString(const TFieldValue&)>;
    void SetOnGetText(GetTextHandler handler) { onGetText_ = std::move(handler); }
    QString DisplayText(const TFieldValue& value) const;
    QString DisplayText() const { return DisplayText(Value()); }

private:
    friend class MemTable;
    TField(MemTable* table, int index) : table_(table), index_(index) {}
    // The field's definition, kept by the table (an empty one for the
    // stand-in of a missing name).
    inline const TFieldDef& Def() const;

    MemTable* table_;
    int index_;
    GetTextHandler onGetText_;
};

enum class TDataSetState { Browse, Edit, Insert };

// Notifications (signals) go to views only while controls are enabled; a batch
// between DisableControls and EnableControls ends with one recordsReset when
// anything changed. AfterScroll fires on every cursor move, batch or not, as
// code that walks a table with a handler attached expects.
class MemTable : public QObject {
    Q_OBJECT

public:
    explicit MemTable(const QString& name = QString(), QObject* parent = nullptr);
    MemTable(const QString& name, const QList<TFieldDef>& fields, QObject* parent = nullptr);
    ~MemTable() override;

    const QString& TableName() const { return name_; }

    // Replaces the field definitions and drops every record. Returns false,
    // changing nothing, for an empty name or a name given twice (names match
    // without regard to letter case). Field objects of the old definition are
    // gone afterwards.
    bool DefineFields(const QList<TFieldDef>& fields);
    // The same, letting go of the list before the columns are laid out, so a
    // wide table's definitions are not held twice.
    bool DefineFields(QList<TFieldDef>&& fields);
    int FieldCount() const { return static_cast<int>(slots_.size()); }
    // The field object, made on the first ask; an index out of range throws
    // std::out_of_range.
    TField& Fields(int index) const;
    // A field's definition as given, read without making its object (a loop
    // over the many fields of a wide sheet); an index out of range throws
    // std::out_of_range.
    const TFieldDef& FieldDefinition(int index) const
    {
        return slots_.at(static_cast<size_t>(index)).def;
    }
    // Looks a field up by name, letter case ignored; nullptr when there is none.
    TField* FindField(const QString& name) const;
    // The same, giving the field's index (-1 when there is none) without
    // making its object.
    int FieldIndex(QStringView name) const;
    // As FindField, but a missing name gives a stand-in field that reads null
    // and refuses every value, so a wrong name never crashes a caller.
    TField& FieldByName(const QString& name) const;
    QStringList FieldNames() const;

    // Records and cursor. RecIndex counts from 0 and is -1 when the table is empty.
    int RecordCount() const { return recordCount_; }
    bool IsEmpty() const { return recordCount_ == 0; }
    int RecIndex() const { return current_; }
    // Moves to a record (clamped to the table); posts a pending edit first.
    void SetRecIndex(int index);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }

    TDataSetState State() const { return state_; }
    // Starts a new record at the end; posts a pending edit first.
    void Append();
    // Starts editing the current record; on an empty table starts a new one.
    void Edit();
    // Stores the record buffer; does nothing when not appending or editing.
    void Post();
    // Drops the record buffer.
    void Cancel();
    // Posts a pending edit (what every move does first).
    void CheckBrowseMode();
    // Removes every record. Tables linked to this one (LinkFields) lose
    // theirs too: they stood for the records that are gone.
    void EmptyTable();
    // Makes room for `count` records in all; a table that knows how many
    // records come asks first.
    void ReserveRecords(int count);

    // A view of another table: each record of this table stands for one record
    // of `source`, and the fields named in `linked` (fields of both tables, of
    // the same type) read that record's value instead of holding a copy; the
    // other fields hold their own values. Drops every record. Returns false,
    // changing nothing, when a name is missing from either table or the types
    // differ. When the source's fields are defined anew, a linked field reads
    // the source's field of its name again (null when there is none such).
    bool LinkFields(MemTable* source, const QStringList& linked);
    MemTable* LinkedSource() const { return source_; }
    // Starts a new record standing for the source's record `sourceRecord`
    // (Append for a linked table).
    void AppendLinked(int sourceRecord);
    // The source's record that a record stands for; -1 when there is none.
    int LinkedRecord(int record) const;

    // Changes whenever DefineFields replaces the fields, so code that keeps
    // field indices across calls that may run other code can tell they still hold.
    int FieldsVersion() const { return fieldsVersion_; }

    // Moves to the first record whose fields hold the keys (converted to each
    // field's type; a key that does not convert matches nothing). Returns
    // false, leaving the cursor where it was, when none does or a name is unknown.
    bool Locate(const QString& fieldName, const TFieldValue& key);
    bool Locate(const QStringList& fieldNames, const QList<TFieldValue>& keys);

    // Read access for views, without moving the cursor; out of range gives null.
    TFieldValue Value(int record, int field) const;
    // A record's value as text (as AsString), kept without a copy of the
    // characters; empty for a null value or out of range.
    TKeptText KeepText(int record, int field) const;
    // Fields(field).SetValue(value) for a loop over many values, which need
    // not reach the field objects; false for a field out of range.
    inline bool SetFieldValue(int field, TFieldValue&& value);
    // SetFieldValue with a text read from elsewhere: a text field of the
    // record being appended takes the characters into the room its previous
    // text left, so a load of many records makes no text of its own per value.
    bool SetFieldText(int field, QStringView text);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

signals:
    void recordsReset();
    void recordAppended(int record);
    void recordChanged(int record);
    void afterScroll();

private:
    friend class TField;

    // A field's definition and how its values are kept: in a column of the
    // table, or read from the source's record (a linked field).
    struct TFieldSlot {
        TFieldDef def;
        int cell = -1;  // the field's column; -1 when linked
        // A linked field: the source's field it reads (-1: the source has
        // none such), found again by the field's name when the source changes.
        int sourceField = -1;
        bool link = false;
        bool Linked() const { return cell < 0; }
    };

    TFieldValue CurrentValue(int field) const;
    bool SetCurrentValue(int field, const TFieldValue& value);
    bool SetCurrentValue(int field, TFieldValue&& value);
    bool ConvertCurrentValue(int field, TFieldValue&& value);
    // The buffer's place for a value of the record being appended or edited;
    // null when the table is not being edited or the field is linked (a
    // warning says which).
    TFieldValue* WritableCell(int field);
    TFieldValue SourceValue(int sourceRecord, const TFieldSlot& slot) const;
    // Whether a record holds `key`, a value of the field's type.
    bool Holds(int record, int field, const TFieldValue& key) const;
    // Gives each own field its column; the table holds no records.
    void LayOutCells();
    // The record buffer with a null of each field's type.
    void ResetBuffer();
    void MoveTo(int index);
    void NotifyReset();
    void ClearRecords();
    void ResolveLinks();
    void Unlink();
    // Deletes the field objects made so far; `count` empty places follow.
    void ResetFieldObjects(size_t count);

    QString name_;
    // Each field's object once asked for (null before); made by const
    // readers, so a place is taken with one atomic exchange.
    mutable std::vector<std::atomic<TField*>> fields_;
    // Field indices by name, letter case ignored: open addressing over a
    // power-of-two count of places, -1 for a free one.
    std::vector<int> fieldIndex_;
    std::unique_ptr<TField> missingField_;
    int fieldsVersion_ = 0;

    std::vector<TFieldSlot> slots_;  // one per field
    std::vector<TMemTableColumn> columns_;  // one per own field
    // The record being appended or edited, field by field; it goes to the
    // columns when posted.
    std::vector<TFieldValue> buffer_;
    // A linked table: the source, the source record of each record (and of
    // the one being appended past them), and the tables linked to this one.
    MemTable* source_ = nullptr;
    std::vector<int> links_;
    int appendingLink_ = -1;
    std::vector<MemTable*> linkedTables_;
    int recordCount_ = 0;
    int current_ = -1;
    int beforeInsert_ = -1;  // where the cursor was before Append
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = TDataSetState::Browse;

    int disableCount_ = 0;
    bool changedWhileDisabled_ = false;
};

inline const TFieldDef& TField::Def() const
{
    static const TFieldDef kNoField;
    return index_ < 0 ? kNoField : table_->slots_[static_cast<size_t>(index_)].def;
}

inline const QString& TField::FieldName() const
{
    return Def().name;
}

inline TFieldType TField::DataType() const
{
    return Def().type;
}

inline int TField::Size() const
{
    return Def().size;
}

// What a table load does for every value, kept where the compiler sees it.
inline bool TField::SetValue(TFieldValue&& value)
{
    return index_ >= 0 && table_->SetCurrentValue(index_, std::move(value));
}

inline bool MemTable::SetFieldValue(int field, TFieldValue&& value)
{
    return field >= 0 && field < FieldCount() && SetCurrentValue(field, std::move(value));
}

inline bool MemTable::SetCurrentValue(int field, TFieldValue&& value)
{
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    // A value of the field's own type for the record being appended goes
    // straight to the buffer; a date-time still has its days checked.
    if (state_ == TDataSetState::Insert && !slot.Linked() && value.Type() == slot.def.type &&
        slot.def.type != TFieldType::DateTime) {
        buffer_[static_cast<size_t>(field)] = std::move(value);
        return true;
    }
    return ConvertCurrentValue(field, std::move(value));
}
