/*
 * Tests the sheet preview form and the data module's two file-to-table imports against spreadsheet
 * and text files. Workbook builds its fixture files once per process and caches them by file form.
 * Each case starts from a target table that already holds one record of its own, so a replaced
 * target can be told from an untouched one. The checks cover which sheets the preview checks, the
 * column colours, the progress messages, what the take-over leaves in the target, the fallback
 * between text encodings, and error dialogs. The fixture points the data module's progress at a
 * RecordingProgress, whose calls the cases search as text.
 */
#include "app/data/uXLSPreviewForm.h"

#include "app/data/uDataUnit.h"
#include "platform/CodePage1251.h"
#include "platform/widgets/MemTableModel.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/FlatOds.h"
#include "tests/support/lib/LibreOffice.h"
#include "tests/support/lib/ScratchFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

// Set as reqFldsErr and then searched for in the dialog logs, so the checks follow the option
// rather than a fixed text.
const QString kMissing = QStringLiteral("Липсва задължителна колона");
// Dialog rules for the cases that expect an error message; the logs they produce are compared
// whole or searched by part.
const QByteArray kAnswerErrors = "Липсва|Cannot\tOK\n";

const FixtureSheet& CarsSheet()
{
    // A header row and two records. The expected field names show the headers upper-cased, with
    // spaces and dots dropped: "Рег. номер" becomes РЕГНОМЕР. "Sofia, BG" holds a comma, so a text
    // export must keep it as one cell.
    static const FixtureSheet sheet{QStringLiteral("Коли"),
                                    {{QStringLiteral("Рег. номер"), QStringLiteral("Име"), QStringLiteral("Град")},
                                     {QStringLiteral("СА1234ВХ"), QStringLiteral("Иван"), "Sofia, BG"},
                                     {"B5678", QStringLiteral("Мария"), "Plovdiv"}}};
    return sheet;
}

// Lacks the registration column the imports below require.
const FixtureSheet& NotesSheet()
{
    // Its "Име" meets the "име" part of the required columns, but it has nothing for "рег|reg".
    static const FixtureSheet sheet{QStringLiteral("Бележки"),
                                    {{QStringLiteral("Име"), QStringLiteral("Бележка")},
                                     {QStringLiteral("Петър"), QStringLiteral("нова")}}};
    return sheet;
}

// The workbooks the cases read, by name: "two" (the cars and the notes),
// "one" (the cars), "notes" (the notes alone), as LibreOffice writes them in
// the file form `extension`. They are made once per test process, the three
// of one form in one LibreOffice run, and the cases only read them.
std::optional<QString> Workbook(const QString& name, const QString& extension)
{
    // The order here must match the list of sheet sets built below, because a name's index picks
    // both its sheets and its path.
    static const QStringList kNames{QStringLiteral("two"), QStringLiteral("one"),
                                    QStringLiteral("notes")};
    // Static, so the folder and the cached paths outlive each test that reads them.
    static const ScratchFolder books;
    static std::map<QString, QStringList> made;  // by form: the paths, in the order of kNames
    const qsizetype at = kNames.indexOf(name);
    if (at < 0) {
        ADD_FAILURE() << "no workbook named " << name.toStdString();
        return std::nullopt;
    }
    // Conversion happens only for a form not yet cached. A failed conversion caches nothing, so a
    // later call tries again.
    if (!made.contains(extension)) {
        const QList<QList<FixtureSheet>> sheets{
            {CarsSheet(), NotesSheet()}, {CarsSheet()}, {NotesSheet()}};
        QStringList fods;
        for (qsizetype i = 0; i < kNames.size(); ++i)
            fods << books.Put(kNames[i] + QStringLiteral(".fods"), FlatOds(sheets[i]));
        const std::optional<QStringList> converted =
            ConvertFilesWithLibreOffice(books, fods, extension);
        if (!converted)
            return std::nullopt;
        made[extension] = *converted;
    }
    // Relies on the converter returning the paths in the order of the .fods files it was given.
    return made[extension][at];
}

// A target that already holds one record of its own.
std::unique_ptr<MemTable> TargetWithOneRecord()
{
    auto target = std::make_unique<MemTable>(QStringLiteral("target"),
                                             QList<TFieldDef>{TFieldDef(QStringLiteral("OWN"), TFieldType::String, 40)});
    // The record holds "kept" in OWN, the value the cases look for to see whether the target's own
    // rows survived.
    target->Append();
    target->FieldByName(QStringLiteral("OWN")).SetAsString(QStringLiteral("kept"));
    target->Post();
    return target;
}

