/*
 * Tests the dashboard window that asks a scripted server for an event's table with the action
 * "ab_get_event_table", builds one captioned panel holding a two-column grid per group of the
 * reply, lays the panels out, and hands clicked position rows to the main window as map events.
 * The fixture builds its members in declaration order: scratch folder, process state, dialog
 * rules, responder, recording host, and last the form that reports to the host. SetUp points
 * requests at the responder's port and gives the window its own size. Load scripts one reply per
 * call, so a test must set lastEvent before the Load it affects. Layout tests either stop the
 * align timer and call its handler by hand, or wait for the timer's own timeout.
 */
#include "monitoring/dashboard/uEventTableForm.h"

#include "core/ui/FeCapPnl.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/RecordingMonitoringHost.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Three rows with a position, a plain row and a link; a group without rows;
// a group whose position row has a caption of its own.
const QString kTripTable = QStringLiteral(
    "{N}Събитие\r\n"
    "Време\t2025-05-07 18:00:00\r\n"
    "Скорост\t45 km/h{coord:42.69|23.32|}\r\n"
    "Справка\tсайт{link:http://example.org}\r\n"
    "{N}Празна\r\n"
    "{N}Място\r\n"
    "Склад\tтук{coord:42.7|23.33|Склад|2}\r\n");

// A window over a scripted server, with every dialog refused (none is
// expected) and what it hands the main window recorded.
class EventTableForm : public testing::Test {
protected:
    // The login record is filled before any request goes out, and the fixed size means wrapped row
    // heights are measured against a known width.
    void SetUp() override
    {
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), responder_.Port());
        form_.resize(TeventTableForm::kWidth, TeventTableForm::kHeight);
    }

    // Loads the event the way the dashboard starts it and waits for the tables.
    void Load(const QString& reply)
    {
        // Only one reply is scripted per call, so a test that loads twice records two requests, in
        // the order sent.
        responder_.Script({{reply}});
        // The spy has to exist before StartLoading, or a loaded signal emitted during that call
        // would be missed.
        QSignalSpy loaded(&form_, &TeventTableForm::loaded);
        form_.StartLoading();
        // A failed assertion here only ends the helper; the gtest rule is that a fatal failure
        // returns from the function it occurs in.
        ASSERT_TRUE(loaded.wait(10000));
    }

    // Clicks a grid's row the way a user does, scrolled into view first.
    void ClickRow(int group, int row)
    {
        // Tests count groups from 1 while Grids() counts from 0, so group 1 is grid 0.
        QTableWidget* grid = form_.Grids().at(group - 1);
        // The grid is scrolled into the scroll area's view first, otherwise the click could land
        // on a point that is not on screen.
        form_.DataPlace->ensureWidgetVisible(grid);
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        // visualRect gives an empty rectangle for a row that does not exist, so a bad row index
        // stops here instead of clicking elsewhere.
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static QStringList Column(QTableWidget* grid, int column)
    {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << (grid->item(r, column) ? grid->item(r, column)->text() : QStringLiteral("<none>"));
        return texts;
    }

    // Members are built in this order and destroyed in reverse, so the form goes before the host
    // and the responder it relies on.
    ScratchFolder scratch_;
    ScopedProcessState state_{scratch_};
    ScopedDialogRules rules_{QByteArray()};
    ActionResponder responder_;
    // Records what the form hands the main window; the click tests read its shownEvents.
    RecordingMonitoringHost host_;
    TeventTableForm form_{nullptr, host_};
};

}  // namespace

