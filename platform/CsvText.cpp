/*
 * Decodes CSV bytes as UTF-8 and splits decoded text into records and records into values. Each
 * split is one scan that toggles an in-quotes flag at every quote character. SplitCsvRecords
 * copies the views that SplitCsvRecordViews finds.
 */
#include "platform/CsvText.h"

#include "platform/CodePage1251.h"

#include <limits>

QChar ChooseCsvDelimiter(QStringView header)
{
    // A tie, including a header with neither character, picks ';': "a;b,c" gives ';'.
    return header.count(u',') > header.count(u';') ? QChar(u',') : QChar(u';');
}

QStringList SplitCsvLine(QStringView line, QChar delimiter, QChar quote, qsizetype maxValues)
{
    QStringList values;
    if (maxValues == 0)
        return values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == quote) {
            // Inside quotes a doubled quote adds one quote; outside quotes, "" opens and closes an
            // empty span and adds nothing.
            if (quoted && i + 1 < line.size() && line[i + 1] == quote) {
                value += quote;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            values << value;
            value.clear();
            // A negative maxValues never equals a size, so it means no limit; with 2, "a,b,c"
            // returns ["a", "b"].
            if (values.size() == maxValues)
                return values;
        } else {
            value += c;
        }
    }
    // The last value is always added, so an empty line gives one empty value.
    values << value;
    return values;
}

bool SplitCsvRecordViews(QStringView text, qsizetype maxRecords, QList<QStringView>& records, QChar quote)
{
    records.clear();
    qsizetype start = 0;
    bool quoted = false;
    const auto add = [&](QStringView record) {
        if (records.size() >= maxRecords)
            return false;
        records << record;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == quote) {
            quoted = !quoted;  // a doubled quote toggles twice
        } else if (!quoted && (c == u'\r' || c == u'\n')) {
            if (!add(text.sliced(start, i - start)))
                return false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A break at the very end leaves start == text.size(), so no empty record follows; empty text
    // gives no records and true.
    return start >= text.size() || add(text.sliced(start));
}

QStringList SplitCsvRecords(const QString& text, QChar quote)
{
    QList<QStringView> views;
    SplitCsvRecordViews(text, std::numeric_limits<qsizetype>::max(), views, quote);
    QStringList records;
    records.reserve(views.size());
    for (const QStringView view : std::as_const(views))
        records << view.toString();
    return records;
}

bool DecodeCsvUtf8(const QByteArray& bytes, QString& text)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (!IsValidUtf8(view))
        return false;
    text = QString::fromUtf8(view);
    return true;
}
