#pragma once
// Comma- or semicolon-separated text files as the sheet import reads them:
// the bytes decoded as UTF-8 or Windows-1251, the text cut into records and
// the records into values. Quotes group a value (a delimiter or line break
// inside stays in it, a doubled quote is one quote) and are themselves
// dropped, so a simple file reads the same as when every quote was deleted.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// "," when the header holds more commas than semicolons, else ";".
QChar ChooseCsvDelimiter(QStringView header);

// One record's values; with `maxValues` (not negative) no more than that
// many: the rest of the record is not looked at.
QStringList SplitCsvLine(QStringView line, QChar delimiter, QChar quote = u'"', qsizetype maxValues = -1);

// The records of a text: cut at CR, LF or CR LF outside quotes; a line break
// at the very end ends the last record and starts none.
QStringList SplitCsvRecords(const QString& text, QChar quote = u'"');
// The same records as views into the text, no more than `maxRecords` (not
// negative): false, with the first `maxRecords`, when the text holds more.
bool SplitCsvRecordViews(QStringView text, qsizetype maxRecords, QList<QStringView>& records,
                         QChar quote = u'"');

// The bytes as UTF-8 when they are valid UTF-8 (a byte-order mark dropped);
// false, leaving `text` alone, otherwise.
bool DecodeCsvUtf8(const QByteArray& bytes, QString& text);