// The first Load runs while lastEvent is unset and sends id -999; its failure reply builds
// nothing, and the second Load asks for 4711.
TEST_F(EventTableForm, AsksForItsEventAndBuildsOnePanelPerGroup)
{
    // Until the dashboard names an event, the window asks for none.
    Load(QStringLiteral("-error-"));
    form_.lastEvent = 4711;
    Load(kTripTable);

    const std::vector<TActionRequest> requests = responder_.Requests();
    ASSERT_EQ(requests.size(), size_t(2));
    for (const TActionRequest& r : requests)
        EXPECT_EQ(r.Action(), QStringLiteral("ab_get_event_table"));
    EXPECT_EQ(requests[0].Param(QStringLiteral("id")), QStringLiteral("-999"));
    EXPECT_EQ(requests[1].Param(QStringLiteral("id")), QStringLiteral("4711"));

    // Once the tables are built, the loading panel is hidden.
    EXPECT_FALSE(form_.LoadingPanel->isVisibleTo(&form_));
    ASSERT_EQ(form_.Panels().size(), 3);
    QStringList captions;
    for (TFECaptionPanel* panel : form_.Panels())
        captions << panel->Caption();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Събитие"), QStringLiteral("Празна"), QStringLiteral("Място")}));

    // Column 1 holds each value without its payload: "45 km/h{coord:...}" shows as "45 km/h".
    QTableWidget* trip = form_.Grids().at(0);
    EXPECT_EQ(Column(trip, 0), (QStringList{QStringLiteral("Време"), QStringLiteral("Скорост"), QStringLiteral("Справка")}));
    EXPECT_EQ(Column(trip, 1),
              (QStringList{QStringLiteral("2025-05-07 18:00:00"), QStringLiteral("45 km/h"), QStringLiteral("сайт")}));
    // Right after building, before any layout pass: rows x (15 + 1) + 21.
    EXPECT_EQ(form_.Panels().at(0)->height(), 69);
    // A group without rows keeps four empty rows.
    QTableWidget* empty = form_.Grids().at(1);
    EXPECT_EQ(Column(empty, 0), QStringList(4, QStringLiteral("<none>")));
    // With the same formula, four placeholder rows give 4 × 16 + 21 = 85.
    EXPECT_EQ(form_.Panels().at(1)->height(), 4 * 16 + 21);
    // The log of the refusing dialog rules stays empty, so no message was shown.
    EXPECT_TRUE(rules_.Log().isEmpty());
}

// A failed reload removes the panels built by the earlier load, not only the ones it would have
// built.
TEST_F(EventTableForm, TheFailureReplyLeavesTheTableEmptyWithoutAMessage)
{
    form_.lastEvent = 1;
    Load(kTripTable);
    ASSERT_EQ(form_.Panels().size(), 3);
    Load(QStringLiteral("-error-"));
    EXPECT_TRUE(form_.Panels().isEmpty());
    // Checking the widget tree shows the grids were removed from the form, not only from the
    // Grids() list.
    EXPECT_TRUE(form_.findChildren<QTableWidget*>().isEmpty());
    EXPECT_FALSE(form_.LoadingPanel->isVisibleTo(&form_));
    EXPECT_TRUE(rules_.Log().isEmpty());
}

