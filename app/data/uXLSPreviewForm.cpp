#include "app/data/uXLSPreviewForm.h"

#include "app/state/IProgress.h"
#include "core/base/Colors.h"
#include "core/base/String_Routines.h"
#include "core/ui/Dialogs.h"
#include "platform/CodePage1251.h"
#include "platform/CsvText.h"
#include "platform/Numbers.h"
#include "platform/widgets/MemTableModel.h"

#include <QCheckBox>
#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kGridColumnWidth = 100;
constexpr int kLeftPanelWidth = 200;

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// A sheet's grid model with a background colour per column.
class TColoredTableModel : public MemTableModel {
public:
    using MemTableModel::MemTableModel;
    void SetColumnColor(int column, const QColor& color)
    {
        colors_[column] = color;
        if (rowCount() > 0)
            emit dataChanged(index(0, column), index(std::max(0, rowCount() - 1), column), {Qt::BackgroundRole});
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && colors_.contains(index.column()))
            return colors_.value(index.column());
        return MemTableModel::data(index, role);
    }

private:
    QHash<int, QColor> colors_;
};

void ColorColumn(TMySheet& s, const QString& field, const QColor& color)
{
    const int column = static_cast<int>(s.data.sFields.indexOf(field));
    if (column >= 0)
        static_cast<TColoredTableModel*>(s.model)->SetColumnColor(column, color);
}

}  // namespace

TXLSPreviewForm::TXLSPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XLSPreviewForm"));
    setWindowTitle(QStringLiteral("Предварителен преглед на заредената информация"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setFixedWidth(kLeftPanelWidth);
    chkLabel = new QLabel(QStringLiteral("Изберете кои таблици да бъдат заредени"), LeftPanel);
    chkLabel->setWordWrap(true);
    chkPanel = new QWidget(LeftPanel);
    chkPanel->setObjectName(QStringLiteral("chkPanel"));
    auto* checks = new QVBoxLayout(chkPanel);
    checks->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"), LeftPanel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), LeftPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* left = new QVBoxLayout(LeftPanel);
    left->addWidget(chkLabel);
    left->addWidget(chkPanel, 1);
    left->addWidget(btnOk);
    left->addWidget(btnCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LeftPanel);
    layout->addWidget(PageControl, 1);
    connect(btnOk, &QPushButton::clicked, this, &TXLSPreviewForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TXLSPreviewForm::~TXLSPreviewForm()
{
    ClearSheets();
}

IProgress* TXLSPreviewForm::ProgressWindow() const
{
    return Progress ? Progress : GlobalProgress();
}

void TXLSPreviewForm::ShowError(const QString& text)
{
    GuardedMessageDlg(text, mtError, {mbOK});
}

void TXLSPreviewForm::ClearSheets()
{
    // The grids go before the tables they show.
    for (const std::unique_ptr<TMySheet>& s : sheet) {
        delete s->tab;
        delete s->chk;
        delete s->model;
    }
    sheet.clear();
}

int TXLSPreviewForm::doLoadFile(MemTable* kbm, const QString& fn)
{
    kbmSrcData = kbm;
    int result = -1;
    switch (ImportKindOf(fn)) {
    case TImportKind::Text:
        result = LoadCsvFile(fn);
        break;
    case TImportKind::Workbook:
        result = LoadWorkbook(fn);
        break;
    case TImportKind::None:
        return -1;
    }
    if (result > 0 && cntSheets() == 1 && autoselect_if_one_sheet) {
        if (!CopyCheckedSheets())
            return 0;
        accept();
        return 2;
    }
    return result;
}

bool TXLSPreviewForm::CheckRequiredColumns(TMySheet& s, bool showMessage)
{
    if (reqFlds.isEmpty())
        return true;
    const TRequiredFields required = CheckRequiredFields(*s.data.kbm, reqFlds);
    for (const QString& field : required.found)
        ColorColumn(s, field, ToQColor(kRequiredColumnColor));
    if (!required.ok && showMessage && !reqFldsErr.isEmpty())
        ShowError(reqFldsErr);
    return required.ok;
}

void TXLSPreviewForm::ColorFields(TMySheet& s)
{
    for (const QString& item : coloredFields.split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        const QString field = findFieldInTable(*s.data.kbm, item.mid(colon + 1));
        if (!field.isEmpty())
            ColorColumn(s, field, ToQColor(ColorTextToColor(item.left(colon))));
    }
}

void TXLSPreviewForm::FitGridColumns(QTableView* grid)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, kGridColumnWidth);
    grid->resizeRowsToContents();
}

TMySheet& TXLSPreviewForm::AddSheet(TImportSheet data)
{
    auto s = std::make_unique<TMySheet>();
    s->data = std::move(data);
    s->tab = new QWidget();
    s->grid = new QTableView(s->tab);
    s->model = new TColoredTableModel(s->data.kbm.get());
    s->grid->setModel(s->model);
    QFont bold = s->grid->horizontalHeader()->font();
    bold.setBold(true);
    s->grid->horizontalHeader()->setFont(bold);
    s->grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) | Qt::Alignment(Qt::TextWordWrap));
    auto* tabLayout = new QVBoxLayout(s->tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->addWidget(s->grid);
    PageControl->addTab(s->tab, s->data.name);
    s->chk = new QCheckBox(s->data.name, chkPanel);
    s->chk->setChecked(true);
    auto* checks = static_cast<QVBoxLayout*>(chkPanel->layout());
    checks->insertWidget(checks->count() - 1, s->chk);
    sheet.push_back(std::move(s));
    return *sheet.back();
}

