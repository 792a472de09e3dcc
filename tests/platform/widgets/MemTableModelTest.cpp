/*
 * Checks MemTableModel, the Qt item model over a MemTable. It covers which fields become columns
 * and under which titles, and how values, nulls, alignments and text hooks reach data(). It also
 * covers how appends, edits, batched refills, redefined fields and linked tables reach views as
 * row inserts, data changes or resets. QAbstractItemModelTester watches the models for broken
 * model rules throughout. Sorting is checked through a QSortFilterProxyModel set to the model's
 * sort role.
 */
#include "platform/widgets/MemTableModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QList<TFieldDef> Objects()
{
    // Each definition gives a name and type, then optionally a size, a display label and an
    // alignment. A field without a label shows its name as the column title, as the first test
    // checks.
    return {
        {QStringLiteral("id"), TFieldType::Integer},
        {QStringLiteral("model"), TFieldType::String, 70, QStringLiteral("Модел")},
        {QStringLiteral("has_gps"), TFieldType::String, 10, QStringLiteral("GPS"), TFieldAlignment::Center},
        {QStringLiteral("c_speed"), TFieldType::Float},
        {QStringLiteral("online"), TFieldType::Boolean},
    };
}

void AddObject(MemTable& t, int id, const QString& model, double speed)
{
    // Append starts a record, the setters fill it and Post stores it. has_gps and online stay
    // null.
    t.Append();
    t.FieldByName(QStringLiteral("id")).SetAsInteger(id);
    t.FieldByName(QStringLiteral("model")).SetAsString(model);
    t.FieldByName(QStringLiteral("c_speed")).SetAsFloat(speed);
    t.Post();
}

QStringList Column(const QAbstractItemModel& m, int column)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.index(r, column).data().toString());
    return out;
}

}  // namespace

