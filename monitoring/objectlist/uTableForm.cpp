/*
 * Builds the read-only grid window and wires its buttons to the action module. The constructor
 * lays the grid over a bottom panel of buttons. Three of the buttons call print, save or
 * open-in-spreadsheet on whatever Actions() resolves, always passing DBGrid itself.
 */
#include "monitoring/objectlist/uTableForm.h"

#include "app/forms/uDefForm.h"
#include "app/report/ActM.h"
#include "core/base/EhPrintTextElement.h"
#include "core/records/ValueFormatters.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Passed as the print call's orientation argument.
constexpr int kPortrait = 0;

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

}  // namespace

TTableForm::TTableForm(TActM* actions, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), actions_(actions)
{
    setObjectName(QStringLiteral("TableForm"));
    // Closing the window deletes it, together with the grid and the buttons it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Табличен вид"));

    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    // No edit trigger is set, so cells cannot be edited from the grid.
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setShowGrid(true);
    DBGrid->horizontalHeader()->setVisible(true);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnPrint = NewButton(Panel1, "btnPrint", QStringLiteral("Отпечатай..."),
                         QStringLiteral("Отпечатай справката..."));
    btnSave = NewButton(Panel1, "btnSave", QStringLiteral("Запази..."),
                        QStringLiteral("Запиши справката..."));
    btnOpenInExcel = NewButton(Panel1, "btnOpenInExcel", QStringLiteral("Excel"),
                               QStringLiteral("Отвори в Excel"));
    BitBtn3 = new QPushButton(Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(BitBtn3);
    // The stretch keeps BitBtn3 at the left and pushes the other three buttons to the right edge.
    buttons->addStretch();
    buttons->addWidget(btnOpenInExcel);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrint);

    // Zero margins and spacing let the grid and the panel fill the window edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGrid);
    layout->addWidget(Panel1);

    connect(btnPrint, &QPushButton::clicked, this, &TTableForm::btnPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TTableForm::btnSaveClick);
    connect(btnOpenInExcel, &QPushButton::clicked, this, &TTableForm::btnOpenInExcelClick);

    DefForm = new TDefForm(this, QStringLiteral("TTableForm"));
    DefForm->FormCreate();
}

TActM* TTableForm::Actions()
{
    // actions_ is a QPointer, so a module destroyed elsewhere reads as null here and is resolved
    // again. A module created here is owned by the window and reused on later calls.
    if (actions_ == nullptr)
        actions_ = ::ActM != nullptr ? ::ActM : new TActM(this);
    return actions_;
}

void TTableForm::btnPrintClick()
{
    TEhPrintTextElement texts;
    // The print texts are reset from the properties stored under kReportName first. The title is
    // set only after that, so the reset cannot overwrite it.
    ResetPrintTextElement(texts, kReportName);
    texts.Header_Center = windowTitle();
    Actions()->PrintGridWithReportProps(DBGrid, texts, QString(), false, kPortrait);
}

void TTableForm::btnSaveClick()
{
    // Empty name and title arguments and false are passed as they stand.
    Actions()->SaveGridAsHtmlXls(DBGrid, QString(), QString(), false);
}

void TTableForm::btnOpenInExcelClick()
{
    // Always asks for the grid starting at 0 with no extra text.
    Actions()->OpenGridInExcel(DBGrid, 0, QString());
}
