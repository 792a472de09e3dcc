#pragma once
// The sheets of a workbook file (.xlsx, .ods, .xls) as rows of texts, read
// under bounds so that a hostile or oversized file is refused with a message
// instead of filling memory. Cells hold the value as the file stores it:
// texts as written, numbers in their stored "." form, dates as the format
// keeps them (a day number in .xlsx, "yyyy-mm-dd" in .ods and .xls).
// The sheets, the bounds and the collector the readers share are in
// platform/SheetData.h; this unit picks the reader a file's bytes ask for.

#include "platform/SheetData.h"

#include <QByteArray>
#include <QString>

enum class TSheetFileKind { Unknown, Zip, Ole };

// What a file's first bytes say it is: a zip container (.xlsx or .ods), an
// OLE compound file (.xls, or an encrypted workbook) or neither.
TSheetFileKind SniffSheetFile(const QByteArray& head);

// Reads every sheet of the workbook at `path`, whatever its name says. False
// with `error` naming the file and what failed; `out` is then left empty.
bool ReadSheetFile(const QString& path, TWorkbookData& out, QString& error,
                   const TSheetLimits& limits = TSheetLimits());
