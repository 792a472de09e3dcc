/*
 * Lets the user edit a grid printer's settings (four margins, font, orientation, fitting flags)
 * and optionally stores them for all users. ShowGridPrintSetup fills the dialog from a
 * TGridPrinter, runs it modally and copies the values back after OK. When the save-for-all-users
 * box is visible and ticked, it also turns the settings into a "|"-terminated text, sends it to
 * the server with a retry prompt and writes it into DM's reports-properties table. Every route a
 * margin takes passes through ReportMargin, which rounds it to four decimal places of a
 * millimetre. Margin edits are checked on leaving them and all together again on OK.
 */
#include "app/report/uEhPrintDialog.h"

#include "app/data/uDataUnit.h"
#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "app/state/IProgress.h"
#include "core/base/String_Routines.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Margins are held in ten-thousandths of a millimetre.
constexpr double kMarginUnitsPerMillimetre = 10000.0;
// A margin field that is not a number.
constexpr double kUnreadableMargin = 2.0;
// The administrators who may save report properties for all users.
constexpr int kAdminTypeSavesForAllUsers = 1;

// Every field, the last included, is followed by this bar, so a stored text ends with "|".
const QString kFieldEnd = QStringLiteral("|");
const QString kFlagOn = QStringLiteral("1");
const QString kFlagOff = QStringLiteral("0");
// A reply counts as saved when it contains this text anywhere.
const QString kSaveDone = QStringLiteral("Done.");
// The platform's conversion error for a text that is no number.
const QString kInvalidFloat = QStringLiteral("'%1' is not a valid floating point value");

// The option each flag field switches, in field order.
constexpr struct {
    // The field's index in the split text; option is the bit it sets in printer.options.
    TReportPropsField field;
    TGridPrintOption option;
} kFlagFields[] = {
    {rpfFitToPageWidth, gpoFitToPageWidth},
    {rpfStretchRows, gpoStretchRows},
    {rpfColored, gpoColored},
    {rpfFitByColumnWidths, gpoFitByColumnWidths},
    {rpfOptimalColumnWidths, gpoOptimalColumnWidths},
};

// Orientation items of the dialog and of the text.
constexpr int kPortraitItem = 0;
// The orientation field of the stored text holds these item numbers, so renumbering them would
// misread texts already saved.
constexpr int kLandscapeItem = 1;
// Fitting items.
constexpr int kScaleGridItem = 0;
// This item sets gpoFitByColumnWidths; the scale item leaves the bit clear.
constexpr int kChangeColumnWidthsItem = 1;

// Any value other than the landscape item gives portrait. That includes -1 when no button is
// checked and the default for an unreadable field.
QPageLayout::Orientation OrientationOfItem(int item)
{
    return item == kLandscapeItem ? QPageLayout::Landscape : QPageLayout::Portrait;
}

int ItemOfOrientation(QPageLayout::Orientation orientation)
{
    return orientation == QPageLayout::Landscape ? kLandscapeItem : kPortraitItem;
}

QString DefaultRequest(const QString& url)
{
    // Used only when DM or its Request is absent; it passes the URL to HttpRequest with fixed
    // arguments.
    return HttpRequest(url, QString(), QString(), true, false, false);
}

}  // namespace

double ReportMargin(double millimetres)
{
    // NaN and infinities are returned unrounded.
    if (!std::isfinite(millimetres))
        return millimetres;
    // Example: 12.34567 mm becomes 123456.7 units, rounds to 123457 and comes back as 12.3457 mm.
    const double held = RoundHalfEven(millimetres * kMarginUnitsPerMillimetre) / kMarginUnitsPerMillimetre;
    // A tiny negative value such as -0.00001 rounds to -0.0, which compares equal to 0 and so is
    // replaced by positive zero.
    return held == 0 ? 0.0 : held;  // never "-0"
}

QString ReportMarginText(double millimetres)
{
    return FloatToStr(ReportMargin(millimetres));
}

bool ReadReportMargin(const QString& text, double& millimetres)
{
    double value = 0;
    // Text that is no number is rejected, and so is any negative value; 0 is accepted. On failure
    // millimetres keeps its old value.
    if (!TryStrToFloat(text, value) || value < 0)
        return false;
    millimetres = value;
    return true;
}

