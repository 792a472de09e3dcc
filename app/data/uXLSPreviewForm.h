#pragma once
// The preview of a text file or workbook before its import: one tab per sheet
// with its grid, a check per sheet choosing what is taken over, the required
// columns marked light green and the chosen columns in their colours.

#include "app/data/SheetImport.h"
#include "core/base/Colors.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class IProgress;
class MemTableModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

// One sheet of the preview; the form creates and frees all of it.
struct TMySheet {
    TImportSheet data;  // the sheet's table and its column names
    MemTableModel* model = nullptr;
    QTableView* grid = nullptr;
    QWidget* tab = nullptr;
    QCheckBox* chk = nullptr;
};

// Light green of a required column that is present (0x00BBGGRR).
constexpr TColor kRequiredColumnColor = 13495500;

class TXLSPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TXLSPreviewForm(QWidget* parent = nullptr);
    ~TXLSPreviewForm() override;

    // -1 for a name that holds neither ".csv" nor ".xls" (nor ".ods"), 0 when
    // nothing could be read, 1 when sheets wait in the preview, 2 when the
    // only sheet was taken over at once.
    int doLoadFile(MemTable* kbm, const QString& fn);
    // The chosen columns of the sheet in their colours.
    void ColorFields(TMySheet& sheet);
    // Takes over the checked sheets into the target, made again without its
    // earlier records, and closes with OK; a take-over past the limits' cells
    // is refused with a message, the target untouched and the window open.
    void btnOkClick();

    int cntSheets() const { return static_cast<int>(sheet.size()); }
    // The sheet on tab `index` (0 <= index < cntSheets()).
    const TMySheet& Sheet(int index) const { return *sheet.at(static_cast<size_t>(index)); }

    // What the caller asks of the import, set before doLoadFile.
    QString reqFlds;
    QString reqFldsErr;
    QString coloredFields;
    QString csvsource;
    // The progress window; null means the global one.
    IProgress* Progress = nullptr;
    TSheetLimits Limits;

private:
    QString delimiter = QStringLiteral(",");
    QString quote = QStringLiteral("\"");
    MemTable* kbmSrcData = nullptr;
    bool autoselect_if_one_sheet = true;
    std::vector<std::unique_ptr<TMySheet>> sheet;

    // The controls carry their names as object names, but for the label.
    QTabWidget* PageControl;
    QWidget* LeftPanel;
    QWidget* chkPanel;
    QLabel* chkLabel;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    IProgress* ProgressWindow() const;
    bool CheckRequiredColumns(TMySheet& s, bool showMessage);
    void FitGridColumns(QTableView* grid);
    TMySheet& AddSheet(TImportSheet data);
    void ClearSheets();
    int LoadWorkbook(const QString& fn);
    int LoadCsvFile(const QString& fn);
    bool LoadCsvText(const QString& text, const QString& name);
    bool CopyCheckedSheets();
    void ShowError(const QString& text);
};