// Returns the field's value as text for each record, in record order. An unknown field gives the
// one-item list "<no field …>", so an equality check fails and shows the name.
QStringList FieldColumn(const MemTable& table, const QString& field)
{
    QStringList out;
    const TField* f = table.FindField(field);
    if (!f)
        return {QStringLiteral("<no field %1>").arg(field)};
    for (int r = 0; r < table.RecordCount(); ++r)
        out << table.Value(r, f->Index()).AsString();
    return out;
}

// Reads the background of the first row's cell in the column of the given field, which is enough
// because the preview colours whole columns.
QColor ColumnBackground(const TMySheet& sheet, const QString& field)
{
    const int column = static_cast<int>(sheet.data.sFields.indexOf(field));
    return sheet.model->data(sheet.model->index(0, column), Qt::BackgroundRole).value<QColor>();
}

// Rejects the preview should it ever be shown, and says so.
class ModalWatch {
public:
    // A zero-interval timer fires on every pass of the event loop, so it also fires inside the
    // modal loop of an exec'd dialog. There it notes that a modal widget was shown and rejects it,
    // so an unexpected preview cannot hang the test.
    ModalWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        // The timer stops when the watch is destroyed at the end of each loop pass or test.
        timer_.start(0);
    }
    bool shown = false;

private:
    QTimer timer_;
};

class SheetPreview : public ::testing::Test {
protected:
    // Needed before any fileToMemTable call, because the cases check progress_.calls.
    void SetUp() override { dm_.Progress = &progress_; }
    // Judged from the expectations: the cars sheet meets "рег|reg;име" through "Рег. номер" and
    // "Име", while the notes sheet lacks the first part. "RED:град" turns the ГРАД column red, and
    // the required columns turn green (204, 236, 205).
    TLoadFileOptions Required() const
    {
        TLoadFileOptions opt;
        opt.reqFlds = QStringLiteral("рег|reg;име");
        opt.reqFldsErr = kMissing;
        opt.coloredFields = QStringLiteral("RED:град");
        return opt;
    }

    ScopedProcessState state_;
    ScratchFolder scratch_;
    TDM dm_;
    RecordingProgress progress_;
};

