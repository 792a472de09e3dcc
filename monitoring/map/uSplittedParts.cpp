/*
 * Splits a grid description into a row count, a row stride and every entry in row order, and maps
 * a 1-based column and row to an entry. Position computes the index in 64 bits; calcItem clamps it
 * to int, and getItem bounds-checks it and strips the suffix.
 */
#include "monitoring/map/uSplittedParts.h"

#include "core/base/String_Routines.h"

#include <algorithm>
#include <climits>

namespace {

const QString kRowSeparator = QStringLiteral("|");
const QString kEntrySeparator = QStringLiteral(",");
// An entry names its image followed by the two characters of the calibration
// file's extension (".j").
constexpr int kPartSuffixLength = 2;

}  // namespace

TSplittedParts::TSplittedParts(const QString& files)
{
    const QStringList groups = SplitByDelimiter(files, kRowSeparator);
    groupCount = int(groups.size());
    firstGroupEntries = int(SplitByDelimiter(groups.value(0), kEntrySeparator).size());
    QString all = files;
    // With every comma turned into a bar, one split lists all entries, row after row.
    all.replace(kEntrySeparator, kRowSeparator);
    parts = SplitByDelimiter(all, kRowSeparator);
}

int TSplittedParts::calcItem(int cX, int cY) const
{
    return int(std::clamp<qint64>(Position(cX, cY), INT_MIN, INT_MAX));
}

qint64 TSplittedParts::Position(int cX, int cY) const
{
    // For example, row 2, column 1 with 2 entries per row gives 1 + 1 * 2 = 3.
    return qint64(cX) + (qint64(cY) - 1) * firstGroupEntries;
}

QString TSplittedParts::getItem(int cX, int cY) const
{
    const qint64 k = Position(cX, cY) - 1;
    if (k < 0 || k >= parts.size())
        return QString();
    // qMin keeps an entry shorter than two characters from being chopped past its start; such an
    // entry gives an empty string.
    return parts[k].chopped(qMin<qsizetype>(kPartSuffixLength, parts[k].size()));
}
