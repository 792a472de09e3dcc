#include "app/data/uReplyTables.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"

#include <QSet>
#include <QStringView>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// A client-only column: the server is asked for an empty value in its place.
const QLatin1StringView kLocalPrefix{"local_"};
const QLatin1StringView kEmptyColumn{"\"\""};
// Texts are stored as received only in this login language.
const QLatin1StringView kUntransliteratedLanguage{"bg"};
// The progress bar moves every this many lines.
constexpr int kProgressStep = 10;
// Without a progress bar the lines are not counted ahead: rows are reserved
// from the breaks in a few stretches spread over the reply (a reply shorter
// than twice these stretches together is counted).
constexpr qsizetype kLineSamples = 4;
constexpr qsizetype kLineSampleUnits = 16 * 1024;
// When the rows run out, room for the lines left at the length of the lines
// so far, and this part more.
constexpr qsizetype kRegrowthMarginDivisor = 16;
// A value error or a missing field: a guarded error box; without show-errors
// the report would go to the main window's log, which keeps nothing.
void Report(const QString& message, bool showErrors)
{
    if (showErrors)
        GuardedMessageDlg(message, mtError, {mbOK});
}

// The names of a field list: its items between ",", empty ones too, but not
// one after a final ",".
QStringList FieldListNames(const QString& fieldList)
{
    QStringList names;
    if (fieldList.isEmpty())
        return names;
    const QStringView list(fieldList);
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c != u',' && c != u'\r' && c != u'\n')
            continue;
        names.append(list.sliced(start, i - start).toString());
        // A "," counts as a line break, and CR and the break after it as one.
        if (c == u'\r' && i + 1 < list.size() && (list[i + 1] == u'\n' || list[i + 1] == u','))
            ++i;
        start = i + 1;
    }
    if (start < list.size())
        names.append(list.sliced(start).toString());
    return names;
}

bool TransliteratesTexts()
{
    return RequestContext.LoginRecord.lang != kUntransliteratedLanguage;
}

bool HoldsNonAscii(QStringView text)
{
    constexpr char16_t kLastAscii = 0x7F;
    for (const QChar c : text)
        if (c.unicode() > kLastAscii)
            return true;
    return false;
}

// A value as the text path stores it: its escapes undone, then turned into
// Latin letters unless the texts are kept as received.
QString TextOf(QStringView raw, bool mayEscape, bool transliterate)
{
    QString text = mayEscape ? UnescapeReplyValue(raw) : raw.toString();
    // Only Cyrillic letters change, and none of them is ASCII; an empty value
    // still goes through, which gives it as an empty text rather than none.
    if (transliterate && (text.isEmpty() || HoldsNonAscii(text)))
        text = CyrillicToLatin(text);
    return text;
}

// A number or date-time read from a value into a field of that type.
bool StoreNumber(MemTable& table, int index, TFieldType type, QStringView value)
{
    switch (type) {
    case TFieldType::Integer: {
        int i = 0;
        return table.SetFieldValue(index, TFieldValue(ReadReplyInteger(value, i) ? i : 0));
    }
    case TFieldType::Boolean: {
        int i = 0;
        return table.SetFieldValue(index, TFieldValue(ReadReplyInteger(value, i) && i == 1));
    }
    case TFieldType::Float: {
        double d = 0.0;
        return table.SetFieldValue(index, TFieldValue(ReadReplyReal(value, d) ? d : 0.0));
    }
    default:
        return table.SetFieldValue(index, TFieldValue::FromDateTime(ReadReplyDateTime(value)));
    }
}

// A text read from a value into a text field. A value stored as received
// goes from the reply into the field without a text made for it.
bool StoreText(MemTable& table, int index, QStringView raw, bool mayEscape, bool transliterate)
{
    if (!mayEscape && (!transliterate || !HoldsNonAscii(raw)))
        return table.SetFieldText(index, raw);
    return table.SetFieldValue(index, TFieldValue(TextOf(raw, mayEscape, transliterate)));
}