TEST(MemTableModel, ShowsTheChosenFieldsUnderTheirLabels)
{
    MemTable t(QStringLiteral("FoundUsersMem"), Objects());
    AddObject(t, 1, QStringLiteral("Камион"), 80.5);
    // Columns follow the listed order. A name the table lacks is dropped and the later columns
    // shift left, so c_speed becomes column 2 and online column 3.
    MemTableModel m(&t, {QStringLiteral("model"), QStringLiteral("has_gps"), QStringLiteral("unknown"),
                         QStringLiteral("c_speed"), QStringLiteral("online")});
    // Fatal mode stops the test at the first model rule that is broken.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(m.columnCount(), 4);  // the unknown name is left out
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Модел"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("c_speed"));
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Камион"));
    EXPECT_EQ(m.index(0, 1).data().toString(), QString());  // null shows empty
    EXPECT_EQ(m.index(0, 2).data().toString(), QStringLiteral("80.5"));
    EXPECT_EQ(m.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The float column is right-aligned though no alignment was given, while has_gps is centred
    // from its definition.
    EXPECT_EQ(m.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // A text hook on a field changes what data() shows; here true shows as an asterisk.
    t.FieldByName(QStringLiteral("online")).SetOnGetText(
        [](const TFieldValue& v) { return v.AsBoolean() ? QStringLiteral("*") : QString(); });
    t.Edit();
    t.FieldByName(QStringLiteral("online")).SetAsBoolean(true);
    t.Post();
    EXPECT_EQ(m.index(0, 3).data().toString(), QStringLiteral("*"));
}

TEST(MemTableModel, FollowsAppendsEditsAndBatches)
{
    MemTable t(QStringLiteral("t"), Objects());
    MemTableModel m(&t);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    AddObject(t, 1, QStringLiteral("a"), 1);
    // A posted append reaches the view as exactly one row insert.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(m.rowCount(), 1);

    t.Edit();
    t.FieldByName(QStringLiteral("model")).SetAsString(QStringLiteral("b"));
    t.Post();
    // A posted edit reaches it as one dataChanged.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(m.index(0, 1).data().toString(), QStringLiteral("b"));

    // A refill under disabled controls reaches the view as one reset.
    t.DisableControls();
    t.EmptyTable();
    for (int i = 0; i < 500; ++i)
        AddObject(t, i, QStringLiteral("m%1").arg(i), i);
    EXPECT_EQ(m.rowCount(), 1);  // the view learns nothing until the batch ends
    t.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    // No row inserts are sent during the batch, so the count stays at the one from the first
    // append.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(m.rowCount(), 500);
    EXPECT_EQ(m.index(499, 1).data().toString(), QStringLiteral("m499"));

    // New field definitions give new columns.
    ASSERT_TRUE(t.DefineFields({{QStringLiteral("x"), TFieldType::Memo}}));
    EXPECT_EQ(m.columnCount(), 1);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(MemTableModel, SortsByTypedValuesThroughAProxy)
{
    MemTable t(QStringLiteral("t"), Objects());
    AddObject(t, 10, QStringLiteral("b"), 9.5);
    AddObject(t, 9, QStringLiteral("c"), 100);
    AddObject(t, 100, QStringLiteral("a"), 10);
    MemTableModel m(&t, {QStringLiteral("id"), QStringLiteral("model"), QStringLiteral("c_speed")});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&m);
    // SortRole gives typed values. Compared as display texts, "100" would sort before "9".
    proxy.setSortRole(MemTableModel::SortRole);

    QTableView view;
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // A click on a column title sorts by it; numbers sort as numbers, not as texts.
    const auto clickTitle = [&](int column) {
        QHeaderView* header = view.horizontalHeader();
        // Clicks the middle of the column's title section.
        const QPoint pos(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    };
    clickTitle(0);
    // The order after the first click is read from the indicator, so the test holds whichever way
    // the header starts.
    const Qt::SortOrder firstOrder = view.horizontalHeader()->sortIndicatorOrder();
    const QStringList ids = Column(proxy, 0);
    EXPECT_EQ(ids, firstOrder == Qt::AscendingOrder ? (QStringList{"9", "10", "100"})
                                                    : (QStringList{"100", "10", "9"}));
    proxy.sort(2, Qt::AscendingOrder);
    // By value the order is 9.5, 10, 100; compared as texts, "10" and "100" would come before
    // "9.5".
    EXPECT_EQ(Column(proxy, 2), (QStringList{"9.5", "10", "100"}));

    // The sorted view keeps up with a refill of the table.
    t.DisableControls();
    t.EmptyTable();
    AddObject(t, 1, QStringLiteral("z"), 3);
    AddObject(t, 2, QStringLiteral("y"), 2);
    t.EnableControls();
    // The proxy stays sorted by column 2 ascending, so speed 2 before speed 3 puts y before z.
    EXPECT_EQ(Column(proxy, 1), (QStringList{"y", "z"}));
}

TEST(MemTableModel, AListLinkedToItsObjectsShowsThemAndSortsByThem)
{
    MemTable objects(QStringLiteral("dbUsers"), Objects());
    AddObject(objects, 1, QStringLiteral("Bus"), 10);
    AddObject(objects, 2, QStringLiteral("Actros"), 20);
    AddObject(objects, 3, QStringLiteral("Crafter"), 30);
    MemTable list(QStringLiteral("FoundUsersMem"), Objects());
    ASSERT_TRUE(list.LinkFields(&objects, {QStringLiteral("id"), QStringLiteral("model"), QStringLiteral("c_speed")}));
    MemTableModel m(&list, {QStringLiteral("model"), QStringLiteral("c_speed")});
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&m);
    sorted.setSortRole(MemTableModel::SortRole);

    list.DisableControls();
    // AppendLinked takes a 0-based record of the objects table: 2 is Crafter and 0 is Bus.
    for (const int record : {2, 0}) {
        list.AppendLinked(record);
        list.Post();
    }
    list.EnableControls();
    EXPECT_EQ(Column(m, 0), (QStringList{QStringLiteral("Crafter"), QStringLiteral("Bus")}));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Модел"));
    sorted.sort(1, Qt::AscendingOrder);
    // Speed 10 for Bus and 30 for Crafter put Bus first once sorted by speed.
    EXPECT_EQ(Column(sorted, 0), (QStringList{QStringLiteral("Bus"), QStringLiteral("Crafter")}));

    // The objects reloaded: the list's rows stood for them and go too.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    // Emptying the linked objects table resets the list's model and leaves it with no rows.
    objects.EmptyTable();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 0);
}
