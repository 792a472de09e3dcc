#pragma once
// The OpenDocument spreadsheet form of an exported grid: one sheet with the
// titles as its first row, numbers as numbers, packed as a zip archive in
// memory (libzip).

#include <QByteArray>
#include <QString>
#include <optional>

struct TGridExportTable;

// The bytes of the .ods file; nothing, with `error` saying why, when the zip
// library fails.
std::optional<QByteArray> GridToOdsDocument(const TGridExportTable& grid, QString* error = nullptr);