TEST_F(EventTableForm, AClickOnAPositionRowPutsItOnTheMap)
{
    form_.lastEvent = 4711;
    // The window is shown before loading so that clicks reach a visible viewport.
    form_.show();
    Load(kTripTable);

    struct Case {
        const char* name;
        int group;
        int row;
        QString eventName;
        double lat;
        double lon;
        QString caption;
    };
    // The event name is group_row_event, with groups counted from 1 and rows from 0. An empty
    // caption takes the row's value; otherwise the caption is everything after the second bar,
    // here "Склад|2".
    const Case cases[] = {
        {"a position without a caption shows the row's value", 1, 1, QStringLiteral("1_1_4711"), 42.69, 23.32,
         QStringLiteral("45 km/h")},
        {"a caption of its own", 3, 0, QStringLiteral("3_0_4711"), 42.7, 23.33, QStringLiteral("Склад|2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the size check counts only this click.
        host_.shownEvents.clear();
        ClickRow(c.group, c.row);
        ASSERT_EQ(host_.shownEvents.size(), size_t(1));
        const auto& shown = host_.shownEvents.front();
        EXPECT_EQ(shown.layerName, QStringLiteral("right_evLayer"));
        EXPECT_EQ(shown.event.id, 4711);
        EXPECT_EQ(shown.event.name, c.eventName);
        EXPECT_DOUBLE_EQ(shown.event.gps_lat, c.lat);
        EXPECT_DOUBLE_EQ(shown.event.gps_lon, c.lon);
        EXPECT_EQ(shown.event.caption, c.caption);
        EXPECT_TRUE(shown.event.onmapcenter);
        EXPECT_EQ(shown.event.show_as, QStringLiteral("sot"));
    }
}

TEST_F(EventTableForm, OtherRowsPutNothingOnTheMap)
{
    form_.lastEvent = 4711;
    form_.show();
    Load(kTripTable);
    struct Case {
        const char* name;
        int group;
        int row;
    };
    // The three cases are a row with no payload, a link payload, and a placeholder row of the
    // group without rows.
    const Case cases[] = {
        {"a row without a payload", 1, 0},
        {"a payload that is no position", 1, 2},
        {"an empty row of a group without rows", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickRow(c.group, c.row);
        // The list is never cleared here, so it must still be empty after every case.
        EXPECT_TRUE(host_.shownEvents.empty());
    }
}

TEST_F(EventTableForm, EveryRowOfEveryGroupKeepsItsPosition)
{
    // 12 groups of 25 rows: the tested row sits far down the scroll area, and its position encodes
    // its group and row.
    constexpr int kGroups = 12;
    constexpr int kRows = 25;
    QString text;
    for (int g = 1; g <= kGroups; ++g) {
        text += QStringLiteral("{N}G%1\n").arg(g);
        for (int r = 0; r < kRows; ++r)
            text += QStringLiteral("R%1\tv%1{coord:%2.%1|23|}\n").arg(r).arg(g);
    }
    form_.lastEvent = 8;
    form_.show();
    Load(text);
    ASSERT_EQ(form_.Grids().size(), kGroups);
    EXPECT_EQ(form_.Grids().last()->rowCount(), kRows);
    ClickRow(kGroups, kRows - 1);
    ASSERT_EQ(host_.shownEvents.size(), size_t(1));
    EXPECT_EQ(host_.shownEvents.front().event.name, QStringLiteral("12_24_8"));
    EXPECT_DOUBLE_EQ(host_.shownEvents.front().event.gps_lat, 12.24);
    // The caption is empty, so the row's value "v24" is used instead.
    EXPECT_EQ(host_.shownEvents.front().event.caption, QStringLiteral("v24"));
}

TEST_F(EventTableForm, ATextPastTheLimitsBuildsWhatIsKeptAndSaysSo)
{
    QString text;
    // The first group has one row more than the limit, and there is one group more than the limit.
    for (int g = 1; g <= kMaxEventTableGroups + 1; ++g) {
        text += QStringLiteral("{N}G%1\n").arg(g);
        for (int r = 0; r < (g == 1 ? kMaxEventTableRows + 1 : 1); ++r)
            text += QStringLiteral("R%1\tv%1\n").arg(r);
    }
    // A rule that expects the truncation notice and answers it with OK.
    ScopedDialogRules rules("^Описанието на събитието е по-голямо, отколкото таблицата показва: показано е само "
                            "началото му\\.$\tOK\n");
    form_.lastEvent = 8;
    Load(text);
    EXPECT_EQ(form_.Panels().size(), kMaxEventTableGroups);
    EXPECT_EQ(form_.Grids().first()->rowCount(), kMaxEventTableRows);
    // One line end in the log means the notice came up once for both cuts.
    EXPECT_EQ(rules.Log().count(u'\n'), 1) << rules.Log().toStdString();
}

TEST_F(EventTableForm, TheLayoutPassFitsEveryWrappedRowIntoItsPanel)
{
    // Twenty repeats make a value long enough to wrap over several lines at the window's width.
    const QString longText = QStringLiteral("дълъг текст ").repeated(20);
    form_.show();
    Load(QStringLiteral("{N}G\nA\tкратко\nB\t") + longText + QStringLiteral("\nC\tx\n"));
    // The window was shown and a row needs more than the default height:
    // the layout pass is due.
    ASSERT_TRUE(form_.AlignTimer->isActive());
    // The timer is stopped and its handler called directly, so the pass runs exactly once and
    // synchronously.
    form_.AlignTimer->stop();
    form_.AlignTimerTimer();

    TFECaptionPanel* panel = form_.Panels().at(0);
    QTableWidget* grid = form_.Grids().at(0);
    // The columns split the panel's contents width in half, with 15 pixels moved from the name
    // column to the value column.
    const int half = panel->contentsRect().width() / 2;
    EXPECT_EQ(grid->columnWidth(0), half - 15);
    EXPECT_EQ(grid->columnWidth(1), half + 15);
    EXPECT_GE(grid->rowHeight(0), TeventTableForm::kDefaultRowHeight);
    EXPECT_GT(grid->rowHeight(1), 2 * grid->rowHeight(0));
    int rows = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows += grid->rowHeight(r) + 1;
    // After the pass, the panel's extra height is 30 on top of its rows, not the 21 used right
    // after building.
    EXPECT_EQ(panel->height(), rows + 30);
    // Pending posted events are delivered so the grid's viewport has its final size before it is
    // measured.
    QCoreApplication::sendPostedEvents();
    // Nothing is cut off: the grid shows all its rows.
    EXPECT_GE(grid->viewport()->height(), rows - grid->rowCount());
    // No row under the viewport's last pixel row means all rows end above the viewport's bottom
    // edge.
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), -1);
}

TEST_F(EventTableForm, PanelsTallerThanTheViewKeepTheirHeightsAndTheViewScrolls)
{
    // Four groups of wrapped rows: built at the default row height they fit
    // the dashboard's table view; laid out they need more than its height.
    form_.resize(275, 445);
    form_.show();
    QString text;
    for (int g = 1; g <= 4; ++g) {
        text += QStringLiteral("{N}G%1\n").arg(g);
        for (int r = 0; r < 5; ++r)
            text += QStringLiteral("R%1\tдълъг текст на няколко реда %1\n").arg(r);
    }
    Load(text);
    ASSERT_TRUE(form_.AlignTimer->isActive());
    // The spy connects after the form's own handler, and Qt calls slots in connection order, so
    // the pass has already run when wait returns.
    QSignalSpy aligned(form_.AlignTimer, &QTimer::timeout);
    ASSERT_TRUE(aligned.wait(10000));

    // Settled when the pass returns: each panel as high as its rows, the
    // panels one under another, and a scroll bar over the rest.
    int top = TeventTableForm::kFirstTop;
    for (qsizetype i = 0; i < form_.Panels().size(); ++i) {
        SCOPED_TRACE(i);
        TFECaptionPanel* panel = form_.Panels().at(i);
        QTableWidget* grid = form_.Grids().at(i);
        int rows = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows += grid->rowHeight(r) + 1;
        // Each panel's height is its rows, each with one extra pixel, plus kAlignPanelExtra, and
        // each panel starts where the one above it ends.
        EXPECT_EQ(panel->height(), rows + TeventTableForm::kAlignPanelExtra);
        EXPECT_EQ(panel->y(), top);
        top += panel->height();
        // The columns share the panel's width as it stands beside the scroll bar.
        EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), panel->contentsRect().width() / 2 * 2);
    }
    // The stacked panels reach past the viewport, so the area must scroll.
    EXPECT_GT(top, form_.DataPlace->viewport()->height());
    QScrollBar* bar = form_.DataPlace->verticalScrollBar();
    EXPECT_TRUE(bar->isVisibleTo(&form_));
    // The scroll range is exactly the overflow: the bottom of the last panel minus the viewport
    // height.
    EXPECT_EQ(bar->maximum(), top - form_.DataPlace->viewport()->height());

    // The area scrolls to the last panel's bottom row.
    bar->setValue(bar->maximum());
    QTableWidget* last = form_.Grids().last();
    // The last row's bottom-left corner is mapped into the scroll area's viewport; a y value at or
    // past its height would be cut off.
    const QRect lastRow = last->visualRect(last->model()->index(last->rowCount() - 1, 1));
    const QPoint bottom = last->viewport()->mapTo(form_.DataPlace->viewport(), lastRow.bottomLeft());
    EXPECT_LT(bottom.y(), form_.DataPlace->viewport()->height());
}

