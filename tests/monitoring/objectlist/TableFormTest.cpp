/*
 * Checks the table window's fixed look, and that its print, save and open buttons each go through
 * the action module the fixture hands the form. The fixture builds a small model, attaches it to
 * the form's grid and sets a window title, which the print test expects back as the page header.
 * The save and open tests put lambdas into the module's ChooseSaveFile and OpenUrl hooks, then
 * inspect what was written. The print test finds the modal preview with a chain of zero-delay
 * timers. The last test checks which action module a form uses when none is passed in.
 */
#include "monitoring/objectlist/uTableForm.h"

#include "app/report/ActM.h"
#include "platform/widgets/GridPreview.h"
#include "tests/monitoring/MenuDriver.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace {

// A table window over two rows, with its own action module whose dialogs
// and desktop hand-over tests record.
class TableWindow : public ::testing::Test {
protected:
    // The model is two by two, but the second row's second cell is never set, so the grid holds
    // one empty cell.
    TableWindow() : model_(2, 2)
    {
        model_.setHorizontalHeaderLabels({QStringLiteral("Обект"), QStringLiteral("Км")});
        model_.setItem(0, 0, new QStandardItem(QStringLiteral("Депо")));
        model_.setItem(0, 1, new QStandardItem(QStringLiteral("12.5")));
        model_.setItem(1, 0, new QStandardItem(QStringLiteral("Склад")));
        // The print-setup hook is cleared before the form takes the module; the print test then
        // expects the grid preview itself to be the first modal window it finds.
        actm_.ShowGridPrintSetupHook = nullptr;
        // The form is built on the fixture's module, so the hooks each test sets on actm_ are the
        // ones the form's buttons call.
        form_ = new TTableForm(&actm_);
        form_->DBGrid->setModel(&model_);
        // This title is what the print test reads back as the centred page header.
        form_->setWindowTitle(QStringLiteral("Обекти в района"));
    }
    // QPointer turns null if the window deletes itself on close, and deleting null does nothing,
    // so teardown works whether or not a test closed the form.
    ~TableWindow() override { delete form_.data(); }

    // The destructor body deletes the form first; members then go in reverse order: module, model,
    // scratch folder, process state.
    ScopedProcessState state_;
    ScratchFolder scratch_;
    QStandardItemModel model_;
    TActM actm_;
    QPointer<TTableForm> form_;
};

}  // namespace

TEST_F(TableWindow, IsAReadOnlyGridOnTopWithItsButtons)
{
    // A freshly built form is used because the fixture's form has been retitled.
    EXPECT_EQ(TTableForm().windowTitle(), QStringLiteral("Табличен вид"));
    EXPECT_TRUE(form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form_->testAttribute(Qt::WA_DeleteOnClose));
    // NoEditTriggers makes the grid read-only: no click, double click or key opens an editor.
    EXPECT_EQ(form_->DBGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
    const struct {
        QPushButton* button;
        QString caption;
        QString hint;
    } buttons[] = {
        {form_->btnPrint, QStringLiteral("Отпечатай..."), QStringLiteral("Отпечатай справката...")},
        {form_->btnSave, QStringLiteral("Запази..."), QStringLiteral("Запиши справката...")},
        {form_->btnOpenInExcel, QStringLiteral("Excel"), QStringLiteral("Отвори в Excel")},
    };
    for (const auto& b : buttons) {
        // SCOPED_TRACE tags any failure inside the loop with the button's caption.
        SCOPED_TRACE(b.caption.toStdString());
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.hint);
    }
}

TEST_F(TableWindow, SaveWritesTheGridWithoutATitle)
{
    const QString file = scratch_.PathOf(QStringLiteral("objects.xls"));
    QStringList asked;
    // The chooser records both arguments and returns the scratch path, so the save lands in a file
    // the test can read back.
    actm_.ChooseSaveFile = [&](const QString& filter, const QString& fileName) {
        asked << filter << fileName;
        return file;
    };
    QTest::mouseClick(form_->btnSave, Qt::LeftButton);
    // Exactly one call is expected, with the shared grid filter and an empty proposed file name.
    EXPECT_EQ(asked, (QStringList{kSaveGridFilter, QString()}));
    // A missing file reads as empty text, so the checks below fail instead of crashing.
    const QString html = QString::fromUtf8(ScratchFolder::Contents(file).value_or(QByteArray()));
    EXPECT_TRUE(html.contains(QStringLiteral("Склад"))) << html.toStdString();
    // The fixture's form has a title, so the absence of a <CENTER> tag shows that saving writes
    // the grid with no centred heading.
    EXPECT_FALSE(html.contains(QStringLiteral("<CENTER>"))) << html.toStdString();
}

