/*
 * Implements the in-memory table: field definitions found by name through a case-blind
 * open-addressing index, field objects made on first ask, a cursor, and one record buffer for
 * Browse, Edit and Insert states. Values go into buffer_ through SetCurrentValue,
 * ConvertCurrentValue or SetFieldText only while appending or editing. Post then moves them into
 * the per-field columns_ and, for a linked table, records in links_ which source record the new
 * one stands for. Reads go through Value, which takes an own field from its column and a linked
 * field from the source's record. DefineFields, LinkFields and ClearRecords rebuild or empty this
 * state and carry the change on to linkedTables_, and each notification is held back while
 * controls are disabled.
 */
#include "platform/MemTable.h"

#include "platform/MemTableColumn.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <QDebug>
#include <QHashFunctions>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

// Only a-z are folded, so every other unit stays as it is; 'q' minus the gap between 'a' and 'A'
// gives 'Q'.
char16_t AsciiUpper(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

// Field names match with the letters a-z in either case and every other
// character as it is.
bool SameFieldName(QStringView a, QStringView b)
{
    // Folding keeps each unit in its place, so names of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode()))
            return false;
    return true;
}

// The hash of a name as SameFieldName matches it, seeded per process as
// Qt's own hashes are: names come from files and servers.
size_t FieldNameHash(QStringView name)
{
    // Names up to 64 units are folded on the stack; longer ones go to the heap.
    constexpr qsizetype kOnStack = 64;
    QVarLengthArray<char16_t, kOnStack> upper(name.size());
    for (qsizetype i = 0; i < name.size(); ++i)
        upper[i] = AsciiUpper(name[i].unicode());
    // The folded copy is what gets hashed, so "Time" and "TIME" hash alike, as SameFieldName needs
    // for them to meet in one probe.
    return qHash(QStringView(upper.constData(), upper.size()), QHashSeed::globalSeed());
}

// Places of the name index: at least twice the fields, so a probe ends soon.
size_t IndexPlaces(size_t fields)
{
    // For 5 fields, bit_ceil(10) gives 16 places and the mask is 15. At most half the places are
    // filled, so a free place always ends a probe; 0 fields give no places.
    return fields == 0 ? 0 : std::bit_ceil(fields * 2);
}

// The index place that holds `name`, or the free place where it would go;
// `nameOf` gives the name of a field index.
template <class NameOf>
size_t FindIndexPlace(const std::vector<int>& index, QStringView name, const NameOf& nameOf)
{
    // The index must have a power-of-two size and a free place, or the loop never ends. The probe
    // wraps through the mask: from place 15 with mask 15 the next is 0.
    const size_t mask = index.size() - 1;
    size_t place = FieldNameHash(name) & mask;
    while (index[place] >= 0 && !SameFieldName(nameOf(index[place]), name))
        place = (place + 1) & mask;
    return place;
}

}  // namespace

// --- TField ------------------------------------------------------------------

QString TField::Name() const
{
    // No separator is put in: table "Users" with field "Id" gives "UsersId".
    return table_->TableName() + FieldName();
}

QString TField::DisplayLabel() const
{
    const TFieldDef& def = Def();
    return def.displayLabel.isEmpty() ? def.name : def.displayLabel;
}

TFieldAlignment TField::Alignment() const
{
    const TFieldDef& def = Def();
    // An alignment given in the definition wins over the default for the type.
    if (def.alignment != TFieldAlignment::Default)
        return def.alignment;
    switch (def.type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Float:
        return TFieldAlignment::Right;
    default:
        return TFieldAlignment::Left;
    }
}

bool TField::IsLinked() const
{
    return index_ >= 0 && table_->slots_[static_cast<size_t>(index_)].Linked();
}

TFieldValue TField::Value() const
{
    if (index_ < 0)
        return TFieldValue();
    return table_->CurrentValue(index_);
}

bool TField::SetValue(const TFieldValue& value)
{
    if (index_ < 0)
        return false;
    return table_->SetCurrentValue(index_, value);
}

