// The report-properties text, the grid print set-up dialog with its save for
// all users, and the road of saved properties through our server and back.

#include "app/report/uEhPrintDialog.h"

#include "app/data/uDataUnit.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DemoServer.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// What a report-properties text carries of a grid printer.
struct TPrintSettings {
    // Margins in the order the report-properties text holds them: top, bottom, left, right.
    double top = 0, bottom = 0, left = 0, right = 0;
    QString font;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // A bit set of the gpo flags; the text carries exactly the five that kAllOptions joins.
    unsigned options = 0;
    // The defaulted comparison lets EXPECT_EQ compare whole settings; margins are compared as
    // exact doubles.
    bool operator==(const TPrintSettings&) const = default;
};

// Found by gtest through argument-dependent lookup, since it shares the anonymous namespace with
// TPrintSettings. It prints failing values and the trace at SCOPED_TRACE(PrintToString).
void PrintTo(const TPrintSettings& s, std::ostream* os)
{
    *os << "{" << s.top << ", " << s.bottom << ", " << s.left << ", " << s.right << ", \"" << s.font.toStdString()
        << "\", " << (s.orientation == QPageLayout::Landscape ? "landscape" : "portrait") << ", options "
        << s.options << "}";
}

// Copies each field the text carries out of the printer, so two printers compare through
// TPrintSettings.
TPrintSettings SettingsOf(const TGridPrinter& p)
{
    return {p.margins.top, p.margins.bottom, p.margins.left, p.margins.right, p.printFontName, p.orientation,
            p.options};
}

// Overwrites every carried field, so a printer's earlier state cannot leak into a case.
void Set(TGridPrinter& p, const TPrintSettings& s)
{
    p.margins = {s.top, s.bottom, s.left, s.right};
    p.printFontName = s.font;
    p.orientation = s.orientation;
    p.options = s.options;
}

// Every flag the text can carry; Busy turns all of them on.
constexpr unsigned kAllOptions =
    gpoFitToPageWidth | gpoStretchRows | gpoColored | gpoFitByColumnWidths | gpoOptimalColumnWidths;

// A printer whose every setting differs from what the texts below give.
TPrintSettings Busy()
{
    // Starting a printer from these values shows which fields a text resets. A field a text lacks
    // must come back as its default (margin 2, empty font, portrait, no flags), not as the Busy
    // value.
    return {1, 1, 1, 1, QStringLiteral("Arial"), QPageLayout::Landscape, kAllOptions};
}

}  // namespace

