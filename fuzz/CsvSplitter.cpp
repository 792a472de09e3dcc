// Comma-separated texts of any bytes: decoded as the import decodes them, cut
// into records and values with the delimiter the header chooses. Quotes only
// group and vanish, so the values never hold more characters than their
// record, and a record without quotes comes back whole when joined.
#include "FuzzSupport.h"

#include "platform/CodePage1251.h"
#include "platform/CsvText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString text;
    if (!DecodeCsvUtf8(bytes, text))
        text = DecodeCp1251(bytes);
    const QStringList records = SplitCsvRecords(text);
    FuzzCheck(records.size() <= text.size());
    if (records.isEmpty())
        return 0;
    const QChar delimiter = ChooseCsvDelimiter(records.first());
    FuzzCheck(delimiter == u',' || delimiter == u';');
    for (const QString& record : records) {
        const QStringList values = SplitCsvLine(record, delimiter);
        FuzzCheck(!values.isEmpty());
        qsizetype characters = 0;
        for (const QString& value : values)
            characters += value.size();
        FuzzCheck(characters + values.size() - 1 <= record.size());
        if (!record.contains(u'"'))
            FuzzCheck(values.join(delimiter) == record);
    }
    return 0;
}
