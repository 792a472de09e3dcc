#pragma once
// The OpenDocument spreadsheet form of an exported grid: one sheet with the
// titles as its first row, numbers as numbers, packed as a zip archive in
// memory (libzip).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct TGridExportTable;

// The bytes of the .ods file, with one row for each title line above the
// grid's titles; nothing, with `error` saying why, when the zip library fails.
std::optional<QByteArray> GridToOdsDocument(const TGridExportTable& grid, QString* error = nullptr,
                                            const QStringList& titleLines = {});
