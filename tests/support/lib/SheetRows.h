#pragma once
// Sheets in the readers' form beside plain rows of texts, for tests that
// build a sheet for the import, or compare a sheet read with the rows its
// file was made of.

#include "platform/SheetFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Each row as its texts up to its last value, a column it holds nothing in
// as an empty text.
inline QList<QStringList> TextRows(const TSheetData& sheet)
{
    QList<QStringList> rows;
    for (const TSheetRow& row : sheet.rows) {
        QStringList texts;
        for (qsizetype c = 0; c < row.size(); ++c)
            texts << row.value(c);
        rows << texts;
    }
    return rows;
}

// A sheet of the rows put in place as a reader puts a file's cells: an empty
// text is a blank, and blank rows after the last value are left out.
inline TSheetData SheetOfRows(const QString& name, const QList<QStringList>& rows)
{
    const TSheetLimits limits;
    TSheetUsage usage;
    TSheetCollector collector(limits, usage);
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            collector.SetCell(r, c, rows[r][c]);
    return collector.Take(name);
}