QString TField::DisplayText(const TFieldValue& value) const
{
    return onGetText_ ? onGetText_(value) : value.AsString();
}

// --- MemTable ----------------------------------------------------------------

MemTable::MemTable(const QString& name, QObject* parent)
    : QObject(parent), name_(name), missingField_(new TField(this, -1))
{
}

MemTable::MemTable(const QString& name, const QList<TFieldDef>& fields, QObject* parent)
    : MemTable(name, parent)
{
    // A rejected list leaves the table with no fields, as the delegated constructor left it.
    if (!DefineFields(fields))
        qWarning() << "MemTable" << name << "rejected its field definitions";
}

MemTable::~MemTable()
{
    // LayOutCells, which Unlink may call, expects a table with no records.
    recordCount_ = 0;
    Unlink();
    // The tables linked to this one lose the records they stood for and
    // become tables of their own.
    for (MemTable* linked : std::exchange(linkedTables_, {})) {
        linked->ClearRecords();
        linked->Unlink();
        linked->NotifyReset();
    }
    ResetFieldObjects(0);
}

void MemTable::ResetFieldObjects(size_t count)
{
    // std::atomic cannot be moved, so the vector is replaced by a new one of `count` null places
    // rather than resized.
    for (std::atomic<TField*>& field : fields_)
        delete field.exchange(nullptr);
    std::vector<std::atomic<TField*>>(count).swap(fields_);
}

bool MemTable::DefineFields(const QList<TFieldDef>& fields)
{
    // A copy of the list shares its definitions; the caller's stay.
    return DefineFields(QList<TFieldDef>(fields));
}

bool MemTable::DefineFields(QList<TFieldDef>&& fields)
{
    // Every name is checked before anything changes, so a rejected list leaves the table as it
    // was; "Name" and "NAME" probe to the same place and fail as a duplicate.
    std::vector<int> index(IndexPlaces(static_cast<size_t>(fields.size())), -1);
    const auto nameOf = [&fields](int i) { return QStringView(fields[i].name); };
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.isEmpty())
            return false;
        const size_t place = FindIndexPlace(index, fields[i].name, nameOf);
        if (index[place] >= 0)
            return false;
        index[place] = i;
    }
    // Records go first so LayOutCells finds none; ClearRecords also empties the tables linked to
    // this one. The field objects still hold old indices, so they go before the new slots are
    // made.
    ClearRecords();
    Unlink();
    ResetFieldObjects(static_cast<size_t>(fields.size()));
    slots_.clear();
    slots_.shrink_to_fit();
    slots_.reserve(static_cast<size_t>(fields.size()));
    for (const TFieldDef& def : std::as_const(fields)) {
        TFieldSlot slot;
        slot.def = def;
        slots_.push_back(std::move(slot));
    }
    fields = QList<TFieldDef>();
    // Every slot starts unlinked here, so each field gets a column.
    LayOutCells();
    fieldIndex_ = std::move(index);
    ++fieldsVersion_;
    // Linked tables find their linked fields again by name in the new definitions; where the name
    // or type is gone, the field reads null.
    for (MemTable* linked : linkedTables_)
        linked->ResolveLinks();
    NotifyReset();
    return true;
}

void MemTable::LayOutCells()
{
    // Fields A (own), B (linked) and C (own) give A column 0, B cell -1 and C column 1. buffer_
    // still keeps one place per field, and a linked field's place is left unused.
    columns_.clear();
    columns_.reserve(slots_.size());
    for (TFieldSlot& slot : slots_) {
        if (slot.link) {
            slot.cell = -1;
            continue;
        }
        slot.cell = static_cast<int>(columns_.size());
        columns_.emplace_back(slot.def.type);
    }
    buffer_.assign(slots_.size(), TFieldValue());
}

void MemTable::ResetBuffer()
{
    for (size_t f = 0; f < slots_.size(); ++f) {
        const TFieldType type = slots_[f].def.type;
        TFieldValue& cell = buffer_[f];
        // A text the buffer alone holds keeps its room for the next one.
        if (TFieldValue::HoldsText(type) && TFieldValue::HoldsText(cell.type_) && cell.text_.isDetached()) {
            cell.type_ = type;
            cell.null_ = true;
            cell.text_.truncate(0);
        } else {
            cell = TFieldValue::Null(type);
        }
    }
}