QString InvalidMarginMessage(const QString& text)
{
    // The rejected text is inserted, quoted, into the platform's own wording.
    return kInvalidFloat.arg(text);
}

QString ReportPropsToText(const TGridPrinter& printer)
{
    QString font = printer.printFontName;
    // A bar inside the font name would end its field early and shift every later field by one, so
    // it is removed.
    font.remove(kFieldEnd);
    QString text;
    // Fields are written as top, bottom, left and right margin, font, orientation item, then the
    // five flags. ApplyReportProps reads them back by rpf index, so those indexes have to follow
    // this order.
    for (const double margin : {printer.margins.top, printer.margins.bottom, printer.margins.left,
                                printer.margins.right})
        text += ReportMarginText(margin) + kFieldEnd;
    text += font + kFieldEnd;
    text += IntToStr(ItemOfOrientation(printer.orientation)) + kFieldEnd;
    for (const auto& flag : kFlagFields)
        text += ((printer.options & flag.option) != 0 ? kFlagOn : kFlagOff) + kFieldEnd;
    return text;
}

void ApplyReportProps(TGridPrinter& printer, const QString& text)
{
    QString rest = text;
    QStringList fields;
    for (int i = 0; i < rpfCount; ++i)
        fields.append(ExtractToken(rest, kFieldEnd));
    const auto margin = [&](TReportPropsField field) {
        // An unreadable margin becomes 2 mm rather than failing the whole text.
        return ReportMargin(StrToFloatDef(fields[field], kUnreadableMargin));
    };
    printer.margins.top = margin(rpfTopMargin);
    printer.margins.bottom = margin(rpfBottomMargin);
    printer.margins.left = margin(rpfLeftMargin);
    printer.margins.right = margin(rpfRightMargin);
    printer.printFontName = fields[rpfFontName];
    // An unreadable orientation falls back to the portrait item.
    printer.orientation = OrientationOfItem(StrToIntDef(fields[rpfOrientation], kPortraitItem));
    unsigned options = 0;
    for (const auto& flag : kFlagFields)
        if (fields[flag.field] == kFlagOn)
            options |= flag.option;
    // The options are replaced, not merged, so any bit outside the five flags that the printer had
    // before is dropped.
    printer.options = options;
}

QString SaveReportPropsRequest(const QString& reportName, const QString& text)
{
    // Both values are URL-encoded, since the property text holds bars and a font name can hold any
    // character.
    return QStringLiteral("?action=ab_save_report_properties&report_name=") + UrlEncode(reportName) +
           QStringLiteral("&report_properties=") + UrlEncode(text);
}

bool SaveReportPropsToServer(const QString& reportName, const QString& text,
                             const std::function<QString(const QString& url)>& request, IProgress* progress)
{
    const QString url = SaveReportPropsRequest(reportName, text);
    // The loop ends with true once a reply contains kSaveDone, or with false when the user answers
    // anything but Yes to the error prompt. Each retry sends the same URL.
    for (;;) {
        QString reply;
        {
            // The block limits the closer to the request alone, so it is destroyed before any
            // error prompt is shown.
            const TProgressCloser closer(progress, ApplicationTexts().label_SaveInfo());
            reply = request(url);
        }
        if (reply.contains(kSaveDone))
            return true;
        // The raw reply goes into the message so the user sees what the server answered.
        if (GuardedMessageDlg(Format(ApplicationTexts().label_CannotCompleteTheOperation(), {reply}), mtError,
                              {mbYes, mbNo}) != mrYes)
            return false;
    }
}

void StoreReportPropsRow(MemTable& table, const QString& reportName, const QString& text)
{
    const QString nameField = QStringLiteral("report_name");
    // An existing row for the report is edited in place; otherwise a new row is appended.
    if (table.Locate(nameField, TFieldValue(reportName)))
        table.Edit();
    else
        table.Append();
    table.FieldByName(QStringLiteral("report_properties")).SetAsString(text);
    // The name is written on an edited row too, where it already matches. On an appended row it is
    // what lets Locate find the row next time.
    table.FieldByName(nameField).SetAsString(reportName);
    table.Post();
}

