#pragma once
// The sheets of a binary workbook (.xls, BIFF) through libfreexl, read only.

#include "platform/SheetData.h"

// False with `error` saying what failed (without the file's name): a file
// that is no workbook, or one protected by a password.
bool ReadXls(const QString& path, TWorkbookData& out, QString& error,
             const TSheetLimits& limits = TSheetLimits());