TEST_F(TableWindow, ExcelOpensTheGridFromAWrittenSpreadsheet)
{
    QList<QUrl> opened;
    // The opener records the URL and reports success, so no desktop application is started.
    actm_.OpenUrl = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };
    QTest::mouseClick(form_->btnOpenInExcel, Qt::LeftButton);
    // ASSERT ends the test before an empty list would be indexed.
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo written(opened[0].toLocalFile());
    EXPECT_TRUE(written.exists());
    // The written file must exist, carry the ods suffix and be non-empty; the test removes it
    // itself afterwards.
    EXPECT_EQ(written.suffix(), QStringLiteral("ods"));
    EXPECT_GT(written.size(), 0);
    QFile::remove(written.filePath());
}

TEST_F(TableWindow, PrintPreviewsTheGridUnderItsReportNameWithTheCaptionAsHeader)
{
    QString reportName;
    QString header;
    bool previewed = false;
    // Runs once the preview is the modal window.
    std::function<void(int)> whenShown = [&](int turnsLeft) {
        // The preview is sought as the active modal widget; until it appears, the lambda posts
        // itself again with one turn fewer.
        auto* preview = qobject_cast<TGridPreview*>(QApplication::activeModalWidget());
        if (preview == nullptr) {
            if (turnsLeft > 0)
                QTimer::singleShot(0, [&, turnsLeft] { whenShown(turnsLeft - 1); });
            return;
        }
        previewed = true;
        reportName = actm_.CurrentReportName;
        header = actm_.PrintDBGrid.pageHeader.center;
        // Closing the preview ends its modal loop, and only then does the print click below
        // return.
        QTest::mouseClick(preview->CloseBtn, Qt::LeftButton);
    };
    // The cap ends the polling after 1000 turns if no preview ever shows, and the test then fails
    // on previewed.
    constexpr int kTurns = 1000;
    // The timer is posted before the click because the click blocks inside the preview's modal
    // loop, and only that loop can run the posted lambda.
    QTimer::singleShot(0, [&] { whenShown(kTurns); });
    QTest::mouseClick(form_->btnPrint, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(reportName, QStringLiteral("TableForm"));
    EXPECT_EQ(header, QStringLiteral("Обекти в района"));
}

TEST_F(TableWindow, ThePictureButtonDoesNothingAndEveryOtherButtonHasItsTest)
{
    // The form is shown so that isVisible below can tell whether the picture button closed it.
    form_->show();
    bool asked = false;
    // Both hooks only raise a flag; the picture button must call neither, open no modal window and
    // leave the form open.
    actm_.ChooseSaveFile = [&](const QString&, const QString&) {
        asked = true;
        return QString();
    };
    actm_.OpenUrl = [&](const QUrl&) {
        asked = true;
        return true;
    };
    ASSERT_TRUE(ClickButton(*form_, QStringLiteral("BitBtn3")));
    EXPECT_FALSE(asked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form_->isVisible());
    // Print, save and Excel are clicked by the tests above.
    const std::set<QString> tested = {QStringLiteral("btnPrint"), QStringLiteral("btnSave"),
                                      QStringLiteral("btnOpenInExcel"), QStringLiteral("BitBtn3")};
    // Any button WindowButtons finds that is missing from the tested set fails here, so a new
    // button needs its own test.
    for (QAbstractButton* button : WindowButtons(*form_))
        EXPECT_TRUE(tested.count(button->objectName()))
            << "no test for the button " << button->objectName().toStdString();
}

TEST(TableForm, ButtonsUseTheRunsActionModuleOrTheirOwn)
{
    // The global module must start unset, so the first form falls back to one of its own.
    ASSERT_EQ(ActM, nullptr);
    {
        // The block ends this form's life, and with it the module parented to it, before the
        // global is set.
        TTableForm form;
        TActM* own = form.Actions();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->parent(), &form);
    }
    TActM run;
    // Once the global ActM points at a module, a new form uses it instead of making its own.
    ActM = &run;
    TTableForm form;
    EXPECT_EQ(form.Actions(), &run);
}