TEST_F(SheetPreview, SheetsWithoutTheirRequiredColumnsAreUncheckedAndTheCheckedOnesTakenOver)
{
    const std::optional<QString> book = Workbook(QStringLiteral("two"), QStringLiteral("xlsx"));
    ASSERT_TRUE(book);
    struct Case {
        const char* name;
        bool checkNotes;
        QStringList owners;  // the IME column after the take-over
    };
    const Case cases[] = {
        {"as the checks came", false, {QStringLiteral("Иван"), QStringLiteral("Мария")}},
        {"the user checks the second sheet", true,
         {QStringLiteral("Иван"), QStringLiteral("Мария"), QStringLiteral("Петър")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh rules per case, so each log holds only that case's dialogs.
        ScopedDialogRules dialogs(kAnswerErrors);
        auto target = TargetWithOneRecord();
        TXLSPreviewForm form;
        const TLoadFileOptions opt = Required();
        form.Progress = &progress_;
        form.reqFlds = opt.reqFlds;
        form.reqFldsErr = opt.reqFldsErr;
        form.coloredFields = opt.coloredFields;
        // The form's required and coloured fields are copied from Required() by hand, because
        // doLoadFile is driven here without the data module.
        ASSERT_EQ(form.doLoadFile(target.get(), *book), 1);
        // Only the notes sheet fails the check, and it fails once.
        EXPECT_EQ(dialogs.Log(), QStringLiteral("Error\t%1\tOK\tOK\n").arg(kMissing)) << "the message comes once";

        ASSERT_EQ(form.cntSheets(), 2);
        EXPECT_EQ(Named<QTabWidget>(form, "PageControl")->tabText(0), QStringLiteral("Коли"));
        EXPECT_EQ(Named<QTabWidget>(form, "PageControl")->tabText(1), QStringLiteral("Бележки"));
        const TMySheet& cars = form.Sheet(0);
        const TMySheet& notes = form.Sheet(1);
        EXPECT_TRUE(cars.chk->isChecked());
        EXPECT_FALSE(notes.chk->isChecked());
        EXPECT_EQ(ColumnBackground(cars, QStringLiteral("РЕГНОМЕР")), QColor(204, 236, 205));
        EXPECT_EQ(ColumnBackground(cars, QStringLiteral("ИМЕ")), QColor(204, 236, 205));
        EXPECT_EQ(ColumnBackground(cars, QStringLiteral("ГРАД")), QColor(255, 0, 0));
        EXPECT_EQ(ColumnBackground(notes, QStringLiteral("ИМЕ")), QColor(204, 236, 205));
        // БЕЛЕЖКА is neither required nor listed for colour, so its cell has no background.
        EXPECT_FALSE(ColumnBackground(notes, QStringLiteral("БЕЛЕЖКА")).isValid());
        const qsizetype shown = progress_.calls.indexOf(QStringLiteral("show Зарежда информацията за раздел \"Коли\". 0..2"));
        ASSERT_GE(shown, 0) << progress_.calls.join(u'|').toStdString();
        // One "bar" call follows each of the two data rows of the cars sheet, in the range 0..2
        // given by the "show" call.
        EXPECT_EQ(progress_.calls.mid(shown + 1, 2), (QStringList{QStringLiteral("bar 1"), QStringLiteral("bar 2")}))
            << "the bar follows the rows read";
        // The grid titles its columns with the header texts, each column 100 pixels wide.
        EXPECT_EQ(cars.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Рег. номер"));
        EXPECT_EQ(cars.grid->columnWidth(2), 100);

        form.show();
        // On its box: the check box is as wide as the panel, its caption is not.
        if (c.checkNotes)
            QTest::mouseClick(notes.chk, Qt::LeftButton, {}, QPoint(notes.chk->height() / 2, notes.chk->height() / 2));
        EXPECT_EQ(notes.chk->isChecked(), c.checkNotes);
        QTest::mouseClick(Named<QPushButton>(form, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // The target keeps OWN and gains each sheet's columns once: ИМЕ appears once, and БЕЛЕЖКА
        // is added even when the notes sheet stays unchecked.
        EXPECT_EQ(target->FieldNames(), (QStringList{QStringLiteral("OWN"), QStringLiteral("РЕГНОМЕР"),
                                                     QStringLiteral("ИМЕ"), QStringLiteral("ГРАД"),
                                                     QStringLiteral("БЕЛЕЖКА")}));
        // The target is made again: its own records go, its columns stay.
        EXPECT_FALSE(FieldColumn(*target, QStringLiteral("OWN")).contains(QStringLiteral("kept")));
        EXPECT_EQ(FieldColumn(*target, QStringLiteral("ИМЕ")), c.owners);
        // The copy message counts the records of the cars sheet: 2.
        EXPECT_TRUE(progress_.calls.contains(
            QStringLiteral("show Моля изчакайте. Копират се 2 записа от таблица \"Коли\". 0..0")));
    }
}

TEST_F(SheetPreview, TheImportWaitsForOkInThePreview)
{
    const std::optional<QString> book = Workbook(QStringLiteral("two"), QStringLiteral("ods"));
    ASSERT_TRUE(book);
    ScopedDialogRules dialogs(kAnswerErrors);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto target = TargetWithOneRecord();
        // Queued before the import starts, so it runs only once the preview's modal loop spins;
        // the preview is then the active modal widget.
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<TXLSPreviewForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            QTest::mouseClick(Named<QPushButton>(form, ok ? "btnOk" : "btnCancel"), Qt::LeftButton);
        });
        EXPECT_EQ(dm_.fileToMemTable_NEW(*target, *book, Required()), ok);
        // Cancel leaves the target's own record. OK takes over the two cars records; the notes
        // sheet stays unchecked and adds none.
        EXPECT_EQ(target->RecordCount(), ok ? 2 : 1);
    }
}

TEST_F(SheetPreview, OneSheetWithItsRequiredColumnsIsTakenOverWithoutThePreview)
{
    // A workbook with a single sheet that meets the required columns goes straight into the
    // target; ModalWatch shows that no preview opened in any of the three forms.
    for (const char* extension : {"xlsx", "ods", "xls"}) {
        SCOPED_TRACE(extension);
        const std::optional<QString> book =
            Workbook(QStringLiteral("one"), QString::fromLatin1(extension));
        ASSERT_TRUE(book);
        auto target = TargetWithOneRecord();
        ModalWatch watch;
        EXPECT_TRUE(dm_.fileToMemTable_NEW(*target, *book, Required()));
        EXPECT_FALSE(watch.shown);
        EXPECT_EQ(FieldColumn(*target, QStringLiteral("РЕГНОМЕР")),
                  (QStringList{QStringLiteral("СА1234ВХ"), QStringLiteral("B5678")}));
        EXPECT_EQ(FieldColumn(*target, QStringLiteral("ГРАД")), (QStringList{"Sofia, BG", "Plovdiv"}));
    }
}

TEST_F(SheetPreview, ATakeOverPastTheCellsLimitIsRefusedAndThePreviewStaysOpen)
{
    const std::optional<QString> book = Workbook(QStringLiteral("two"), QStringLiteral("xlsx"));
    ASSERT_TRUE(book);
    // The target is made again: the sheets' three records, in the target's
    // column and the sheets' four: 15 cells. A refused take-over leaves the
    // target's own record.
    const struct {
        const char* name;
        qint64 maxCells;
        bool taken;
    } cases[] = {
        {"at the limit", 15, true},
        {"one past it", 14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the refusal is expected to raise a dialog, matched by the "cells" rule.
        ScopedDialogRules dialogs("cells\tOK\n");
        auto target = TargetWithOneRecord();
        TXLSPreviewForm form;
        form.Progress = &progress_;
        // With no required columns set, both sheets stay checked: 2 + 1 records.
        form.Limits.maxCells = c.maxCells;
        ASSERT_EQ(form.doLoadFile(target.get(), *book), 1);
        form.show();
        QTest::mouseClick(Named<QPushButton>(form, "btnOk"), Qt::LeftButton);
        // A refused take-over leaves the preview open for another try; an accepted one closes it.
        EXPECT_EQ(form.isVisible(), !c.taken);
        EXPECT_EQ(target->RecordCount(), c.taken ? 3 : 1);
        EXPECT_EQ(dialogs.Log().isEmpty(), c.taken) << dialogs.Log().toStdString();
    }
}

TEST_F(SheetPreview, TextFilesFallBackToWindows1251)
{
    // The quoted "Sofia; BG" must stay one cell, though the semicolon separates the fields here.
    const QString text = QStringLiteral("Рег. номер;Име;Град\nСА1234ВХ;Иван;\"Sofia; BG\"\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList messages;
    };
    // The UTF-8 bytes load on the first attempt. The cp1251 bytes fail it, and the ANSI attempt
    // follows before the file is read.
    const Case cases[] = {
        {"UTF-8", text.toUtf8(),
         {QStringLiteral("show Опит за зареждане като UTF-8 текст. 0..2"),
          QStringLiteral("show Зарежда информацията от избрания файл. 0..1"), QStringLiteral("bar 1")}},
        {"Windows-1251", EncodeCp1251(text),
         {QStringLiteral("show Опит за зареждане като UTF-8 текст. 0..2"),
          QStringLiteral("show Опит за зареждане като ANSI текст. 0..0"),
          QStringLiteral("show Зарежда информацията от избрания файл. 0..1"), QStringLiteral("bar 1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress_.calls.clear();
        // The upper-case extension is still read as text.
        const QString file = scratch_.Put(QStringLiteral("cars.CSV"), c.bytes);
        auto target = TargetWithOneRecord();
        ModalWatch watch;
        EXPECT_TRUE(dm_.fileToMemTable_NEW(*target, file, Required()));
        EXPECT_FALSE(watch.shown);
        EXPECT_EQ(FieldColumn(*target, QStringLiteral("ИМЕ")), (QStringList{QStringLiteral("Иван")}));
        EXPECT_EQ(FieldColumn(*target, QStringLiteral("ГРАД")), (QStringList{"Sofia; BG"}));
        for (const QString& message : c.messages)
            EXPECT_TRUE(progress_.calls.contains(message)) << message.toStdString();
    }
}

TEST_F(SheetPreview, AGivenTextIsImportedInsteadOfTheFile)
{
    TLoadFileOptions opt = Required();
    // Split at commas here. The path below is never written, so the record can only come from this
    // text.
    opt.csvsource = QStringLiteral("Рег. номер,Име\nСА1,Иван\n");
    auto target = TargetWithOneRecord();
    ModalWatch watch;
    EXPECT_TRUE(dm_.fileToMemTable_NEW(*target, scratch_.PathOf(QStringLiteral("never-written.csv")), opt));
    EXPECT_FALSE(watch.shown);
    EXPECT_EQ(FieldColumn(*target, QStringLiteral("ИМЕ")), (QStringList{QStringLiteral("Иван")}));
    EXPECT_TRUE(progress_.calls.contains(QStringLiteral("show Опит за зареждане като UTF-8 текст. 0..2")));
}

TEST_F(SheetPreview, FilesThatCannotBeReadAreReportedByNameAndTheTargetKeepsItsRows)
{
    // Each case runs through both imports. Each must fail with exactly one dialog naming the file
    // or the missing columns, and leave the target's column and its "kept" row as they were.
    const QString damaged = scratch_.Put(QStringLiteral("damaged.xlsx"), QByteArray("PK\x03\x04 not a zip at all"));
    const QString notes = scratch_.Put(QStringLiteral("notes.xls"), QByteArray("plain words, no workbook\n"));
    const QString absent = scratch_.PathOf(QStringLiteral("absent.csv"));
    const QString missing = scratch_.Put(QStringLiteral("nocolumns.csv"), QByteArray("A,B\n1,2\n"));
    const std::optional<QString> notesOnly =
        Workbook(QStringLiteral("notes"), QStringLiteral("xlsx"));
    ASSERT_TRUE(notesOnly);
    struct Case {
        const char* name;
        QString file;
        QString message;  // a part of the one dialog's text
    };
    const Case cases[] = {
        {"damaged zip", damaged, damaged},
        {"not a workbook", notes, notes},
        {"no such file", absent, absent},
        {"required columns missing", missing, kMissing},
        {"workbook without the required columns", *notesOnly, kMissing},
    };
    // The direct import takes the required columns and their message as separate arguments rather
    // than an options object.
    const std::function<bool(MemTable&, const QString&)> imports[] = {
        [this](MemTable& t, const QString& f) { return dm_.fileToMemTable_NEW(t, f, Required()); },
        [this](MemTable& t, const QString& f) {
            return dm_.fileToMemTable_OLD(t, f, Required().reqFlds, Required().reqFldsErr);
        },
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < std::size(imports); ++i) {
            SCOPED_TRACE(std::string(c.name) + (i == 0 ? " through the preview" : " directly"));
            ScopedDialogRules dialogs(kAnswerErrors);
            auto target = TargetWithOneRecord();
            ModalWatch watch;
            EXPECT_FALSE(imports[i](*target, c.file));
            EXPECT_FALSE(watch.shown);
            const QStringList log = dialogs.Log().split(u'\n', Qt::SkipEmptyParts);
            ASSERT_EQ(log.size(), 1) << dialogs.Log().toStdString();
            EXPECT_TRUE(log.first().contains(c.message)) << log.first().toStdString();
            EXPECT_EQ(target->FieldNames(), QStringList{QStringLiteral("OWN")});
            EXPECT_EQ(FieldColumn(*target, QStringLiteral("OWN")), QStringList{QStringLiteral("kept")});
        }
}

TEST_F(SheetPreview, TheDirectImportReplacesTheTargetsColumnsAndRows)
{
    const std::optional<QString> book = Workbook(QStringLiteral("two"), QStringLiteral("xlsx"));
    ASSERT_TRUE(book);
    // The header splits at commas into four cells. The second "Име" becomes "ИМЕ (0)", and
    // "Град;x;y" becomes ГРАДXY with its semicolons dropped.
    const QString csv = scratch_.Put(QStringLiteral("cars.csv"),
                                     QStringLiteral("Рег. номер,Име,Име,Град;x;y\nСА1,Иван,Ив,\"Sofia, BG\"\n").toUtf8());
    struct Case {
        const char* name;
        QString file;
        QStringList fields;
        QStringList second;  // the second column's values
        QStringList messages;
    };
    const Case cases[] = {
        {"text split at commas", csv,
         {QStringLiteral("РЕГНОМЕР"), QStringLiteral("ИМЕ"), QStringLiteral("ИМЕ (0)"), QStringLiteral("ГРАДXY")},
         {QStringLiteral("Иван")},
         {QStringLiteral("show Зарежда информацията. 0..2"), QStringLiteral("bar 2")}},
        {"workbook headed by its first sheet", *book,
         {QStringLiteral("РЕГНОМЕР"), QStringLiteral("ИМЕ"), QStringLiteral("ГРАД")},
         {QStringLiteral("Иван"), QStringLiteral("Мария"), QStringLiteral("нова")},
         {QStringLiteral("show Зареждане на структурата. 0..0"),
          QStringLiteral("show Зареждане на информацията. 0..3"), QStringLiteral("bar 3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress_.calls.clear();
        auto target = TargetWithOneRecord();
        EXPECT_TRUE(dm_.fileToMemTable_OLD(*target, c.file, Required().reqFlds, Required().reqFldsErr));
        EXPECT_EQ(target->FieldNames(), c.fields);
        EXPECT_EQ(FieldColumn(*target, c.fields[1]), c.second);
        for (const QString& message : c.messages)
            EXPECT_TRUE(progress_.calls.contains(message)) << progress_.calls.join(u'|').toStdString();
    }
}

}  // namespace
