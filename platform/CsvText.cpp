#include "platform/CsvText.h"

#include "platform/CodePage1251.h"

QChar ChooseCsvDelimiter(const QString& header)
{
    return header.count(u',') > header.count(u';') ? QChar(u',') : QChar(u';');
}

QStringList SplitCsvLine(const QString& line, QChar delimiter, QChar quote)
{
    QStringList values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == quote) {
            if (quoted && i + 1 < line.size() && line[i + 1] == quote) {
                value += quote;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            values << value;
            value.clear();
        } else {
            value += c;
        }
    }
    values << value;
    return values;
}

QStringList SplitCsvRecords(const QString& text, QChar quote)
{
    QStringList records;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == quote) {
            quoted = !quoted;  // a doubled quote toggles twice
        } else if (!quoted && (c == u'\r' || c == u'\n')) {
            records << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        records << text.mid(start);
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