TEST_F(EventTableForm, EveryLineOfAWrappedValueStartsAfterTheSameBlank)
{
    form_.resize(275, 445);
    form_.show();
    // Twelve words of four wide letters wrap to at least three lines at a width of 275.
    Load(QStringLiteral("{N}G\nA\t") + QStringLiteral("ЖЖЖЖ ").repeated(12) + u'\n');
    QSignalSpy aligned(form_.AlignTimer, &QTimer::timeout);
    ASSERT_TRUE(aligned.wait(10000));
    QTableWidget* grid = form_.Grids().at(0);
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    const int lineSpacing = QFontMetrics(grid->font()).lineSpacing();
    ASSERT_GE(cell.height(), 3 * lineSpacing);
    // The leftmost ink of each text line in the cell.
    QVector<int> starts;
    // The cell is scanned in bands one line spacing high, and each band keeps its leftmost dark
    // pixel (gray below 128). A band with no ink adds nothing.
    for (int top = cell.top(); top + lineSpacing <= cell.bottom() + 1; top += lineSpacing) {
        int left = cell.right() + 1;
        for (int y = top; y < top + lineSpacing; ++y)
            for (int x = cell.left(); x < left; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    left = x;
        if (left <= cell.right())
            starts.push_back(left);
    }
    ASSERT_GE(starts.size(), 3);
    const int blank = QFontMetrics(grid->font()).horizontalAdvance(u' ');
    // The first line starts at least the delegate's left margin plus one blank from the cell's
    // edge; every other line must start at the same x.
    EXPECT_GE(starts.first(), cell.left() + TEventCellDelegate::kLeftMargin + blank);
    for (int start : std::as_const(starts))
        EXPECT_EQ(start, starts.first());
}

TEST_F(EventTableForm, PayloadRowsAreDrawnInBlue)
{
    form_.show();
    Load(QStringLiteral("{N}G\nНаименование\tстойност\nПозиция\tтук{coord:1|2|}\n"));
    QTableWidget* grid = form_.Grids().at(0);
    // The name column is sampled: the plain row must contain no strongly blue pixel, and the
    // coordinate row more than 10.
    const QImage image = grid->viewport()->grab().toImage();
    auto bluePixels = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts a pixel as blue when blue is above 150 and both red and green are below
                // 100.
                n += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        return n;
    };
    EXPECT_EQ(bluePixels(0), 0);
    EXPECT_GT(bluePixels(1), 10);
}