// Stores one value of a reply into a field of the current record by the
// field's type: `field`, whose `index` and type in `table` the caller knows
// (a load keeps them beside its loop). `mayEscape` is false only for a value
// known to hold no escape.
void StoreValue(MemTable& table, TField& field, int index, TFieldType type, QStringView raw, bool mayEscape,
                bool transliterate, bool showErrors)
{
    bool stored = false;
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
        stored = StoreText(table, index, raw, mayEscape, transliterate);
        break;
    case TFieldType::LargeInt: {
        // A text the field cannot take (a large integer that is not one)
        // leaves the field empty.
        std::int64_t i = 0;
        const QString text = TextOf(raw, mayEscape, transliterate);
        stored = table.SetFieldValue(index, ReadReplyInteger(text, i) ? TFieldValue(static_cast<long long>(i))
                                                                     : TFieldValue::Null(TFieldType::LargeInt));
        break;
    }
    default:
        // Numbers are read after the escapes are undone, as every value is.
        stored = mayEscape ? StoreNumber(table, index, type, UnescapeReplyValue(raw))
                           : StoreNumber(table, index, type, raw);
        break;
    }
    if (!stored) {
        const bool textPath = type == TFieldType::String || type == TFieldType::Memo || type == TFieldType::LargeInt;
        const QString shown = textPath || mayEscape ? TextOf(raw, mayEscape, textPath && transliterate)
                                                    : raw.toString();
        Report(QStringLiteral("Problem loadnig Field:\"") + field.Name() + QStringLiteral("\", Value:\"") + shown
                   + QStringLiteral("\"."),
               showErrors);
    }
}

// The lines of a reply: counted in a short one, else estimated from the
// breaks in the sampled stretches.
qsizetype EstimateReplyLines(QStringView text)
{
    constexpr qsizetype kSampledUnits = kLineSamples * kLineSampleUnits;
    if (text.size() <= 2 * kSampledUnits)
        return CountReplyLines(text);
    qsizetype breaks = 0;
    for (qsizetype sample = 0; sample < kLineSamples; ++sample) {
        const qsizetype at = (text.size() - kLineSampleUnits) / (kLineSamples - 1) * sample;
        // A stretch's lines but the one it ends in.
        breaks += CountReplyLines(text.sliced(at, kLineSampleUnits)) - 1;
    }
    return breaks * (text.size() / kSampledUnits) + breaks * (text.size() % kSampledUnits) / kSampledUnits + 1;
}

// The records to reserve room for when `records` lines took the first
// `read` units of a reply of `size` units and more follow.
qsizetype RecordsToReserve(qsizetype records, qsizetype read, qsizetype size)
{
    const qsizetype remaining = (size - read) * records / std::max<qsizetype>(read, 1) + 1;
    return records + remaining + remaining / kRegrowthMarginDivisor + 1;
}

void ReserveRecords(MemTable& table, qsizetype records)
{
    table.ReserveRecords(static_cast<int>(std::min<qsizetype>(records, std::numeric_limits<int>::max())));
}

// The field each value of a line goes to, by position: the fields of the
// field list's names, or every field in order without a list. Found once per
// load, and again only when the table's fields are defined anew: a message
// box or the progress window lets other code run meanwhile.
class TFieldsByPosition {
public:
    TFieldsByPosition(const MemTable& table, const QStringList& names) : table_(table), names_(names) { Resolve(); }

