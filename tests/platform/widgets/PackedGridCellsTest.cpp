#include "platform/widgets/GridExportTable.h"

#include "platform/MemTable.h"
#include "platform/TDateTime.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/MemTableModel.h"

#include <QSortFilterProxyModel>
#include <gtest/gtest.h>

#include <cstdint>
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

TEST(PackedGridCells, ATableModelReadsAsItsModelShowsItThroughAProxy)
{
    // Every field type, null and set; the model read directly and through a
    // proxy, which reads every cell through the model's data().
    MemTable table(QStringLiteral("t"), {{QStringLiteral("s"), TFieldType::String, 20},
                                         {QStringLiteral("m"), TFieldType::Memo},
                                         {QStringLiteral("i"), TFieldType::Integer},
                                         {QStringLiteral("l"), TFieldType::LargeInt},
                                         {QStringLiteral("b"), TFieldType::Boolean},
                                         {QStringLiteral("f"), TFieldType::Float},
                                         {QStringLiteral("d"), TFieldType::DateTime}});
    table.FieldByName(QStringLiteral("f")).SetOnGetText(
        [](const TFieldValue& v) { return QStringLiteral(" %1 ").arg(v.AsFloat()); });
    table.Append();
    table.Post();  // every field null
    table.Append();
    table.FieldByName(QStringLiteral("s")).SetAsString(QStringLiteral("12"));
    table.FieldByName(QStringLiteral("m")).SetAsString(QStringLiteral("ред 1\nред 2"));
    table.FieldByName(QStringLiteral("i")).SetAsInteger(-7);
    table.FieldByName(QStringLiteral("l")).SetAsLargeInt(std::int64_t{1} << 40);
    table.FieldByName(QStringLiteral("b")).SetAsBoolean(true);
    table.FieldByName(QStringLiteral("f")).SetAsFloat(2.25);
    table.FieldByName(QStringLiteral("d")).SetAsDateTime(EncodeDateTime(2024, 3, 1, 18, 30, 0, 0));
    table.Post();
    MemTableModel model(&table);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // A column the model lacks reads as an empty text in both.
    const std::vector<int> columns = {6, 5, 4, 3, 2, 1, 0, 7};

    const TGridExportTable direct = ReadGridForExport(model, columns);
    const TGridExportTable throughProxy = ReadGridForExport(proxy, columns);
    ASSERT_EQ(direct.titles, throughProxy.titles);
    ASSERT_EQ(direct.RowCount(), 2);
    ASSERT_EQ(throughProxy.RowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < direct.ColumnCount(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            EXPECT_EQ(direct.Text(row, column), throughProxy.Text(row, column));
            EXPECT_EQ(direct.IsNumber(row, column), throughProxy.IsNumber(row, column));
            EXPECT_EQ(direct.Number(row, column), throughProxy.Number(row, column));
        }
    }
    // The typed numbers are found: the integer, the large one and the float
    // shown with blanks around it; not the date-time, the flag or the text "12".
    EXPECT_TRUE(direct.IsNumber(1, 1));
    EXPECT_EQ(direct.Number(1, 1), 2.25);
    EXPECT_TRUE(direct.IsNumber(1, 3));
    EXPECT_TRUE(direct.IsNumber(1, 4));
    EXPECT_FALSE(direct.IsNumber(1, 0));
    EXPECT_FALSE(direct.IsNumber(1, 2));
    EXPECT_FALSE(direct.IsNumber(1, 6));
}