TField& MemTable::Fields(int index) const
{
    // at() throws std::out_of_range for a bad index, as the header promises.
    std::atomic<TField*>& place = fields_.at(static_cast<size_t>(index));
    // The acquire load pairs with the acq_rel exchange, so a reader that finds an object sees it
    // fully built.
    if (TField* field = place.load(std::memory_order_acquire))
        return *field;
    auto* made = new TField(const_cast<MemTable*>(this), index);
    TField* found = nullptr;
    // When the exchange fails, `found` receives the object the other reader stored.
    if (place.compare_exchange_strong(found, made, std::memory_order_acq_rel))
        return *made;
    delete made;  // another reader made it first
    return *found;
}

int MemTable::FieldIndex(QStringView name) const
{
    // With no places the mask would be size_t's maximum, so the probe is skipped.
    if (fieldIndex_.empty())
        return -1;
    const auto nameOf = [this](int i) {
        return QStringView(slots_[static_cast<size_t>(i)].def.name);
    };
    // A probe that ends at a free place reads -1 there, which is the answer for a missing name.
    return fieldIndex_[FindIndexPlace(fieldIndex_, name, nameOf)];
}

TField* MemTable::FindField(const QString& name) const
{
    const int index = FieldIndex(name);
    return index < 0 ? nullptr : &Fields(index);
}

TField& MemTable::FieldByName(const QString& name) const
{
    if (TField* field = FindField(name))
        return *field;
    qWarning() << "MemTable" << name_ << "has no field" << name;
    return *missingField_;
}

QStringList MemTable::FieldNames() const
{
    QStringList names;
    names.reserve(FieldCount());
    for (const TFieldSlot& slot : slots_)
        names.append(slot.def.name);
    return names;
}

TFieldValue MemTable::SourceValue(int sourceRecord, const TFieldSlot& slot) const
{
    // A source that is gone makes a linked field read null.
    if (source_ == nullptr)
        return TFieldValue();
    return source_->Value(sourceRecord, slot.sourceField);
}

TFieldValue MemTable::CurrentValue(int field) const
{
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    switch (state_) {
    case TDataSetState::Insert:
        // AppendLinked(7) makes linked fields read source record 7; after a plain Append the link
        // is -1 and Value gives null.
        if (slot.Linked())
            return SourceValue(appendingLink_, slot);
        return buffer_[static_cast<size_t>(field)];
    case TDataSetState::Edit:
        if (slot.Linked())
            return Value(current_, field);
        return buffer_[static_cast<size_t>(field)];
    case TDataSetState::Browse:
        break;
    }
    // In Browse on an empty table current_ is -1, so this reads null.
    return Value(current_, field);
}

TFieldValue* MemTable::WritableCell(int field)
{
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    // Only the buffer is written; a linked field has no place of its own to hold a value.
    if (state_ == TDataSetState::Browse || slot.Linked()) {
        qWarning() << "MemTable" << name_
                   << (slot.Linked() ? "reads" : "is not being edited: field") << slot.def.name
                   << (slot.Linked() ? "from its source" : "keeps its value");
        return nullptr;
    }
    return &buffer_[static_cast<size_t>(field)];
}

bool MemTable::SetCurrentValue(int field, const TFieldValue& value)
{
    TFieldValue* cell = WritableCell(field);
    return cell != nullptr && value.ConvertTo(slots_[static_cast<size_t>(field)].def.type, *cell);
}