    // Call before each use: finds the fields again when they have changed.
    void Refresh()
    {
        if (version_ != table_.FieldsVersion())
            Resolve();
    }
    // The field at a position: null for a name the table lacks.
    struct TPosition {
        TField* field = nullptr;
        int index = -1;
        TFieldType type = TFieldType::String;
    };
    int Count() const { return static_cast<int>(positions_.size()); }
    TPosition& At(int position) { return positions_[static_cast<size_t>(position)]; }

private:
    void Resolve()
    {
        version_ = table_.FieldsVersion();
        positions_.clear();
        const auto add = [this](TField* field) {
            TPosition position;
            if (field != nullptr) {
                position.field = field;
                position.index = field->Index();
                position.type = field->DataType();
            }
            positions_.push_back(position);
        };
        if (names_.isEmpty()) {
            for (int f = 0; f < table_.FieldCount(); ++f)
                add(&table_.Fields(f));
        } else {
            for (const QString& name : names_)
                add(table_.FindField(name));
        }
    }

    const MemTable& table_;
    const QStringList& names_;
    int version_ = 0;
    std::vector<TPosition> positions_;
};

}  // namespace

QString MemTableFieldList(const MemTable& table)
{
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const QString& name = table.Fields(i).FieldName();
        names.append(name.startsWith(kLocalPrefix) ? QString(kEmptyColumn) : name);
    }
    return names.join(QLatin1Char(','));
}

void ReopenEmptyTable(MemTable& table)
{
    table.EmptyTable();
}

void SetFieldFromText(TField& field, const QString& text, bool showErrors)
{
    StoreValue(field.Table(), field, field.Index(), field.DataType(), text, MayHoldReplyEscape(text),
               TransliteratesTexts(), showErrors);
}

bool LoadTableFromText(MemTable& table, const QString& text, const QString& progressMessage,
                       const QString& fieldList, IProgress* progress, bool replace, bool showErrors)
{
    // The progress bar's maximum needs the lines counted ahead.
    const qsizetype lineCount = progressMessage.isEmpty() ? -1 : CountReplyLines(text);
    const QStringList names = FieldListNames(fieldList);

    bool ownProgress = false;
    if (!progressMessage.isEmpty()) {
        if (progress == nullptr) {
            progress = GlobalProgress();
            ownProgress = progress != nullptr;
        }
        if (progress != nullptr)
            progress->ShowMessageMy(progressMessage, 0, static_cast<int>(lineCount), true);
    }

    table.DisableControls();
    qsizetype reserved = 0;
    if (replace) {
        ReopenEmptyTable(table);
        reserved = lineCount >= 0 ? lineCount : EstimateReplyLines(text);
        ReserveRecords(table, reserved);
    }

    TFieldsByPosition fields(table, names);
    QSet<QString> reportedMissing;
    TReplyReader reader(text);
    bool empty = false;
    for (qsizetype i = 0; reader.NextLine(empty); ++i) {
        if (empty)
            continue;
        if (replace) {
            if (table.RecordCount() >= reserved) {
                // More lines than estimated.
                reserved = RecordsToReserve(table.RecordCount(), reader.Position(), text.size());
                ReserveRecords(table, reserved);
            }
            table.Append();
        } else {
            table.Edit();
        }
        const bool transliterate = TransliteratesTexts();
        for (int n = 0;; ++n) {
            fields.Refresh();
            if (n >= fields.Count())
                break;
            const QStringView value = reader.NextValue();
            TFieldsByPosition::TPosition& position = fields.At(n);
            if (position.field != nullptr) {
                StoreValue(table, *position.field, position.index, position.type, value, reader.LastMayHoldEscape(),
                           transliterate, showErrors);
            } else if (!reportedMissing.contains(names[n])) {
                // Said once per load: a reply of thousands of rows must not
                // bring as many message boxes.
                reportedMissing.insert(names[n]);
                Report(ApplicationTexts().label_uDataUnit_FieldMissing() + QStringLiteral(" \"") + names[n]
                           + QLatin1Char('"'),
                       showErrors);
            }
        }
        table.Post();
        if (ownProgress && i % kProgressStep == 0)
            progress->UpdateProgress(static_cast<int>(i));
    }

    table.EnableControls();
    if (ownProgress)
        progress->Finish();
    return true;
}
