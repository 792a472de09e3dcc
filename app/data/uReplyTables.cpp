#include "app/data/uReplyTables.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/String_Routines.h"
#include "core/ui/Dialogs.h"
#include "core/uLabels.h"
#include "platform/Numbers.h"

#include <QSet>
#include <QStringView>
#include <vector>

namespace {

// A client-only column: the server is asked for an empty value in its place.
const QLatin1StringView kLocalPrefix{"local_"};
const QLatin1StringView kEmptyColumn{"\"\""};
// The progress bar moves every this many lines.
constexpr int kProgressStep = 10;

// A value error or a missing field: a guarded error box; without show-errors
// the report would go to the main window's log, which keeps nothing.
void Report(const QString& message, bool showErrors)
{
    if (showErrors)
        GuardedMessageDlg(message, mtError, {mbOK});
}

// The lines of a reply: breaks are CR LF, LF or CR, and a final break ends
// the last line rather than starting an empty one.
std::vector<QStringView> SplitLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.push_back(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.mid(start));
    return lines;
}

// Takes the values of one line from the left, TAB by TAB; past the end every
// value is empty.
class TValueReader {
public:
    explicit TValueReader(QStringView line) : line_(line) {}

    QString Next()
    {
        if (pos_ > line_.size())
            return QString();
        const qsizetype tab = line_.indexOf(QLatin1Char('\t'), pos_);
        const qsizetype end = tab < 0 ? line_.size() : tab;
        const QString value = line_.mid(pos_, end - pos_).toString();
        pos_ = end + 1;
        return value;
    }

private:
    QStringView line_;
    qsizetype pos_ = 0;
};

QString Unescape(const QString& text)
{
    QString out = text;
    if (out.contains(QLatin1Char('#')))
        out = ReplaceIgnoreCase(out, QStringLiteral("#0x9"), QStringLiteral("\t"), true);
    if (out.contains(QLatin1Char('\\')))
        out = ReplaceIgnoreCase(out, QStringLiteral("\\n"), QStringLiteral("\r\n"), true);
    return out;
}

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
    QString value = Unescape(text);
    bool stored = false;
    switch (field.DataType()) {
    case TFieldType::Integer:
        stored = field.SetAsInteger(StrToIntDef(value, 0));
        break;
    case TFieldType::Boolean:
        stored = field.SetAsBoolean(StrToIntDef(value, 0) == 1);
        break;
    case TFieldType::Float:
        stored = field.SetAsFloat(StrToFloatDef(value, 0.0));
        break;
    case TFieldType::DateTime:
        stored = field.SetAsDateTime(IsoTextToDateTime(value));
        break;
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::LargeInt:
        if (RequestContext.LoginRecord.lang != QLatin1String("bg"))
            value = CyrillicToLatin(value);
        // A text the field cannot take (a large integer that is not one)
        // leaves the field empty.
        stored = field.SetAsString(value) || field.SetAsString(QString());
        break;
    }
    if (!stored)
        Report(QStringLiteral("Problem loadnig Field:\"") + field.Name() + QStringLiteral("\", Value:\"") + value
                   + QStringLiteral("\"."),
               showErrors);
}

bool LoadTableFromText(MemTable& table, const QString& text, const QString& progressMessage,
                       const QString& fieldList, IProgress* progress, bool replace, bool showErrors)
{
    const std::vector<QStringView> lines = SplitLines(text);
    QStringList names;
    if (!fieldList.isEmpty()) {
        QString list = fieldList;
        list.replace(QLatin1Char(','), QLatin1Char('\n'));
        for (QStringView name : SplitLines(list))
            names.append(name.toString());
    }

    bool ownProgress = false;
    if (!progressMessage.isEmpty()) {
        if (progress == nullptr) {
            progress = GlobalProgress();
            ownProgress = progress != nullptr;
        }
        if (progress != nullptr)
            progress->ShowMessageMy(progressMessage, 0, static_cast<int>(lines.size()), true);
    }

    table.DisableControls();
    if (replace)
        ReopenEmptyTable(table);

    QSet<QString> reportedMissing;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        if (replace)
            table.Append();
        else
            table.Edit();
        TValueReader values(lines[i]);
        if (!names.isEmpty()) {
            for (qsizetype n = 0; n < names.size(); ++n) {
                // Looked up for every value: a message box or the progress
                // window lets other code run, which may change the table.
                const QString value = values.Next();
                if (TField* field = table.FindField(names[n])) {
                    SetFieldFromText(*field, value, showErrors);
                } else if (!reportedMissing.contains(names[n])) {
                    // Said once per load: a reply of thousands of rows must not
                    // bring as many message boxes.
                    reportedMissing.insert(names[n]);
                    Report(ApplicationTexts().label_uDataUnit_FieldMissing() + QStringLiteral(" \"") + names[n]
                               + QLatin1Char('"'),
                           showErrors);
                }
            }
        } else {
            for (int f = 0; f < table.FieldCount(); ++f)
                SetFieldFromText(table.Fields(f), values.Next(), showErrors);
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