bool MemTable::ConvertCurrentValue(int field, TFieldValue&& value)
{
    TFieldValue* cell = WritableCell(field);
    if (cell == nullptr)
        return false;
    const TFieldType type = slots_[static_cast<size_t>(field)].def.type;
    // A value of the field's own type is what converting it would give, but
    // for a date-time that is no number of days.
    const bool sameType = value.Type() == type || (TFieldValue::HoldsText(type) && TFieldValue::HoldsText(value.Type()));
    // A text of another text type counts as the same type; a date-time whose number is not finite
    // still goes through ConvertTo.
    if (!sameType || (type == TFieldType::DateTime && !value.IsNull() && !std::isfinite(value.float_)))
        return value.ConvertTo(type, *cell);
    // The caller may pass the buffer's own cell, and moving it onto itself is skipped.
    if (cell != &value) {
        *cell = std::move(value);
        // A text of another text type takes the field's type here.
        cell->type_ = type;
    }
    return true;
}

bool MemTable::SetFieldText(int field, QStringView text)
{
    if (field < 0 || field >= FieldCount())
        return false;
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    TFieldValue& cell = buffer_[static_cast<size_t>(field)];
    // The in-place path is only for an unlinked text field being appended whose buffer cell
    // already holds text; every other case builds a QString.
    if (state_ != TDataSetState::Insert || slot.Linked() ||
        !TFieldValue::HoldsText(slot.def.type) || !TFieldValue::HoldsText(cell.type_))
        return SetCurrentValue(field, TFieldValue(text.toString()));
    cell.type_ = slot.def.type;
    cell.null_ = false;
    // Writing the units in place: the text is the buffer's alone after resize.
    cell.text_.resize(text.size());
    std::copy(text.begin(), text.end(), cell.text_.data());
    return true;
}

TFieldValue MemTable::Value(int record, int field) const
{
    // The range check covers both the record and the field, so views may ask for any pair.
    if (record < 0 || record >= recordCount_ || field < 0 || field >= FieldCount())
        return TFieldValue();
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    // A linked record's source record comes from links_; the source's own Value range-checks it.
    if (slot.Linked())
        return SourceValue(links_[static_cast<size_t>(record)], slot);
    return columns_[static_cast<size_t>(slot.cell)].Get(static_cast<size_t>(record));
}

TKeptText MemTable::KeepText(int record, int field) const
{
    if (record < 0 || record >= recordCount_ || field < 0 || field >= FieldCount())
        return TKeptText();
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    if (slot.Linked())
        return source_ != nullptr ? source_->KeepText(links_[static_cast<size_t>(record)], slot.sourceField)
                                  : TKeptText();
    return columns_[static_cast<size_t>(slot.cell)].Keep(static_cast<size_t>(record));
}

bool MemTable::Holds(int record, int field, const TFieldValue& key) const
{
    // No range check here: Locate passes records below recordCount_ and indices it looked up.
    const TFieldSlot& slot = slots_[static_cast<size_t>(field)];
    if (slot.Linked())
        return Value(record, field) == key;
    return columns_[static_cast<size_t>(slot.cell)].Holds(static_cast<size_t>(record), key);
}

void MemTable::MoveTo(int index)
{
    // A pending edit is posted first, which can add a record before the clamp.
    CheckBrowseMode();
    if (recordCount_ == 0) {
        current_ = -1;
        eof_ = bof_ = true;
        return;
    }
    // With 4 records, MoveTo(10) lands on 3 and MoveTo(-5) on 0.
    index = qBound(0, index, recordCount_ - 1);
    const bool moved = index != current_;
    current_ = index;
    eof_ = bof_ = false;
    if (moved)
        emit afterScroll();
}

void MemTable::SetRecIndex(int index)
{
    MoveTo(index);
}

void MemTable::First()
{
    MoveTo(0);
    // MoveTo cleared both flags, so First sets bof again afterwards.
    bof_ = true;
}

void MemTable::Last()
{
    MoveTo(recordCount_ - 1);
    eof_ = true;
}

void MemTable::Next()
{
    CheckBrowseMode();
    // At the last record, or when the table is empty and current_ is -1, the cursor stays put and
    // only eof is set.
    if (current_ + 1 >= recordCount_) {
        eof_ = true;
        return;
    }
    MoveTo(current_ + 1);
}

