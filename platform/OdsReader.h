#pragma once
// The sheets of an OpenDocument spreadsheet (.ods): the tables of its
// content part, with repeated rows and cells spread out.

#include "platform/SheetData.h"

#include <QByteArray>

// False with `error` saying what failed (without the file's name).
bool ReadOds(const QByteArray& bytes, TWorkbookData& out, QString& error,
             const TSheetLimits& limits = TSheetLimits());
