#pragma once
// The sheets of an Office Open XML workbook (.xlsx): the workbook's sheet
// list, its shared strings and each sheet's cells, read from the zip package.

#include "platform/SheetData.h"

#include <QByteArray>

// False with `error` saying what failed (without the file's name).
bool ReadXlsx(const QByteArray& bytes, TWorkbookData& out, QString& error,
              const TSheetLimits& limits = TSheetLimits());
