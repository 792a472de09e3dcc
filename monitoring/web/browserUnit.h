#pragma once
// The browser window: a stand-alone window around a web page. It opens pages
// by GET or by form post, gives pages that open windows further browser
// windows of their own (which go when their opener goes), shows the page's
// status, load progress and title, prints the page, saves a screen shot of
// itself as a bitmap, and keeps its bounds per page window name and user.
// Pages run their scripts: they open and close windows and name them.

#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QWebEngineView;
class TBrowserForm;
class TDefForm;

// The page of a browser window: a page asking for a new window gets a new
// browser window owned by this one.
class TBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TBrowserPage(TBrowserForm* form);

    // Asks the page for a note once it has drawn its next two frames: after a
    // finished load, the loaded page is then on the screen.
    void AwaitTwoFrames();

signals:
    void framesDrawn();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    TBrowserForm* form_;
};

class TBrowserForm : public QWidget {
    Q_OBJECT
public:
    // A window of its own; with an owner it goes when the owner goes.
    // Closing it deletes it.
    explicit TBrowserForm(QWidget* owner = nullptr);
    ~TBrowserForm() override;

    // Opens the address by GET; a text without a scheme is read as a user
    // would type it ("example.com").
    void Navigate(const QString& stURL);
    // Opens the address before the first "?" with the text after it posted as
    // a form (SplitPostUrl); without such a text, a GET. An address that
    // cannot be opened leaves the window as it is.
    void NavigatePOST(const QString& stURL);
    // The window for a page that asks for a new one: owned by this window,
    // with ParentBrowserForm set, shown.
    TBrowserForm* OpenNewWindow();

    // Prints the page on `printer`, which must live until printFinished; one
    // print at a time.
    void PrintPage(QPrinter* printer);
    // Saves the screen shot (GrabArea of the window) as a bitmap, whole or
    // not at all; false with the file name and the reason in `error`.
    bool SaveScreenShot(const QString& fileName, QString* error);

    // The address the page shows now.
    QString CurrentAddress() const;

    // The browser window that opened this one; none for a window opened by the program.
    TBrowserForm* ParentBrowserForm() const { return parentBrowserForm.data(); }

signals:
    // The page's window name was read after a load and the bounds stored
    // for it applied (once per window, by the base form's rule).
    void windowNameRead(const QString& windowName);
    // A finished load's page has been drawn.
    void pageDrawn();
    void printFinished(bool success);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page hands a page asking for a new window the new window's page.
    friend class TBrowserPage;

    void ShowProgress(qint64 progress, qint64 progressMax);
    void AskForAddress();
    void PrintButtonClick();
    void GrabAsImageClick();
    void ReadWindowName();

    // The controls, named as language files know them.
    QWebEngineView* WebBrowser;
    QWidget* XiPanel1;
    QWidget* XiPanel2;
    QPushButton* PrintButton;
    QLabel* StatusBar;
    QProgressBar* ProgressBar;
    QMenu* PrintMenu;
    QAction* N1;
    QAction* GrabAsImage;
    QPointer<TBrowserForm> parentBrowserForm;  // see ParentBrowserForm
    TDefForm* defForm;

    std::unique_ptr<QPrinter> printer_;
    bool printing_ = false;
    bool destroying_ = false;
};
