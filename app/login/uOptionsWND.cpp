/*
 * Edits the connection profiles held in an in-memory table: a one-column grid lists their
 * descriptions, the edits on the right show and change the current record's fields, and the three
 * navigator buttons insert, delete and post. mnuOptionsWNDOpen fills the table from the login
 * state's lines, runs the dialog and afterwards applies the transport check box however the dialog
 * closed. Table scrolls and resets reload the edits through LoadEdits; typing writes straight into
 * the current record, opening it for editing. OK checks and stores the whole table and keeps the
 * dialog open on any error. The loading_ flag stops LoadEdits from feeding back into the edit and
 * selection handlers.
 */
#include "app/login/uOptionsWND.h"

#include "app/net/ZelkNetLib.h"
#include "app/settings/ConnectionTable.h"
#include "app/settings/uConnectionProfiles.h"
#include "app/settings/uSettings.h"
#include "app/state/AppState.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/widgets/MemTableModel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

namespace F = ConnectionFields;

// The window keeps this fixed size, so the groups inside must fit it.
constexpr int kOptionsFormWidth = 457;
constexpr int kOptionsFormHeight = 485;
// The grid keeps 150 pixels; the right column takes all the rest through its stretch of 1.
constexpr int kGridWidth = 150;
// The groups of the fixed-size window are laid out tightly, so every edit
// keeps the height of its text.
constexpr QMargins kGroupMargins(6, 2, 6, 4);
constexpr int kGroupSpacing = 4;
// A proxy port: five digits.
constexpr int kPortDigits = 5;

// The width of an edit that shows `text` whole: a line edit's size hint is
// 17 "x" wide and its frame and margins.
int EditWidthFor(const QLineEdit* edit, const QString& text)
{
    constexpr int kHintChars = 17;
    const QFontMetrics metrics = edit->fontMetrics();
    // Subtracting 17 advances of "x" from the size hint leaves only the frame and margins: with a
    // 7-pixel "x", a 150-pixel hint and "00000" 35 pixels wide, the width is 35 + 150 - 119 = 66.
    return metrics.horizontalAdvance(text) + edit->sizeHint().width() - metrics.horizontalAdvance(u'x') * kHintChars;
}

template <typename L>
L* Tight(L* layout)
{
    // Every group uses these same margins and spacing so all of them stay tight.
    layout->setContentsMargins(kGroupMargins);
    layout->setSpacing(kGroupSpacing);
    return layout;
}

template <typename T>
T* NamedControl(T* widget, const char* name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

QToolButton* NavButton(QWidget* parent, const char* name, const QString& hint,
                       QStyle::StandardPixmap icon)
{
    // Flat buttons with a tooltip and a standard style icon, named for the navigator.
    auto* button = NamedControl(new QToolButton(parent), name);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

QString TooManyRowsText()
{
    // The limit shown is the same kMaxConnectionRows that InsertRow checks.
    return QStringLiteral("Профилите на свързаност са най-много %1.")
        .arg(IntToStr(kMaxConnectionRows));
}

}  // namespace

// kbmConnections is built in the initializer list, before BuildWidgets creates the model that
// points at it.
TOptionsForm::TOptionsForm(QWidget* owner)
    : QDialog(owner), kbmConnections(QStringLiteral("kbmConnections"), ConnectionTableFields())
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFixedSize(kOptionsFormWidth, kOptionsFormHeight);
    BuildWidgets();

    connect(NavInsert, &QToolButton::clicked, this, &TOptionsForm::InsertRow);
    connect(NavDelete, &QToolButton::clicked, this, &TOptionsForm::DeleteRow);
    connect(NavPost, &QToolButton::clicked, this, &TOptionsForm::PostRow);
    connect(SpeedButton2, &QToolButton::clicked, this, &TOptionsForm::SpeedButton2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TOptionsForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // The grid's selection model exists once BuildWidgets has set the model, so this connect comes
    // after it.
    connect(DBGridEh2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // SelectCurrentRow moves the grid's current row during LoadEdits; without loading_
                // that move would be sent back to the table as a new record index.
                if (!loading_ && current.isValid())
                    kbmConnections.SetRecIndex(current.row());
            });
    // Both a move to another record and a reset of all records reload the edits.
    connect(&kbmConnections, &MemTable::afterScroll, this, &TOptionsForm::LoadEdits);
    connect(&kbmConnections, &MemTable::recordsReset, this, &TOptionsForm::LoadEdits);

    // Each edit keeps its field name in the dynamic property "field", which LoadEdits reads back
    // to fill it.
    const std::pair<QLineEdit*, QString> edits[] = {
        {DBEdit16, F::description},   {DBEdit17, F::main_server}, {DBEdit18, F::main_script},
        {DBEdit19, F::proxy_address}, {DBEdit20, F::proxy_port},  {DBEdit21, F::proxy_un},
        {DBEdit22, F::proxy_pw},      {DBEdit25, F::software_url},
    };
    for (const auto& [edit, field] : edits) {
        edit->setProperty("field", field);
        // textEdited fires only on typing, not on setText, so LoadEdits filling the edits never
        // writes into the table.
        connect(edit, &QLineEdit::textEdited, this,
                [this, f = field](const QString& text) { EditField(f, text); });
    }
    // clicked fires only on user action, not on setChecked, so loading the box writes nothing
    // back.
    connect(DBCheckBoxEh3, &QCheckBox::clicked, this,
            [this](bool checked) { EditField(F::basic_auth, checked); });
    // With the table still empty this first load clears and disables every edit.
    LoadEdits();
}