int TXLSPreviewForm::LoadCsvFile(const QString& fn)
{
    IProgress* progress = ProgressWindow();
    TProgressCloser closer(progress);
    const QString name = QFileInfo(fn).fileName();
    QString text = csvsource;
    QByteArray bytes;
    if (text.isEmpty()) {
        QString error;
        if (!ReadImportFile(fn, Limits, bytes, error)) {
            ShowError(error);
            return 0;
        }
    }
    const int lines = static_cast<int>(text.isEmpty() ? bytes.count('\n') : text.count(u'\n'));
    if (progress)
        progress->ShowMessageMy(QStringLiteral("Опит за зареждане като UTF-8 текст."), 0, lines, false);
    if (text.isEmpty() && !DecodeCsvUtf8(bytes, text)) {
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Опит за зареждане като ANSI текст."), 0, 0, false);
        text = DecodeCp1251(bytes);
    }
    // The text is all the import needs from here on.
    bytes.clear();
    return LoadCsvText(text, name) ? 1 : 0;
}

bool TXLSPreviewForm::LoadCsvText(const QString& text, const QString& name)
{
    IProgress* progress = ProgressWindow();
    // Counted as the import will cut them, past the row limit no further.
    QList<QStringView> views;
    SplitCsvRecordViews(text, Limits.maxRows + 1, views);
    const int records = static_cast<int>(std::max<qsizetype>(0, views.size() - 1));
    views.clear();
    if (progress && records > 0)
        progress->ShowMessageMy(QStringLiteral("Зарежда информацията от избрания файл."), 0, records, false);
    TImportSheet data;
    QString error;
    const auto onRecord = [progress](int done) {
        if (progress)
            progress->UpdateProgress(done);
    };
    if (!CsvTextToTable(text, name, data, error, Limits, onRecord)) {
        ShowError(error);
        return false;
    }
    if (data.sFields.isEmpty())
        return false;
    TMySheet& s = AddSheet(std::move(data));
    // A text without its required columns keeps none of its records.
    if (!CheckRequiredColumns(s, true)) {
        s.data.kbm->EmptyTable();
        s.chk->setChecked(false);
        FitGridColumns(s.grid);
        return false;
    }
    ColorFields(s);
    FitGridColumns(s.grid);
    return true;
}

int TXLSPreviewForm::LoadWorkbook(const QString& fn)
{
    TWorkbookData workbook;
    QString error;
    if (!ReadSheetFile(fn, workbook, error, Limits)) {
        ShowError(error);
        return 0;
    }
    IProgress* progress = ProgressWindow();
    bool anyMissing = false;
    bool anyComplete = false;
    for (const TSheetData& data : std::as_const(workbook.sheets)) {
        TProgressCloser closer(progress);
        const int rows = static_cast<int>(std::max<qsizetype>(0, data.rows.size() - WorkbookHeaderRow(data) - 1));
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Зарежда информацията за раздел \"%1\".").arg(data.name), 0, rows,
                                    false);
        TMySheet& s = AddSheet(WorkbookSheetToTable(data, [progress](int done) {
            if (progress)
                progress->UpdateProgress(done);
        }));
        FitGridColumns(s.grid);
        const bool complete = CheckRequiredColumns(s, false);
        anyMissing = anyMissing || !complete;
        anyComplete = anyComplete || complete;
        s.chk->setChecked(complete && s.data.anyText);
        ColorFields(s);
    }
    if (anyMissing && !reqFldsErr.isEmpty())
        ShowError(reqFldsErr);
    return anyComplete ? 1 : 0;
}

bool TXLSPreviewForm::CopyCheckedSheets()
{
    if (!kbmSrcData)
        return true;
    QList<const TImportSheet*> checked;
    QList<const TImportSheet*> every;
    for (const std::unique_ptr<TMySheet>& s : sheet) {
        every << &s->data;
        if (s->chk->isChecked())
            checked << &s->data;
    }
    const QString refusal = TakeOverRefusal(*kbmSrcData, every, checked, Limits);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return false;
    }
    // The target is made again: it keeps its columns and gains every sheet's,
    // its earlier records go, and the records of the checked sheets come.
    kbmSrcData->EmptyTable();
    std::vector<TImportSheet> shapes;
    QList<const TImportSheet*> all;
    shapes.reserve(sheet.size());
    for (const std::unique_ptr<TMySheet>& s : sheet) {
        TImportSheet shape;
        shape.kbm = std::make_unique<MemTable>();
        shape.sFields = s->data.sFields;
        shape.labels = s->data.labels;
        shapes.push_back(std::move(shape));
        all << &shapes.back();
    }
    CopySheetsInto(*kbmSrcData, all);
    IProgress* progress = ProgressWindow();
    TProgressCloser closer(progress);
    for (const std::unique_ptr<TMySheet>& s : sheet) {
        if (!s->chk->isChecked())
            continue;
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Моля изчакайте. Копират се %1 записа от таблица \"%2\".")
                                        .arg(IntToStr(s->data.kbm->RecordCount()), s->data.name),
                                    0, 0, false);
        CopySheetsInto(*kbmSrcData, {&s->data});
    }
    return true;
}

void TXLSPreviewForm::btnOkClick()
{
    if (CopyCheckedSheets())
        accept();
}