// Margins are written with at most four decimals and no point when whole (12.34567 gives 12.3457,
// 0.00004 gives 0, 3.99996 gives 4). Fields go top, bottom, left, right, font, orientation, then
// the flags for fit to page width, stretch, colour, fit by column widths and optimal widths, each
// ended by a bar. Landscape and set flags are written as 1. Bars in the font name are dropped, so
// "Courier|New|" is written as CourierNew.
TEST(ReportProps, SettingsAreWrittenInTheStoredForm)
{
    const struct {
        const char* name;
        TPrintSettings settings;
        QString text;
    } cases[] = {
        {"margins, Verdana, portrait, fit, stretch and colour",
         {10, 10, 15, 15, QStringLiteral("Verdana"), QPageLayout::Portrait, gpoFitToPageWidth | gpoStretchRows | gpoColored},
         QStringLiteral("10|10|15|15|Verdana|0|1|1|1|0|0|")},
        {"four decimals at most",
         {12.34567, 0.00004, 3.99996, 7.5, QString(), QPageLayout::Landscape, gpoFitByColumnWidths | gpoOptimalColumnWidths},
         QStringLiteral("12.3457|0|4|7.5||1|0|0|0|1|1|")},
        {"Cyrillic font name", {0, 0, 0, 0, QStringLiteral("Шрифт № 1"), QPageLayout::Portrait, 0},
         QStringLiteral("0|0|0|0|Шрифт № 1|0|0|0|0|0|0|")},
        {"a bar in the font name would shift the fields",
         {5, 5, 5, 5, QStringLiteral("Courier|New|"), QPageLayout::Portrait, gpoColored},
         QStringLiteral("5|5|5|5|CourierNew|0|0|0|1|0|0|")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh printer is enough here: Set replaces every field the text is made from.
        TGridPrinter printer;
        Set(printer, c.settings);
        EXPECT_EQ(ReportPropsToText(printer), c.text);
    }
}

// Reading is lenient. A margin that is not a number becomes 2 ("abc", and "1,5" since a comma is
// no decimal point), spaces and exponents are accepted (" 7 " is 7, "1e1" is 10), and values are
// rounded to four decimals. Orientation is landscape only for 1. A flag is set only for the exact
// text 1, so "true", "01", " 1" and "1 " are off. Missing fields take their defaults, and an empty
// text resets all of them.
TEST(ReportProps, TextsAreAppliedFieldByFieldWithTheirDefaults)
{
    const struct {
        const char* name;
        QString text;
        TPrintSettings expected;
    } cases[] = {
        {"only the margins", QStringLiteral("10|10|15|15|"), {10, 10, 15, 15, QString(), QPageLayout::Portrait, 0}},
        {"letters for a margin count as 2", QStringLiteral("abc|3|4|5|Tahoma|1|1|0|1|0|1|"),
         {2, 3, 4, 5, QStringLiteral("Tahoma"), QPageLayout::Landscape, gpoFitToPageWidth | gpoColored | gpoOptimalColumnWidths}},
        {"margins held to four decimals", QStringLiteral("12.34567|1e1| 7 |1,5|"),
         {12.3457, 10, 7, 2, QString(), QPageLayout::Portrait, 0}},
        {"an orientation other than 1 is portrait", QStringLiteral("1|1|1|1|F|2|"),
         {1, 1, 1, 1, QStringLiteral("F"), QPageLayout::Portrait, 0}},
        {"an unreadable orientation is portrait", QStringLiteral("1|1|1|1|F|x|"),
         {1, 1, 1, 1, QStringLiteral("F"), QPageLayout::Portrait, 0}},
        {"a flag is on only when exactly 1", QStringLiteral("1|1|1|1||1|true|01| 1|1 |1|"),
         {1, 1, 1, 1, QString(), QPageLayout::Landscape, gpoOptimalColumnWidths}},
        {"an empty text", QString(), {2, 2, 2, 2, QString(), QPageLayout::Portrait, 0}},
        {"Cyrillic font", QStringLiteral("0|0|0|0|Шрифт|0|0|0|0|1|0|"),
         {0, 0, 0, 0, QStringLiteral("Шрифт"), QPageLayout::Portrait, gpoFitByColumnWidths}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGridPrinter printer;
        // Busy first, so a field ApplyReportProps leaves alone would show as 1, Arial, landscape
        // or all flags, and fail the expectation.
        Set(printer, Busy());
        ApplyReportProps(printer, c.text);
        EXPECT_EQ(SettingsOf(printer), c.expected);
    }
}

TEST(ReportProps, SettingsComeBackFromTheirText)
{
    // The values are chosen to survive the four-decimal rounding exactly, e.g. 999.9999 and
    // 0.0001. The last five cases set one flag each, so a flag written at the wrong position
    // cannot pass.
    const TPrintSettings cases[] = {
        {10, 10, 15, 15, QStringLiteral("Verdana"), QPageLayout::Portrait, gpoFitToPageWidth | gpoStretchRows | gpoColored},
        {0, 0, 0, 0, QString(), QPageLayout::Landscape, 0},
        {999.9999, 0.0001, 25.4, 12.3457, QStringLiteral("Шрифт № 1"), QPageLayout::Landscape, kAllOptions},
        {2, 2, 2, 2, QStringLiteral("DejaVu Sans Mono"), QPageLayout::Portrait, gpoFitToPageWidth},
        {3, 4, 5, 6, QStringLiteral("x"), QPageLayout::Portrait, gpoStretchRows},
        {3, 4, 5, 6, QStringLiteral("x"), QPageLayout::Portrait, gpoColored},
        {3, 4, 5, 6, QStringLiteral("x"), QPageLayout::Portrait, gpoFitByColumnWidths},
        {3, 4, 5, 6, QStringLiteral("x"), QPageLayout::Portrait, gpoOptimalColumnWidths},
    };
    for (const TPrintSettings& settings : cases) {
        // PrintToString prints the case through the PrintTo above, naming the failing settings.
        SCOPED_TRACE(testing::PrintToString(settings));
        TGridPrinter written;
        Set(written, settings);
        TGridPrinter read;
        // The reading printer starts from Busy, so each field must really be set from the text and
        // not just left as it was.
        Set(read, Busy());
        ApplyReportProps(read, ReportPropsToText(written));
        EXPECT_EQ(SettingsOf(read), settings);
    }
}

TEST(ReportProps, TheSaveRequestEncodesNameAndTextOverWindows1251)
{
    // Both values are percent-encoded byte by byte after conversion to Windows-1251, one byte per
    // Cyrillic letter. A space becomes %20 and each bar %7C.
    EXPECT_EQ(SaveReportPropsRequest(QStringLiteral("Отчет за пътуване"), QStringLiteral("10|10|15|15|Шрифт|0|1|1|1|0|0|")),
              QStringLiteral("?action=ab_save_report_properties&report_name=%CE%F2%F7%E5%F2%20%E7%E0%20%EF%FA%F2%F3%E2%E0%ED%E5"
                             "&report_properties=10%7C10%7C15%7C15%7C%D8%F0%E8%F4%F2%7C0%7C1%7C1%7C1%7C0%7C0%7C"));
}

// ReadReportMargin accepts a number with a point, surrounding spaces and an exponent, including
// zero. It rejects a comma, letters, empty text, a negative value, an overflowing one such as
// 1e999, and nan.
TEST(ReportProps, TypedMarginsAreNumbersWithAPointAndNotNegative)
{
    const struct {
        QString text;
        bool readable;
        double value;
    } cases[] = {
        {QStringLiteral("10"), true, 10},         {QStringLiteral(" 2.5 "), true, 2.5},
        {QStringLiteral("0"), true, 0},           {QStringLiteral("1e1"), true, 10},
        {QStringLiteral("1,5"), false, 0},        {QStringLiteral("abc"), false, 0},
        {QString(), false, 0},                    {QStringLiteral("-1"), false, 0},
        {QStringLiteral("1e999"), false, 0},      {QStringLiteral("nan"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        double value = 0;
        EXPECT_EQ(ReadReportMargin(c.text, value), c.readable);
        // The value is only checked where the text is readable; what a refused text leaves in it
        // is not part of the contract.
        if (c.readable) {
            EXPECT_EQ(value, c.value);
        }
    }
}

namespace {

// Replaces the text of an edit by typing, as a user would.
void Type(QLineEdit* edit, const QString& text)
{
    // Key events go to the focused widget, and selectAll with Delete clears the old text, so the
    // typed text replaces it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key by key; letters without a key of their own come as the text of a key press.
    for (const QChar c : text) {
        // ASCII characters are clicked as keys, which QTest maps to their key codes.
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
            continue;
        }
        // A press with Key_unknown that carries the character as its text is still inserted by
        // QLineEdit, as the comment above notes.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// A check box or radio button reacts on its box and text only: the click
// goes on its box, at the left; any other button is clicked in its middle.
void Click(QWidget* widget)
{
    // With a widget 20 pixels high, the click lands at (6, 10).
    constexpr int kIntoTheBox = 6;
    const bool boxed = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
    const QPoint at = boxed ? QPoint(kIntoTheBox, widget->height() / 2) : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

TEhPrintDialog* OpenDialog()
{
    // Returns the first visible print dialog among the top-level widgets, or nullptr before it
    // shows or after it closes.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TEhPrintDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The dialog's controls as a user meets them, found by their object names.
struct PrintSetupControls {
    explicit PrintSetupControls(TEhPrintDialog& shown) : dialog(shown) {}
    template <class T>
    T* Find(const char* name) const
    {
        // A missing control is reported as a failure naming it, and nullptr is returned for it.
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool isVisible() const { return dialog.isVisible(); }

    // Must stay declared above the control pointers. Their initializers call Find, which reads
    // dialog, and members are initialized in declaration order.
    TEhPrintDialog& dialog;
    QLineEdit* seUpMargin = Find<QLineEdit>("seUpMargin");
    QLineEdit* seLowMargin = Find<QLineEdit>("seLowMargin");
    QLineEdit* seLeftMargin = Find<QLineEdit>("seLeftMargin");
    QLineEdit* seRightMargin = Find<QLineEdit>("seRightMargin");
    QLineEdit* ePrintFont = Find<QLineEdit>("ePrintFont");
    QPushButton* bPrintFont = Find<QPushButton>("bPrintFont");
    QCheckBox* cbAutoStretch = Find<QCheckBox>("cbAutoStretch");
    QCheckBox* cbColored = Find<QCheckBox>("cbColored");
    QCheckBox* cbFitWidthToPage = Find<QCheckBox>("cbFitWidthToPage");
    // A radio group read through ItemIndex and clicked through Button(i); index 1 is landscape in
    // pgOrientation.
    TPrintRadioGroup* rgFitingType = Find<TPrintRadioGroup>("rgFitingType");
    QCheckBox* cbOptimalColWidths = Find<QCheckBox>("cbOptimalColWidths");
    QCheckBox* saveToAllUsers = Find<QCheckBox>("saveToAllUsers");
    TPrintRadioGroup* pgOrientation = Find<TPrintRadioGroup>("pgOrientation");
    QPushButton* bPrinterSetupDialog = Find<QPushButton>("bPrinterSetupDialog");
    QPushButton* bOk = Find<QPushButton>("bOk");
    QPushButton* bCancel = Find<QPushButton>("bCancel");
    QPushButton* BitBtn1 = Find<QPushButton>("BitBtn1");
};

// The set-up of `printer` for `report`, with `act` working the dialog once
// it shows. A dialog `act` leaves open is cancelled.
bool RunSetup(TGridPrinter& printer, const QString& report,
              const std::function<void(PrintSetupControls&)>& act)
{
    // The zero timer runs only once ShowGridPrintSetup's modal loop processes events, that is,
    // once the dialog is up.
    QTimer::singleShot(0, [act] {
        TEhPrintDialog* dialog = OpenDialog();
        if (!dialog) {
            ADD_FAILURE() << "the print set-up did not show";
            return;
        }
        PrintSetupControls controls(*dialog);
        act(controls);
        // Rejecting a dialog the action left open makes ShowGridPrintSetup return, so the test
        // never hangs on a modal loop.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The result is true after OK and false after Cancel, as the tests below expect.
    return ShowGridPrintSetup(printer, report);
}

// The data module of a test with its requests answered from a list, the
// process state of a fresh process and a logged-in administrator of `adminType`.
class PrintSetup : public testing::Test {
protected:
    void SetUp() override
    {
        // Each request's URL is recorded and answered with the next queued reply. With none left
        // the answer is "-error-", which is never "Done.".
        dm_.Request = [this](const QString& url) {
            requests_ << url;
            return replies_.isEmpty() ? QStringLiteral("-error-") : replies_.takeFirst();
        };
        // Progress calls are recorded as text, e.g. a "show ..." line and then "finish" for each
        // save.
        dm_.Progress = &progress_;
        // The printer starts as Busy, so the dialog's values and the applied result differ visibly
        // from the defaults.
        Set(printer_, Busy());
    }
    // Only type 1 is shown the save for all users by the tests below; type 4 is not.
    void Login(int adminType) { MainState.AdminOptions.adminTYPE = adminType; }
    void AddReportRow(int id, const QString& name, const QString& text)
    {
        // Post commits the appended row, so it counts in RecordCount and in later lookups.
        dm_.dbReportsProp->Append();
        dm_.dbReportsProp->FieldByName(QStringLiteral("id")).SetAsInteger(id);
        dm_.dbReportsProp->FieldByName(QStringLiteral("report_name")).SetAsString(name);
        dm_.dbReportsProp->FieldByName(QStringLiteral("report_properties")).SetAsString(text);
        dm_.dbReportsProp->Post();
    }
    // Every row as "name=text".
    QStringList ReportRows() const
    {
        // Columns 1 and 2 hold the report name and its properties, as rows added through
        // AddReportRow read back.
        QStringList rows;
        MemTable& t = *dm_.dbReportsProp;
        for (int r = 0; r < t.RecordCount(); ++r)
            rows << t.Value(r, 1).AsString() + u'=' + t.Value(r, 2).AsString();
        return rows;
    }

    // Declared first, so it is constructed before the data module and the rest, and destroyed
    // after them.
    ScopedProcessState state_;
    TDM dm_;
    RecordingProgress progress_;
    QStringList requests_;
    QStringList replies_;
    TGridPrinter printer_;
};

}  // namespace

TEST_F(PrintSetup, TheDialogShowsThePrintersSettingsAndOkPutsTheEditedOnesBack)
{
    // Type 4 hides the save for all users, so OK applies settings without any request.
    Login(4);
    // No rules: the log must stay empty, meaning no message was shown.
    ScopedDialogRules rules{QByteArray()};
    TPrintSettings shown;
    QStringList states;
    const bool confirmed = RunSetup(printer_, QStringLiteral("Trip"), [&](PrintSetupControls& d) {
        // Read before any change, so shown holds what the dialog took from the Busy printer. Its
        // options stay 0 because they are checked through states instead.
        shown = {d.seUpMargin->text().toDouble(), d.seLowMargin->text().toDouble(),
                 d.seLeftMargin->text().toDouble(), d.seRightMargin->text().toDouble(), d.ePrintFont->text(),
                 d.pgOrientation->ItemIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, 0};
        states << QStringLiteral("fitting enabled %1, item %2")
                      .arg(d.rgFitingType->isEnabled())
                      .arg(d.rgFitingType->ItemIndex());
        // Turning fit to page width off disables the fitting group; the second click turns it back
        // on.
        Click(d.cbFitWidthToPage);
        states << QStringLiteral("fitting enabled %1").arg(d.rgFitingType->isEnabled());
        Click(d.cbFitWidthToPage);
        // Item 1, shown for Busy, stands for gpoFitByColumnWidths; item 0 drops that flag and
        // keeps fit to page width.
        Click(d.rgFitingType->Button(0));
        Click(d.cbColored);
        Click(d.pgOrientation->Button(0));
        Type(d.seUpMargin, QStringLiteral("12.34567"));
        Type(d.seRightMargin, QStringLiteral("0"));
        Type(d.ePrintFont, QStringLiteral("Шрифт"));
        Click(d.bOk);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(shown, (TPrintSettings{1, 1, 1, 1, QStringLiteral("Arial"), QPageLayout::Landscape, 0}));
    EXPECT_EQ(states, (QStringList{"fitting enabled 1, item 1", "fitting enabled 0"}));
    // Top 12.34567 is applied rounded to 12.3457. Colour is cleared and fit by column widths
    // dropped, while stretch and optimal widths stay from Busy.
    EXPECT_EQ(SettingsOf(printer_),
              (TPrintSettings{12.3457, 1, 1, 0, QStringLiteral("Шрифт"), QPageLayout::Portrait,
                              gpoFitToPageWidth | gpoStretchRows | gpoOptimalColumnWidths}));
    EXPECT_EQ(rules.Log(), QString());
}

// A margin that cannot be read keeps the dialog open with the conversion
// error, and nothing typed so far reaches the printer.
TEST_F(PrintSetup, AnUnreadableMarginKeepsTheDialogOpenAndAppliesNothing)
{
    // Type 1, so the save box exists and is ticked; the refused margin must still stop any
    // request.
    Login(1);
    const QString badMargins[] = {QStringLiteral("abc"), QStringLiteral("1,5"), QString(), QStringLiteral("-1"),
                                  QStringLiteral("1e999")};
    for (const QString& bad : badMargins) {
        SCOPED_TRACE(bad.toStdString());
        // Answers the conversion error with OK.
        ScopedDialogRules rules{QByteArray("is not a valid floating point value\tOK\n")};
        bool openAfterOk = false;
        const bool confirmed = RunSetup(printer_, QStringLiteral("Trip"), [&](PrintSetupControls& d) {
            // Active, so clicking OK and then Cancel takes the focus from the
            // edit: neither may add a message of its own.
            QApplication::setActiveWindow(&d.dialog);
            Type(d.ePrintFont, QStringLiteral("Tahoma"));
            Click(d.saveToAllUsers);
            Type(d.seUpMargin, QStringLiteral("20"));
            Type(d.seRightMargin, bad);
            Click(d.bOk);
            QCoreApplication::processEvents();  // what the focus change left to do
            openAfterOk = d.isVisible();
            Click(d.bCancel);
            QCoreApplication::processEvents();
        });
        EXPECT_FALSE(confirmed);
        EXPECT_TRUE(openAfterOk);
        // Exactly one message is logged for each bad margin: the OK that fails shows it, and the
        // Cancel adds none.
        EXPECT_EQ(rules.Log(), QStringLiteral("Error\t'") + bad + QStringLiteral("' is not a valid floating point value\tOK\tOK\n"));
        // The font Tahoma and top 20, typed before the bad margin, are not applied either.
        EXPECT_EQ(SettingsOf(printer_), Busy());
        EXPECT_TRUE(requests_.isEmpty());
        EXPECT_EQ(dm_.dbReportsProp->RecordCount(), 0);
    }
}

TEST_F(PrintSetup, LeavingAMarginForAnotherFieldChecksIt)
{
    // The refused value here must show its message on leaving the field, before any OK.
    Login(4);
    ScopedDialogRules rules{QByteArray("is not a valid floating point value\tOK\n")};
    RunSetup(printer_, QStringLiteral("Trip"), [&](PrintSetupControls& d) {
        // Focus moves, with their focus events, only in the active window.
        QApplication::setActiveWindow(&d.dialog);
        // Leaving "x1" by Tab shows the error. Leaving "3" in the next margin shows none, so the
        // log holds one line.
        Type(d.seLowMargin, QStringLiteral("x1"));
        QTest::keyClick(d.seLowMargin, Qt::Key_Tab);
        QCoreApplication::processEvents();
        Type(d.seLeftMargin, QStringLiteral("3"));
        QTest::keyClick(d.seLeftMargin, Qt::Key_Tab);
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(rules.Log(), QStringLiteral("Error\t'x1' is not a valid floating point value\tOK\tOK\n"));
}

// The font button takes the family chosen in the font dialog, the stretch
// box the stretching of long lines, and the printer set-up button opens the
// page set-up of the printer in the dialog's orientation.
TEST_F(PrintSetup, TheFontStretchAndPrinterButtonsReachTheirSettings)
{
    // The font and page set-up buttons are worked from nested timers that fire inside their own
    // modal loops.
    Login(4);
    ScopedDialogRules rules{QByteArray()};
    QString chosenFamily;
    bool pageSetUpShown = false;
    const bool confirmed = RunSetup(printer_, QStringLiteral("Trip"), [&](PrintSetupControls& d) {
        // Runs inside the font dialog's loop, which the click on bPrintFont below starts.
        QTimer::singleShot(0, [&] {
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            const QStringList families = QFontDatabase::families();
            ASSERT_FALSE(families.isEmpty());
            // The last installed family is picked, so the result is likely to differ from Busy's
            // Arial.
            fonts->setCurrentFont(QFont(families.last()));
            chosenFamily = fonts->currentFont().family();
            auto* buttons = fonts->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            Click(buttons->button(QDialogButtonBox::Ok));
        });
        Click(d.bPrintFont);
        EXPECT_EQ(d.ePrintFont->text(), chosenFamily);
        // Stretch starts on because Busy sets gpoStretchRows; the click clears it.
        ASSERT_TRUE(d.cbAutoStretch->isChecked());
        Click(d.cbAutoStretch);
        // The page set-up is the system's, shown for a printer of the system:
        // where there is none it may not show; cancelled, it changes nothing.
        QTimer pageSetUpWatch;
        // A repeating zero-interval timer polls during the page set-up's own loop and rejects it
        // when found; if none shows, it does nothing.
        QObject::connect(&pageSetUpWatch, &QTimer::timeout, [&] {
            if (auto* pageSetUp = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                pageSetUpShown = true;
                // Landscape comes from the dialog's orientation, taken from the Busy printer.
                EXPECT_EQ(pageSetUp->printer()->pageLayout().orientation(), QPageLayout::Landscape);
                pageSetUp->reject();
            }
        });
        pageSetUpWatch.start(0);
        Click(d.bPrinterSetupDialog);
        pageSetUpWatch.stop();
        EXPECT_TRUE(d.isVisible());
        // The cancelled page set-up must leave the orientation at item 1, landscape.
        EXPECT_EQ(d.pgOrientation->ItemIndex(), 1) << "page set-up shown: " << pageSetUpShown;
        EXPECT_FALSE(d.BitBtn1->isEnabled());  // no help in this edition
        Click(d.bOk);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(chosenFamily.isEmpty());
    const TPrintSettings settings = SettingsOf(printer_);
    EXPECT_EQ(settings.font, chosenFamily);
    // The cleared stretch box must reach the printer as a cleared gpoStretchRows.
    EXPECT_FALSE(settings.options & gpoStretchRows);
    EXPECT_EQ(settings.orientation, QPageLayout::Landscape);
    EXPECT_EQ(rules.Log(), QString());
}

// Only administrators of type 1 see "Save To All Users"; the others' settings
// are applied and sent nowhere.
TEST_F(PrintSetup, AnAdministratorOfAnotherTypeNeitherSeesNorMakesTheSave)
{
    // Type 4: the box is hidden, and the edited top margin is applied with no request, progress or
    // row.
    Login(4);
    ScopedDialogRules rules{QByteArray()};
    bool hidden = false;
    EXPECT_TRUE(RunSetup(printer_, QStringLiteral("Trip"), [&](PrintSetupControls& d) {
        hidden = d.saveToAllUsers->isHidden();
        Type(d.seUpMargin, QStringLiteral("7"));
        Click(d.bOk);
    }));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(printer_.margins.top, 7);
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(progress_.calls.isEmpty());
    EXPECT_EQ(dm_.dbReportsProp->RecordCount(), 0);
}

// The save for all users: repeated while the server does not answer "Done."
// and the user asks to try again; the data module's row is updated whatever
// the server answered.
TEST_F(PrintSetup, SavingForAllUsersSendsUntilDoneAndUpdatesTheReportsRow)
{
    // This text follows from Busy plus the clicks below. Portrait is chosen, fit to page width is
    // toggled back on, item 0 drops fit by column widths, and optimal widths is cleared. Stretch
    // and colour stay on.
    const QString expectedText = QStringLiteral("10|10|15|15|Verdana|0|1|1|1|0|0|");
    const QString expectedRequest = QStringLiteral(
        "?action=ab_save_report_properties&report_name=%CE%F2%F7%E5%F2&report_properties="
        "10%7C10%7C15%7C15%7CVerdana%7C0%7C1%7C1%7C1%7C0%7C0%7C");
    // The progress caption the data module shows for each save request.
    const QString showSave = QStringLiteral("show Запис на информацията. 0..0");
    const struct {
        const char* name;
        bool check;
        QStringList replies;
        QByteArray rules;
        int requests;
        int dialogs;
        QStringList rows;
    } cases[] = {
        {"Done at once", true, {"Done."}, "", 1, 0, {"Other=a|", "Отчет=" + expectedText}},
        {"x, then Done. after Yes", true, {"x", "Done."}, "^Проблем.*Сървър:\"x\"\tYes\n", 2, 1,
         {"Other=a|", "Отчет=" + expectedText}},
        {"x, then No", true, {"x"}, "^Проблем.*Сървър:\"x\"\tNo\n", 1, 1, {"Other=a|", "Отчет=" + expectedText}},
        {"not checked", false, {}, "", 0, 0, {"Other=a|", "Отчет=old|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Login(1);
        ScopedDialogRules rules{c.rules};
        requests_.clear();
        progress_.calls.clear();
        replies_ = c.replies;
        // Emptied for each case, so rows from the previous case cannot stay.
        dm_.dbReportsProp->EmptyTable();
        AddReportRow(1, QStringLiteral("Other"), QStringLiteral("a|"));
        AddReportRow(2, QStringLiteral("Отчет"), QStringLiteral("old|"));
        Set(printer_, Busy());
        bool shown = false;
        EXPECT_TRUE(RunSetup(printer_, QStringLiteral("Отчет"), [&](PrintSetupControls& d) {
            shown = !d.saveToAllUsers->isHidden();
            Type(d.seUpMargin, QStringLiteral("10"));
            Type(d.seLowMargin, QStringLiteral("10"));
            Type(d.seLeftMargin, QStringLiteral("15"));
            Type(d.seRightMargin, QStringLiteral("15"));
            Type(d.ePrintFont, QStringLiteral("Verdana"));
            Click(d.pgOrientation->Button(0));
            Click(d.cbFitWidthToPage);
            // Two clicks leave fit to page width on; the first only changes the fitting group's
            // state.
            Click(d.cbFitWidthToPage);
            Click(d.rgFitingType->Button(0));
            Click(d.cbOptimalColWidths);
            if (c.check)
                Click(d.saveToAllUsers);
            Click(d.bOk);
        }));
        EXPECT_TRUE(shown);
        EXPECT_EQ(ReportPropsToText(printer_), expectedText);
        // QStringList(n, value) holds n copies, one per request sent.
        EXPECT_EQ(requests_, QStringList(c.requests, expectedRequest));
        QStringList progress;
        for (int i = 0; i < c.requests; ++i)
            progress << showSave << QStringLiteral("finish");
        EXPECT_EQ(progress_.calls, progress);
        // Each shown message adds one line to the log, so the count of line ends is the number of
        // messages.
        EXPECT_EQ(rules.Log().count(u'\n'), c.dialogs) << rules.Log().toStdString();
        // The existing row of the report is updated in place; no second row appears.
        EXPECT_EQ(ReportRows(), c.rows);
    }
}

TEST_F(PrintSetup, ANewReportNameGetsARowOfItsOwn)
{
    Login(1);
    ScopedDialogRules rules{QByteArray()};
    AddReportRow(1, QStringLiteral("Other"), QStringLiteral("a|"));
    replies_ << QStringLiteral("Done.");
    EXPECT_TRUE(RunSetup(printer_, QStringLiteral("Нов"), [&](PrintSetupControls& d) {
        Click(d.saveToAllUsers);
        Click(d.bOk);
    }));
    // A name with no row is appended after the existing rows.
    EXPECT_EQ(ReportRows(), (QStringList{"Other=a|", "Нов=" + ReportPropsToText(printer_)}));
}

// From the dialog through the request layer to our server, and back with the
// data module's load of report properties: the text arrives as it was sent,
// Cyrillic report and font names included.
TEST(PrintSetupRoad, PropertiesSavedForAllUsersComeBackFromTheServer)
{
    // A real HTTP server, so the request layer and the data module's load are exercised end to
    // end.
    DemoServer server;
    ASSERT_TRUE(server.Start());
    ScopedDialogRules rules{QByteArray()};
    ScopedProcessState state;
    RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("bg")};
    // Sends requests to the demo server's port.
    ScopedProcessState::UseServer(QStringLiteral("http"), server.Port());
    MainState.offline = false;
    // Online and of type 1, so the dialog shows the save and sends it.
    MainState.AdminOptions.adminTYPE = 1;
    const QString report = QStringLiteral("Отчет за пътуване № 1");

    QString sent;
    {
        // The saving data module is destroyed at the block's end, before the loading one exists,
        // so only the server carries the text across.
        TDM saving;
        // Replaced so that an abort fails the test instead of ending the test process.
        saving.ExitProcess = [](int code) { FAIL() << "the load was aborted with " << code; };
        TGridPrinter printer;
        EXPECT_TRUE(RunSetup(printer, report, [](PrintSetupControls& d) {
            Type(d.seUpMargin, QStringLiteral("12.5"));
            Type(d.seLeftMargin, QStringLiteral("25.4001"));
            // The font holds &, %, + and a quote, characters with their own meaning in a query
            // string, to show they arrive intact.
            Type(d.ePrintFont, QStringLiteral("Шрифт ЁЇ & 100% + \"x\""));
            Click(d.pgOrientation->Button(1));
            Click(d.cbColored);
            Click(d.saveToAllUsers);
            Click(d.bOk);
        }));
        sent = ReportPropsToText(printer);
        // Fields 4 and 5 of the text are the font and the orientation, 1 since Button(1) chose
        // landscape.
        EXPECT_EQ(sent.section(u'|', 4, 5), QStringLiteral("Шрифт ЁЇ & 100% + \"x\"|1"));
    }

    TDM loading;
    loading.ExitProcess = [](int code) { FAIL() << "the load was aborted with " << code; };
    // Loads every report's properties from the server into dbReportsProp.
    ASSERT_TRUE(loading.GetReportValues());
    MemTable& rows = *loading.dbReportsProp;
    ASSERT_TRUE(rows.Locate(QStringLiteral("report_name"), TFieldValue(report)));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("report_properties")).AsString(), sent);
    // The server assigned the saved row a positive id.
    EXPECT_GT(rows.FieldByName(QStringLiteral("id")).AsInteger(), 0);
    EXPECT_EQ(rules.Log(), QString());
}