void TOptionsForm::BuildWidgets()
{
    auto* top = new QVBoxLayout(this);
    PageControl = NamedControl(new QTabWidget(this), "PageControl");
    top->addWidget(PageControl);
    auto* page = NamedControl(new QWidget(PageControl), "TabSheet3");
    PageControl->addTab(page, QStringLiteral("Свързаност"));

    auto* pageLayout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    pageLayout->addLayout(left);
    DBGridEh2 = NamedControl(new QTableView(page), "DBGridEh2");
    model_ = new MemTableModel(&kbmConnections, {F::description}, this);
    DBGridEh2->setModel(model_);
    // The grid only selects; all editing goes through the edits on the right.
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh2->horizontalHeader()->setStretchLastSection(true);
    DBGridEh2->verticalHeader()->hide();
    DBGridEh2->setFixedWidth(kGridWidth);
    left->addWidget(DBGridEh2);
    auto* navigator = NamedControl(new QWidget(page), "DBNavigator2");
    auto* navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    NavInsert = NavButton(navigator, "NavInsert", QStringLiteral("Insert record"),
                          QStyle::SP_FileDialogNewFolder);
    NavDelete = NavButton(navigator, "NavDelete", QStringLiteral("Delete record"),
                          QStyle::SP_TrashIcon);
    NavPost = NavButton(navigator, "NavPost", QStringLiteral("Post edit"),
                        QStyle::SP_DialogApplyButton);
    navLayout->addWidget(NavInsert);
    navLayout->addWidget(NavDelete);
    navLayout->addWidget(NavPost);
    navLayout->addStretch();
    left->addWidget(navigator);

    auto* right = new QVBoxLayout;
    pageLayout->addLayout(right, 1);

    auto* profile = NamedControl(new QGroupBox(QStringLiteral("Профил"), page), "Label21");
    auto* profileForm = Tight(new QFormLayout(profile));
    DBEdit16 = NamedControl(new QLineEdit(profile), "DBEdit16");
    profileForm->addRow(
        NamedControl(new QLabel(QStringLiteral("Наименование"), profile), "Label22"), DBEdit16);
    right->addWidget(profile);

    // The server's caption stands above its edit, which so gets the width of
    // a server with its port.
    auto* server = NamedControl(new QGroupBox(QStringLiteral("Приложен сървър"), page), "Panel8");
    auto* serverRows = Tight(new QVBoxLayout(server));
    serverRows->addWidget(
        NamedControl(new QLabel(QStringLiteral("Сървър (без http://)"), server), "Label24"));
    auto* serverRow = new QHBoxLayout;
    DBEdit17 = NamedControl(new QLineEdit(server), "DBEdit17");
    SpeedButton2 = NamedControl(new QToolButton(server), "SpeedButton2");
    SpeedButton2->setToolTip(QStringLiteral("Отрази промяната на сървъра навсякъде"));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    serverRow->addWidget(DBEdit17);
    serverRow->addWidget(SpeedButton2);
    serverRows->addLayout(serverRow);
    auto* scriptForm = Tight(new QFormLayout);
    scriptForm->setContentsMargins(0, 0, 0, 0);
    DBEdit18 = NamedControl(new QLineEdit(server), "DBEdit18");
    scriptForm->addRow(NamedControl(new QLabel(QStringLiteral("Скрипт"), server), "Label25"),
                       DBEdit18);
    serverRows->addLayout(scriptForm);
    right->addWidget(server);

    // "Basic" beside the port, so the group fits the window with its edits whole.
    auto* proxy = NamedControl(new QGroupBox(QStringLiteral("Proxy"), page), "Panel4");
    auto* proxyGrid = Tight(new QGridLayout(proxy));
    DBEdit19 = NamedControl(new QLineEdit(proxy), "DBEdit19");
    DBEdit20 = NamedControl(new QLineEdit(proxy), "DBEdit20");
    // The port edit is just wide enough for five digits.
    DBEdit20->setFixedWidth(EditWidthFor(DBEdit20, QString(kPortDigits, u'0')));
    DBEdit21 = NamedControl(new QLineEdit(proxy), "DBEdit21");
    DBEdit22 = NamedControl(new QLineEdit(proxy), "DBEdit22");
    DBEdit22->setEchoMode(QLineEdit::Password);
    DBCheckBoxEh3 = NamedControl(new QCheckBox(QStringLiteral("Basic"), proxy), "DBCheckBoxEh3");
    proxyGrid->addWidget(new QLabel(QStringLiteral("Адрес"), proxy), 0, 0);
    // The address spans columns 1 and 2; column 2 alone stretches, so the port keeps its fixed
    // width and "Basic" sits beside it.
    proxyGrid->addWidget(DBEdit19, 0, 1, 1, 2);
    proxyGrid->addWidget(new QLabel(QStringLiteral("Port"), proxy), 1, 0);
    proxyGrid->addWidget(DBEdit20, 1, 1);
    proxyGrid->addWidget(DBCheckBoxEh3, 1, 2);
    proxyGrid->addWidget(new QLabel(QStringLiteral("Username"), proxy), 2, 0);
    proxyGrid->addWidget(DBEdit21, 2, 1, 1, 2);
    proxyGrid->addWidget(new QLabel(QStringLiteral("Password"), proxy), 3, 0);
    proxyGrid->addWidget(DBEdit22, 3, 1, 1, 2);
    proxyGrid->setColumnStretch(2, 1);
    right->addWidget(proxy);

    auto* update = NamedControl(new QGroupBox(QStringLiteral("Обновяване URL"), page), "Panel5");
    auto* updateLayout = Tight(new QVBoxLayout(update));
    DBEdit25 = NamedControl(new QLineEdit(update), "DBEdit25");
    updateLayout->addWidget(DBEdit25);
    right->addWidget(update);

    // The check box is not part of the table; mnuOptionsWNDOpen reads it after the dialog closes.
    useWinInet =
        NamedControl(new QCheckBox(QStringLiteral("Използва WinInet"), page), "useWinInet");
    right->addWidget(useWinInet);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn2 = NamedControl(new QPushButton(QStringLiteral("OK"), this), "BitBtn2");
    BitBtn2->setDefault(true);
    BitBtn3 = NamedControl(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn3");
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    top->addLayout(buttons);
}

void TOptionsForm::LoadEdits()
{
    loading_ = true;
    // A record being inserted counts even in an empty table: after Insert on no rows, any is true
    // and the edits open.
    const bool any = !kbmConnections.IsEmpty() || kbmConnections.State() == TDataSetState::Insert;
    for (QLineEdit* edit : {DBEdit16, DBEdit17, DBEdit18, DBEdit19, DBEdit20, DBEdit21, DBEdit22,
                            DBEdit25}) {
        const QString text =
            any ? kbmConnections.FieldByName(edit->property("field").toString()).AsString()
                : QString();
        // setText moves the cursor to the end even for the same text, so edits whose text already
        // matches are left alone.
        if (edit->text() != text)
            edit->setText(text);
        edit->setEnabled(any);
    }
    // With no record the box is unchecked without reading basic_auth.
    DBCheckBoxEh3->setChecked(any && kbmConnections.FieldByName(F::basic_auth).AsBoolean());
    DBCheckBoxEh3->setEnabled(any);
    SpeedButton2->setEnabled(any);
    SelectCurrentRow();
    loading_ = false;
}

void TOptionsForm::SelectCurrentRow()
{
    const int row = kbmConnections.RecIndex();
    // While inserting, or with no current record, no grid row is selected.
    if (kbmConnections.State() == TDataSetState::Insert || row < 0) {
        DBGridEh2->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    DBGridEh2->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TOptionsForm::EditField(const QString& field, const TFieldValue& value)
{
    // Changes are ignored while loading or when there is no record; a record in Browse state is
    // opened for editing before the value is set.
    if (loading_ || (kbmConnections.IsEmpty() && kbmConnections.State() != TDataSetState::Insert))
        return;
    if (kbmConnections.State() == TDataSetState::Browse)
        kbmConnections.Edit();
    kbmConnections.FieldByName(field).SetValue(value);
}

void TOptionsForm::InsertRow()
{
    kbmConnections.CheckBrowseMode();
    // At kMaxConnectionRows rows the insert is refused with a message and nothing is appended.
    if (kbmConnections.RecordCount() >= kMaxConnectionRows) {
        MessageDlg(TooManyRowsText(), mtError, {mbOK});
        return;
    }
    kbmConnections.Append();
    // The new record gets its starting values from the login state, the proxy and the current
    // time.
    kbmConnectionsAfterInsert(kbmConnections, MainState, RequestContext.MyProxy, Now());
    LoadEdits();
    DBEdit16->setFocus();
}

void TOptionsForm::DeleteRow()
{
    // Delete on a record still being inserted cancels it instead of deleting a stored row.
    if (kbmConnections.State() == TDataSetState::Insert) {
        kbmConnections.Cancel();
        LoadEdits();
        return;
    }
    DeleteConnectionRow(kbmConnections, kbmConnections.RecIndex());
}

void TOptionsForm::PostRow()
{
    // Posting is followed by a reload so the edits show the posted record.
    kbmConnections.Post();
    LoadEdits();
}

void TOptionsForm::SpeedButton2Click()
{
    // Anything but Yes leaves the table untouched.
    if (MessageDlg(ApplicationTexts().label_uOptionsWND_ChangeServerValue(), mtConfirmation,
                   {mbYes, mbNo})
        != mrYes)
        return;
    // What was typed is posted first, then the record is reopened for CarryServerEverywhere and
    // its result posted.
    kbmConnections.Post();
    kbmConnections.Edit();
    CarryServerEverywhere(kbmConnections);
    kbmConnections.Post();
    LoadEdits();
}

void TOptionsForm::BitBtn2Click()
{
    // The table leaves any editing state and the edits are reloaded before the plan is made from
    // the table.
    kbmConnections.CheckBrowseMode();
    LoadEdits();
    const TConnectionStorePlan plan = PlanConnectionStore(kbmConnections);
    // A planning error or a failed store shows its message and keeps the dialog open; only a
    // successful store closes it with accept.
    if (!plan.error.isEmpty()) {
        MessageDlg(plan.error, mtError, {mbOK});
        return;
    }
    QString error;
    if (!StoreConnectionProfiles(plan.lines, error)) {
        MessageDlg(error, mtError, {mbOK});
        return;
    }
    accept();
}

void mnuOptionsWNDOpen(QWidget* owner)
{
    TOptionsForm form(owner);
    MainState.softwareUpdateURL = CutAtQuery(MainState.softwareUpdateURL);
    // The table is filled after construction, from the state's lines and the record of the
    // connection now in use.
    FillConnectionTable(form.kbmConnections, MainState.connectionRecordsSTR,
                        CurrentConnectionRecord(MainState, RequestContext.MyProxy, Now()));
    form.useWinInet->setChecked(MainState.useWinInet);
    form.PageControl->setCurrentIndex(0);
    form.exec();

    // The transport follows the check box however the window closed.
    QString error;
    // The error, if any, is shown after the dialog has closed.
    if (!ApplyTransportChoice(form.useWinInet->isChecked(), error))
        MessageDlg(error, mtError, {mbOK});
}
