#include "platform/widgets/GridExportTable.h"

#include "platform/MemTable.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/MemTableModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The text of cell `i` of the tests below: empty now and then, Cyrillic, and
// up to 60 characters, so that the texts outgrow the room first given.
QString TextOf(int i)
{
    if (i % 11 == 0)
        return QString();
    return QString(i % 61, QChar(u'а' + i % 32)) + QString::number(i);
}

}  // namespace

TEST(PackedGridCells, PackedCellsKeepEveryTextFlagAndNumberAsTheirBlocksGrow)
{
    // Room for one cell at first: the cells' and the texts' blocks both grow
    // from the heap into blocks of their own, and those grow again.
    constexpr int kCells = 120000;
    TPackedGridCells cells(1);
    for (int i = 0; i < kCells; ++i)
        cells.Append(TextOf(i), i % 3 == 0, i % 3 == 0 ? i * 0.5 : 0.0);

    ASSERT_EQ(cells.Count(), static_cast<std::size_t>(kCells));
    for (int i = 0; i < kCells; ++i) {
        SCOPED_TRACE(i);
        const auto cell = static_cast<std::size_t>(i);
        ASSERT_EQ(cells.Text(cell), TextOf(i));
        ASSERT_EQ(cells.IsNumber(cell), i % 3 == 0);
        ASSERT_EQ(cells.Number(cell), i % 3 == 0 ? i * 0.5 : 0.0);
    }
}

TEST(PackedGridCells, AReadGridOutlivesItsModelAndTheTableItWasCopiedFrom)
{
    constexpr int kRows = 30000;
    std::optional<TGridExportTable> copy;
    {
        MemTable table(QStringLiteral("t"), {{QStringLiteral("name"), TFieldType::String, 80, QStringLiteral("Име")},
                                             {QStringLiteral("n"), TFieldType::Integer}});
        table.DisableControls();
        for (int row = 0; row < kRows; ++row) {
            table.Append();
            table.FieldByName(QStringLiteral("name")).SetAsString(TextOf(row));
            if (row % 5 != 0)
                table.FieldByName(QStringLiteral("n")).SetAsInteger(-row);
            table.Post();
        }
        table.EnableControls();
        MemTableModel model(&table);
        const TGridExportTable read = ReadGridForExport(model, {0, 1});
        copy = read;
    }

    const TGridExportTable& grid = *copy;
    ASSERT_EQ(grid.titles, (QStringList{QStringLiteral("Име"), QStringLiteral("n")}));
    ASSERT_EQ(grid.RowCount(), kRows);
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(grid.Text(row, 0), TextOf(row));
        ASSERT_EQ(grid.Cell(row, 0).text, TextOf(row));
        ASSERT_FALSE(grid.IsNumber(row, 0));
        const bool number = row % 5 != 0;
        ASSERT_EQ(grid.Text(row, 1), number ? QString::number(-row) : QString());
        ASSERT_EQ(grid.IsNumber(row, 1), number);
        ASSERT_EQ(grid.Cell(row, 1).number, number ? -row : 0.0);
    }
}
