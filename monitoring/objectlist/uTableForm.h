#pragma once
// A read-only grid window on top of the others, with buttons to print the
// grid, save it and open it in the desktop's spreadsheet program through the
// action module. The creator sets the grid's model and shows the window;
// closing it destroys it.

#include <QPointer>
#include <QWidget>

class QFrame;
class QPushButton;
class QTableView;
class TActM;
class TDefForm;

class TTableForm : public QWidget {
    Q_OBJECT
public:
    // The report name the grid's print properties are stored under.
    static inline const QString kReportName = QStringLiteral("TableForm");

    // `actions`: the action module that saves, prints and opens the grid;
    // null means the run's (ActM), or one of the window's own when the run
    // has none.
    explicit TTableForm(TActM* actions = nullptr, QWidget* parent = nullptr);

    void btnPrintClick();
    void btnSaveClick();
    void btnOpenInExcelClick();

    // The action module the buttons use.
    TActM* Actions();

    TDefForm* DefForm;
    QTableView* DBGrid;
    QFrame* Panel1;
    QPushButton* btnPrint;
    QPushButton* btnSave;
    QPushButton* btnOpenInExcel;
    QPushButton* BitBtn3;

private:
    QPointer<TActM> actions_;
};