TPrintRadioGroup::TPrintRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
{
    // One radio button is added per item, in item order, and a button's position is the index used
    // by ItemIndex and SetItemIndex. All the buttons share the group box as parent, so Qt's
    // auto-exclusive radio buttons keep at most one checked.
    auto* layout = new QVBoxLayout(this);
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        layout->addWidget(button);
        buttons_.append(button);
    }
}

QStringList TPrintRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* button : buttons_)
        items.append(button->text());
    return items;
}

// Surplus items are ignored, and buttons without a new item keep their old text.
void TPrintRadioGroup::SetItems(const QStringList& items)
{
    // A language file renames the items; their count is the dialog's.
    for (qsizetype i = 0; i < buttons_.size() && i < items.size(); ++i)
        buttons_[i]->setText(items[i]);
}

int TPrintRadioGroup::ItemIndex() const
{
    // Returns -1 when no button is checked. OrientationOfItem then gives portrait, and
    // ApplyToPrinter leaves gpoFitByColumnWidths clear.
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void TPrintRadioGroup::SetItemIndex(int index)
{
    // An out-of-range index is ignored, and the previous check stays; a valid one unchecks the
    // others through auto-exclusivity.
    if (index >= 0 && index < buttons_.size())
        buttons_[index]->setChecked(true);
}

QRadioButton* TPrintRadioGroup::Button(int index) const
{
    // QList::value returns nullptr for an out-of-range index instead of asserting.
    return buttons_.value(index);
}

TEhPrintDialog::TEhPrintDialog(QWidget* parent, QPrinter* systemPrinter)
    : QDialog(parent), systemPrinter_(systemPrinter)
{
    setObjectName(QStringLiteral("fPrnDBGridEHSetupDialog"));
    setWindowTitle(QStringLiteral("Print setup"));

    gbPrintFields = new QGroupBox(QStringLiteral(" &Margins "), this);
    gbPrintFields->setObjectName(QStringLiteral("gbPrintFields"));
    auto* margins = new QGridLayout(gbPrintFields);
    // Each margin edit starts at "0". Its label is the buddy, so the label's "&" mnemonic focuses
    // the edit. The dialog filters its events so that leaving it starts a check in eventFilter.
    const auto marginEdit = [&](const char* name, const char* label, const char* labelName, int row, int column) {
        auto* edit = new QLineEdit(QStringLiteral("0"), gbPrintFields);
        edit->setObjectName(QString::fromLatin1(name));
        auto* caption = new QLabel(QString::fromUtf8(label), gbPrintFields);
        caption->setObjectName(QString::fromLatin1(labelName));
        caption->setBuddy(edit);
        margins->addWidget(caption, row, column);
        margins->addWidget(edit, row, column + 1);
        edit->installEventFilter(this);
        return edit;
    };
    // Top and Bottom fill the first label-and-edit column pair, Left and Right the second.
    seUpMargin = marginEdit("seUpMargin", "&Top", "Label1", 0, 0);
    seLowMargin = marginEdit("seLowMargin", "&Bottom", "Label2", 1, 0);
    seLeftMargin = marginEdit("seLeftMargin", "&Left", "Label3", 0, 2);
    seRightMargin = marginEdit("seRightMargin", "&Right", "Label4", 1, 2);

    ePrintFont = new QLineEdit(this);
    ePrintFont->setObjectName(QStringLiteral("ePrintFont"));
    bPrintFont = new QPushButton(QStringLiteral("..."), this);
    bPrintFont->setObjectName(QStringLiteral("bPrintFont"));
    // Every button but OK has autoDefault off, so Enter in an edit presses OK rather than the
    // focused button.
    bPrintFont->setAutoDefault(false);

    cbAutoStretch = new QCheckBox(QStringLiteral("&Stretch long lines"), this);
    cbAutoStretch->setObjectName(QStringLiteral("cbAutoStretch"));
    cbColored = new QCheckBox(QStringLiteral("&Colored"), this);
    cbColored->setObjectName(QStringLiteral("cbColored"));
    cbFitWidthToPage = new QCheckBox(QStringLiteral("&Fits the width on one page"), this);
    cbFitWidthToPage->setObjectName(QStringLiteral("cbFitWidthToPage"));
    rgFitingType = new TPrintRadioGroup(
        QString(), {QStringLiteral("Scale whole &grid"), QStringLiteral("C&hange column widths")}, this);
    rgFitingType->setObjectName(QStringLiteral("rgFitingType"));
    // Scale grid starts checked, so the group has an item even before FillFromPrinter runs.
    rgFitingType->SetItemIndex(kScaleGridItem);
    cbOptimalColWidths = new QCheckBox(QStringLiteral("Optimal column &widths"), this);
    cbOptimalColWidths->setObjectName(QStringLiteral("cbOptimalColWidths"));
    saveToAllUsers = new QCheckBox(QStringLiteral("Save To All Users"), this);
    saveToAllUsers->setObjectName(QStringLiteral("saveToAllUsers"));
    QFont bold = saveToAllUsers->font();
    bold.setBold(true);
    saveToAllUsers->setFont(bold);
    pgOrientation = new TPrintRadioGroup(QStringLiteral(" Page Orientation "),
                                         {QStringLiteral("Portrait"), QStringLiteral("Landscape")}, this);
    pgOrientation->setObjectName(QStringLiteral("pgOrientation"));
    pgOrientation->SetItemIndex(kPortraitItem);

    bPrinterSetupDialog = new QPushButton(QStringLiteral("&Printer setup"), this);
    bPrinterSetupDialog->setObjectName(QStringLiteral("bPrinterSetupDialog"));
    bPrinterSetupDialog->setAutoDefault(false);
    bOk = new QPushButton(QStringLiteral("&Ok"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setAutoDefault(false);
    // Help has no action in this program.
    BitBtn1 = new QPushButton(QStringLiteral("&Help"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn1->setEnabled(false);

    auto* font = new QHBoxLayout;
    font->addWidget(ePrintFont, 1);
    font->addWidget(bPrintFont);
    auto* left = new QVBoxLayout;
    left->addWidget(gbPrintFields);
    left->addLayout(font);
    left->addWidget(cbAutoStretch);
    left->addWidget(cbColored);
    left->addWidget(cbFitWidthToPage);
    left->addWidget(rgFitingType);
    left->addWidget(cbOptimalColWidths);
    left->addWidget(saveToAllUsers);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(pgOrientation);
    right->addWidget(bPrinterSetupDialog);
    right->addStretch(1);
    right->addWidget(bOk);
    right->addWidget(bCancel);
    right->addWidget(BitBtn1);
    auto* all = new QHBoxLayout(this);
    // Stretch factor 1 gives the left column all the extra width.
    all->addLayout(left, 1);
    all->addLayout(right);

    connect(bPrintFont, &QPushButton::clicked, this, &TEhPrintDialog::bPrintFontClick);
    connect(bPrinterSetupDialog, &QPushButton::clicked, this, &TEhPrintDialog::bPrinterSetupDialogClick);
    connect(bOk, &QPushButton::clicked, this, &TEhPrintDialog::bOkClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbFitWidthToPage, &QCheckBox::toggled, this, &TEhPrintDialog::cbFitWidthToPageClick);
    // Called once by hand because toggled is not emitted for the initial unchecked state; this
    // starts the fitting group disabled.
    cbFitWidthToPageClick();

    // DefForm is made only after every control exists, and FormCreate runs last.
    DefForm = new TDefForm(this, QStringLiteral("TEhPrintDialog"));
    FormCreate();
}

TEhPrintDialog::~TEhPrintDialog() = default;

void TEhPrintDialog::FormCreate()
{
    DefForm->FormCreate();
    // Only admin type 1 sees the box. SaveForAllUsers checks isHidden, so a hidden box saves
    // nothing even if it is checked.
    saveToAllUsers->setHidden(MainState.AdminOptions.adminTYPE != kAdminTypeSavesForAllUsers);
}

void TEhPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base class handles the event first. The printer check runs on every show, so a printer
    // installed between two shows enables the button.
    fPrnDBGridEHSetupDialogShow();
}

void TEhPrintDialog::fPrnDBGridEHSetupDialogShow()
{
    // With no installed printer, page setup is disabled.
    bPrinterSetupDialog->setEnabled(!QPrinterInfo::availablePrinters().isEmpty());
}

QList<QLineEdit*> TEhPrintDialog::MarginEdits() const
{
    // The order top, bottom, left, right matches the read[] indexes in ApplyToPrinter and the
    // order in which bOkClick checks the edits.
    return {seUpMargin, seLowMargin, seLeftMargin, seRightMargin};
}

void TEhPrintDialog::FillFromPrinter(const TGridPrinter& printer)
{
    seUpMargin->setText(ReportMarginText(printer.margins.top));
    seLowMargin->setText(ReportMarginText(printer.margins.bottom));
    seLeftMargin->setText(ReportMarginText(printer.margins.left));
    seRightMargin->setText(ReportMarginText(printer.margins.right));
    cbFitWidthToPage->setChecked((printer.options & gpoFitToPageWidth) != 0);
    cbAutoStretch->setChecked((printer.options & gpoStretchRows) != 0);
    cbColored->setChecked((printer.options & gpoColored) != 0);
    cbOptimalColWidths->setChecked((printer.options & gpoOptimalColumnWidths) != 0);
    ePrintFont->setText(printer.printFontName);
    pgOrientation->SetItemIndex(ItemOfOrientation(printer.orientation));
    // gpoFitByColumnWidths selects the column-widths item; without it the scale item is selected.
    rgFitingType->SetItemIndex((printer.options & gpoFitByColumnWidths) != 0 ? kChangeColumnWidthsItem
                                                                             : kScaleGridItem);
    // setChecked emits toggled only when the state changes, so the handler is called directly to
    // bring the fitting group's enabled state into line.
    cbFitWidthToPageClick();
}

bool TEhPrintDialog::ApplyToPrinter(TGridPrinter& printer) const
{
    double read[4] = {};
    const QList<QLineEdit*> edits = MarginEdits();
    // All four edits are read before anything is written, so one bad field returns false and
    // leaves printer untouched.
    for (qsizetype i = 0; i < edits.size(); ++i)
        if (!ReadReportMargin(edits[i]->text(), read[i]))
            return false;
    // Typed values are rounded the same way as loaded ones.
    printer.margins.top = ReportMargin(read[0]);
    printer.margins.bottom = ReportMargin(read[1]);
    printer.margins.left = ReportMargin(read[2]);
    printer.margins.right = ReportMargin(read[3]);
    printer.orientation = OrientationOfItem(pgOrientation->ItemIndex());
    unsigned options = 0;
    if (cbFitWidthToPage->isChecked())
        options |= gpoFitToPageWidth;
    if (cbAutoStretch->isChecked())
        options |= gpoStretchRows;
    if (cbColored->isChecked())
        options |= gpoColored;
    // The fitting item is taken even when cbFitWidthToPage is unchecked, since the disabled group
    // still holds its choice.
    if (rgFitingType->ItemIndex() == kChangeColumnWidthsItem)
        options |= gpoFitByColumnWidths;
    if (cbOptimalColWidths->isChecked())
        options |= gpoOptimalColumnWidths;
    printer.options = options;
    // The font name is taken as typed; a bar in it is removed only when ReportPropsToText writes
    // it.
    printer.printFontName = ePrintFont->text();
    return true;
}

bool TEhPrintDialog::seMarginExit(QLineEdit* edit)
{
    double value = 0;
    // The read value is thrown away; the check only decides whether to complain, and
    // ApplyToPrinter reads the text again later.
    if (ReadReportMargin(edit->text(), value))
        return true;
    MessageDlg(InvalidMarginMessage(edit->text()), mtError, {mbOK});
    return false;
}

void TEhPrintDialog::bOkClick()
{
    // Every margin is checked before anything is taken over.
    for (QLineEdit* edit : MarginEdits()) {
        // Stops at the first bad edit in top, bottom, left, right order. It focuses and selects
        // that edit so typing replaces it, and the dialog stays open.
        if (!seMarginExit(edit)) {
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    // The orientation reaches the system printer only once all four margins read.
    SetSystemPrinterOrientation();
    accept();
}

QPrinter* TEhPrintDialog::SystemPrinter()
{
    if (systemPrinter_)
        return systemPrinter_;
    // The own printer is made on first need and owned by the dialog; a printer passed in is used
    // instead and never replaced.
    if (!ownPrinter_)
        ownPrinter_ = std::make_unique<QPrinter>();
    return ownPrinter_.get();
}

void TEhPrintDialog::SetSystemPrinterOrientation()
{
    // Unlike SystemPrinter, this creates no printer. With none passed in and none made by Printer
    // setup, the orientation is not stored anywhere.
    QPrinter* printer = systemPrinter_ ? systemPrinter_ : ownPrinter_.get();
    if (printer)
        printer->setPageOrientation(OrientationOfItem(pgOrientation->ItemIndex()));
}

void TEhPrintDialog::bPrinterSetupDialogClick()
{
    QPrinter* printer = SystemPrinter();
    // The radio choice is pushed into the printer first so the setup dialog opens on it. After OK,
    // the printer's possibly changed orientation is read back into the radio group.
    printer->setPageOrientation(OrientationOfItem(pgOrientation->ItemIndex()));
    QPageSetupDialog dialog(printer, this);
    if (dialog.exec() == QDialog::Accepted)
        pgOrientation->SetItemIndex(ItemOfOrientation(printer->pageLayout().orientation()));
}

void TEhPrintDialog::bPrintFontClick()
{
    QFont initial;
    // An empty edit keeps QFont's default family. Only the chosen family is taken back; size and
    // style are dropped.
    if (!ePrintFont->text().isEmpty())
        initial.setFamily(ePrintFont->text());
    QFontDialog dialog(initial, this);
    if (dialog.exec() == QDialog::Accepted)
        ePrintFont->setText(dialog.selectedFont().family());
}

void TEhPrintDialog::cbFitWidthToPageClick()
{
    rgFitingType->setEnabled(cbFitWidthToPage->isChecked());
}

bool TEhPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a margin edit for another control checks it; OK checks every
    // margin itself and Cancel takes none of them, so leaving for either
    // does not, nor does a window taking the focus away.
    if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* next = QApplication::focusWidget();
        // Popup, active-window and other reasons are left out, so opening a menu or switching
        // windows starts no check.
        const bool userMove = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // Example: tabbing from Top to Bottom checks Top, while clicking OK or Cancel checks
        // nothing here.
        if (edit && MarginEdits().contains(edit) && userMove && next != bOk && next != bCancel) {
            // After the focus has moved, so the message does not interrupt the move.
            QMetaObject::invokeMethod(
                this,
                [this, guard = QPointer<QLineEdit>(edit)] {
                    // The guard turns null if the edit was destroyed before the queued call runs,
                    // and isVisible skips the check once the dialog has closed.
                    if (guard && isVisible())
                        seMarginExit(guard);
                },
                Qt::QueuedConnection);
        }
    }
    // The event is always passed on, so the edit loses its focus normally; the check never holds
    // the move back.
    return QDialog::eventFilter(watched, event);
}

bool TEhPrintDialog::SaveForAllUsers() const
{
    return !saveToAllUsers->isHidden() && saveToAllUsers->isChecked();
}

bool ShowGridPrintSetup(TGridPrinter& printer, const QString& reportName, QWidget* parent,
                        QPrinter* systemPrinter)
{
    // The dialog lives on the stack, so any printer it made for itself is destroyed when this
    // function returns.
    TEhPrintDialog dialog(parent, systemPrinter);
    dialog.FillFromPrinter(printer);
    // Cancel or closing the window leaves printer untouched and saves nothing.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // OK closes the dialog only when every margin reads.
    dialog.ApplyToPrinter(printer);
    if (dialog.SaveForAllUsers()) {
        const QString text = ReportPropsToText(printer);
        // DM's request function and progress are used when they are set; otherwise DefaultRequest
        // and GlobalProgress are.
        const std::function<QString(const QString&)> request =
            DM && DM->Request ? DM->Request : std::function<QString(const QString&)>(DefaultRequest);
        IProgress* progress = DM && DM->Progress ? DM->Progress : GlobalProgress();
        SaveReportPropsToServer(reportName, text, request, progress);
        // The row is updated whatever the server answered.
        if (DM)
            StoreReportPropsRow(*DM->dbReportsProp, reportName, text);
    }
    // True means the dialog was accepted and printer was updated, whatever the server answered.
    return true;
}