void MemTable::Prior()
{
    CheckBrowseMode();
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    MoveTo(current_ - 1);
}

void MemTable::Append()
{
    AppendLinked(-1);
}

void MemTable::AppendLinked(int sourceRecord)
{
    CheckBrowseMode();
    // Remembered so Cancel can put the cursor back; current_ itself does not move while appending.
    beforeInsert_ = current_;
    ResetBuffer();
    appendingLink_ = sourceRecord;
    state_ = TDataSetState::Insert;
    emit afterScroll();
}

int MemTable::LinkedRecord(int record) const
{
    if (source_ == nullptr || record < 0 || record >= recordCount_)
        return -1;
    return links_[static_cast<size_t>(record)];
}

void MemTable::Edit()
{
    if (state_ != TDataSetState::Browse)
        return;
    // With nothing to edit, Edit starts a new record instead.
    if (recordCount_ == 0 || current_ < 0) {
        Append();
        return;
    }
    // Linked fields are not copied, since CurrentValue reads them live from the source.
    for (size_t f = 0; f < slots_.size(); ++f)
        if (!slots_[f].Linked())
            buffer_[f] = columns_[static_cast<size_t>(slots_[f].cell)].Get(static_cast<size_t>(current_));
    state_ = TDataSetState::Edit;
}

void MemTable::Post()
{
    if (state_ == TDataSetState::Insert) {
        for (size_t f = 0; f < slots_.size(); ++f)
            if (!slots_[f].Linked())
                columns_[static_cast<size_t>(slots_[f].cell)].Append(std::move(buffer_[f]));
        // links_ grows only for a linked table, keeping one entry per record there.
        if (source_ != nullptr)
            links_.push_back(appendingLink_);
        appendingLink_ = -1;
        ++recordCount_;
        current_ = recordCount_ - 1;
        eof_ = bof_ = false;
        state_ = TDataSetState::Browse;
        // Inside a batch the change is only marked; EnableControls reports it with a single
        // recordsReset.
        if (ControlsDisabled())
            changedWhileDisabled_ = true;
        else
            emit recordAppended(current_);
    } else if (state_ == TDataSetState::Edit) {
        for (size_t f = 0; f < slots_.size(); ++f)
            if (!slots_[f].Linked())
                columns_[static_cast<size_t>(slots_[f].cell)].Set(static_cast<size_t>(current_),
                                                                  std::move(buffer_[f]));
        state_ = TDataSetState::Browse;
        if (ControlsDisabled())
            changedWhileDisabled_ = true;
        else
            emit recordChanged(current_);
    }
}

void MemTable::Cancel()
{
    const bool wasInsert = state_ == TDataSetState::Insert;
    appendingLink_ = -1;
    state_ = TDataSetState::Browse;
    ResetBuffer();
    if (wasInsert) {
        // Cancelling an append on an empty table leaves the cursor at -1; otherwise it returns to
        // where it was, clamped to the records.
        current_ = recordCount_ == 0 ? -1 : qBound(0, beforeInsert_, recordCount_ - 1);
        emit afterScroll();
    }
}

void MemTable::CheckBrowseMode()
{
    if (state_ != TDataSetState::Browse)
        Post();
}

void MemTable::ClearRecords()
{
    // A pending edit or append is dropped here, not posted.
    state_ = TDataSetState::Browse;
    ResetBuffer();
    for (TMemTableColumn& column : columns_)
        column.Clear();
    links_.clear();
    appendingLink_ = -1;
    recordCount_ = 0;
    current_ = -1;
    beforeInsert_ = -1;
    eof_ = bof_ = true;
    for (MemTable* linked : linkedTables_) {
        // This table is already empty and browsing before the loop, so a chain of links that leads
        // back to it stops there.
        if (linked->recordCount_ == 0 && linked->state_ == TDataSetState::Browse)
            continue;
        linked->ClearRecords();
        linked->NotifyReset();
    }
}

void MemTable::EmptyTable()
{
    ClearRecords();
    NotifyReset();
}

void MemTable::ReserveRecords(int count)
{
    if (count <= 0)
        return;
    for (TMemTableColumn& column : columns_)
        column.Reserve(static_cast<size_t>(count));
    // links_ is reserved only when there is a source, matching Post.
    if (source_ != nullptr)
        links_.reserve(static_cast<size_t>(count));
}

bool MemTable::LinkFields(MemTable* source, const QStringList& linked)
{
    // Every name is checked in both tables before any change, so a failed link leaves the table as
    // it was.
    if (source == nullptr || source == this)
        return false;
    std::vector<int> fields;
    for (const QString& name : linked) {
        const int own = FieldIndex(name);
        const int theirs = source->FieldIndex(name);
        if (own < 0 || theirs < 0 ||
            FieldDefinition(own).type != source->FieldDefinition(theirs).type)
            return false;
        fields.push_back(own);
    }
    // Records go before the layout changes; Unlink detaches from any earlier source before this
    // one is taken.
    ClearRecords();
    Unlink();
    source_ = source;
    source->linkedTables_.push_back(this);
    for (int f : fields)
        slots_[static_cast<size_t>(f)].link = true;
    // Flagged fields get cell -1 here, which is what Linked() tests.
    LayOutCells();
    ResolveLinks();
    NotifyReset();
    return true;
}

void MemTable::ResolveLinks()
{
    for (TFieldSlot& slot : slots_) {
        if (!slot.Linked())
            continue;
        const int theirs = source_ ? source_->FieldIndex(slot.def.name) : -1;
        // A type that no longer matches makes the field read null rather than a value of another
        // type.
        slot.sourceField =
            theirs >= 0 && source_->FieldDefinition(theirs).type == slot.def.type ? theirs : -1;
    }
}

void MemTable::Unlink()
{
    if (source_ != nullptr) {
        auto& tables = source_->linkedTables_;
        tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
        source_ = nullptr;
    }
    bool hadLinks = false;
    for (TFieldSlot& slot : slots_) {
        // Columns are rebuilt only when a field was linked; callers empty the records before this.
        hadLinks = hadLinks || slot.link;
        slot.sourceField = -1;
        slot.link = false;
    }
    if (hadLinks)
        LayOutCells();
}

bool MemTable::Locate(const QString& fieldName, const TFieldValue& key)
{
    return Locate(QStringList{fieldName}, QList<TFieldValue>{key});
}

bool MemTable::Locate(const QStringList& fieldNames, const QList<TFieldValue>& keys)
{
    CheckBrowseMode();
    // A pending edit is posted before anything else, even when the arguments are then refused.
    if (fieldNames.isEmpty() || fieldNames.size() != keys.size())
        return false;
    std::vector<int> columns;
    std::vector<TFieldValue> wanted;
    for (int i = 0; i < fieldNames.size(); ++i) {
        const int field = FieldIndex(fieldNames[i]);
        if (field < 0)
            return false;
        TFieldValue converted;
        // Each key is converted once; a key that does not convert ends the search with false and
        // the cursor unmoved.
        if (!keys[i].ConvertTo(FieldDefinition(field).type, converted))
            return false;
        columns.push_back(field);
        wanted.push_back(std::move(converted));
    }
    // A linear scan: the first record, counted from 0, whose fields all hold their keys wins.
    for (int record = 0; record < recordCount_; ++record) {
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k)
            match = Holds(record, columns[k], wanted[k]);
        if (match) {
            MoveTo(record);
            return true;
        }
    }
    return false;
}

void MemTable::DisableControls()
{
    ++disableCount_;
}

void MemTable::EnableControls()
{
    // An EnableControls without a matching DisableControls is ignored, so the count never goes
    // below zero.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        // A batch is mostly a load: its fields hold no more room than it took.
        for (TMemTableColumn& column : columns_)
            column.TrimRoom();
        emit recordsReset();
    }
}

void MemTable::NotifyReset()
{
    // Inside a batch the reset is only marked, so a batch ends with a single recordsReset.
    if (ControlsDisabled())
        changedWhileDisabled_ = true;
    else
        emit recordsReset();
}
