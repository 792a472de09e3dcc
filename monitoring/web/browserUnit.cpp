/*
 * Implements the browser window and its page. The page turns a console note logged from the
 * application's script world into framesDrawn, which the form passes on as pageDrawn, and answers
 * a new-window request with the page of a child form. The form lays out the view over a bottom bar
 * holding the print button and a status label with a progress bar inside it, and wires the page's
 * load signals to status text, progress and title. After each finished load it reads window.name
 * asynchronously to apply the bounds stored for that name, then waits for two drawn frames.
 * Printing keeps one QPrinter alive in printer_ while printing_ blocks a second print.
 */
#include "monitoring/web/browserUnit.h"

#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/report/uPrintForm.h"
#include "core/ui/Dialogs.h"
#include "monitoring/host/BrowserRules.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The window's design: its client area and bottom bar, in pixels.
constexpr int kClientWidth = 652;
constexpr int kClientHeight = 539;
constexpr int kBottomBarHeight = 33;
constexpr int kBottomBarSpacer = 6;

// A whole load as BrowserProgress counts it: the engine's 100 percent.
constexpr qint64 kWholeLoad = 100 * kProgressUnitsPerStep;

// The status bar's texts around a load.
const QString kLoadDone = QStringLiteral("Done");

// The note a page logs, from a script world of our own, once it has drawn
// two frames.
const QString kFramesDrawnNote = QStringLiteral("halvetorn:frames-drawn");

}  // namespace

// The page is a child of the form, so the form's object tree owns it; the destructor still deletes
// it first, on its own.
TBrowserPage::TBrowserPage(TBrowserForm* form) : QWebEnginePage(form), form_(form)
{
    // Pages of the service open their report windows from their scripts.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // A page whose certificate does not hold is not shown.
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        // rejectCertificate is not const, so it is called on a copy of the error the signal hands
        // over.
        QWebEngineCertificateError refused = error;
        refused.rejectCertificate();
    });
}

void TBrowserPage::AwaitTwoFrames()
{
    // Two nested requestAnimationFrame callbacks: the inner one runs only after one frame has been
    // painted, so the note is logged once the loaded content has been drawn. The script runs in
    // the application world, apart from the page's own script globals.
    runJavaScript(QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => console.log('") +
                      kFramesDrawnNote + QStringLiteral("')));"),
                  QWebEngineScript::ApplicationWorld);
}

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                            int lineNumber, const QString& sourceID)
{
    // The frames note is used up here and never reaches the base handler; every other message gets
    // the default handling.
    if (message == kFramesDrawnNote) {
        emit framesDrawn();
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

// The window type is ignored: tabs, dialogs and pop-ups alike get a new browser window, and the
// engine loads the requested page into the page returned here.
QWebEnginePage* TBrowserPage::createWindow(WebWindowType)
{
    TBrowserForm* child = form_->OpenNewWindow();
    return child->WebBrowser->page();
}

// Qt::Window makes it a top-level window even with an owner; as the owner's child it is deleted
// along with the owner.
TBrowserForm::TBrowserForm(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    // The base form keeps the bounds of windows of this name per page window name.
    setObjectName(QStringLiteral("browserForm"));
    setWindowTitle(QStringLiteral("Brindleford"));
    setAttribute(Qt::WA_DeleteOnClose);

    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    auto* browserPage = new TBrowserPage(this);
    WebBrowser->setPage(browserPage);
    // The harness listens for pageDrawn to take its screenshot.
    connect(browserPage, &TBrowserPage::framesDrawn, this, &TBrowserForm::pageDrawn);

    XiPanel1 = new QWidget(this);
    XiPanel1->setObjectName(QStringLiteral("XiPanel1"));
    XiPanel1->setFixedHeight(kBottomBarHeight);
    XiPanel2 = new QWidget(XiPanel1);
    XiPanel2->setObjectName(QStringLiteral("XiPanel2"));
    XiPanel2->setFixedWidth(kBottomBarSpacer);
    PrintButton = new QPushButton(QStringLiteral("Print..."), XiPanel1);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    StatusBar = new QLabel(XiPanel1);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::Panel);
    StatusBar->setFrameShadow(QFrame::Sunken);
    StatusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets a double click on the status label open the address prompt (see eventFilter).
    StatusBar->installEventFilter(this);
    // The bar sits inside the status label, pushed right by the stretch below, and stays hidden
    // until ShowProgress shows it.
    ProgressBar = new QProgressBar(StatusBar);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    auto* statusLayout = new QHBoxLayout(StatusBar);
    statusLayout->setContentsMargins(2, 2, 2, 2);
    statusLayout->addStretch();
    statusLayout->addWidget(ProgressBar);
    auto* bar = new QHBoxLayout(XiPanel1);
    bar->setContentsMargins(0, 3, 3, 3);
    bar->setSpacing(0);
    bar->addWidget(XiPanel2);
    bar->addWidget(PrintButton);
    bar->addSpacing(kBottomBarSpacer);
    bar->addWidget(StatusBar, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WebBrowser, 1);
    layout->addWidget(XiPanel1);

    PrintMenu = new QMenu(this);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    N1 = PrintMenu->addAction(QStringLiteral("Отпечатай страницата"));
    N1->setObjectName(QStringLiteral("N1"));
    GrabAsImage = PrintMenu->addAction(QStringLiteral("Вземи като картинка"));
    GrabAsImage->setObjectName(QStringLiteral("GrabAsImage"));
    // The menu is the print button's own, on a right click.
    PrintButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PrintButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PrintMenu->popup(PrintButton->mapToGlobal(at)); });
    connect(PrintButton, &QPushButton::clicked, this, &TBrowserForm::PrintButtonClick);
    connect(N1, &QAction::triggered, this, &TBrowserForm::PrintButtonClick);
    connect(GrabAsImage, &QAction::triggered, this, &TBrowserForm::GrabAsImageClick);

    QWebEnginePage* page = WebBrowser->page();
    connect(page, &QWebEnginePage::linkHovered, StatusBar, &QLabel::setText);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        StatusBar->setText(WebBrowser->page()->requestedUrl().toString());
        // Every load starts the bar again at zero out of the whole.
        ShowProgress(0, kWholeLoad);
    });
    connect(page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { ShowProgress(percent * kProgressUnitsPerStep, kWholeLoad); });
    connect(page, &QWebEnginePage::loadFinished, this, [this, browserPage](bool ok) {
        ShowProgress(kWholeLoad, kWholeLoad);
        // On success the status reads Done; on failure the requested address stays visible.
        StatusBar->setText(ok ? kLoadDone : WebBrowser->page()->requestedUrl().toString());
        // Runs after every finished load, failed ones included: the window name is read, then the
        // two-frame wait is asked for.
        ReadWindowName();
        browserPage->AwaitTwoFrames();
    });
    connect(page, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { setWindowTitle(BrowserCaption(title)); });
    // Closing deletes the window, since WA_DeleteOnClose is set above.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(WebBrowser, &QWebEngineView::printFinished, this, [this](bool success) {
        // Cleared before the signal is emitted, so a receiver may start the next print.
        printing_ = false;
        emit printFinished(success);
    });

    defForm = new TDefForm(this, QStringLiteral("TBrowserForm"));
    defForm->FormCreate();
    resize(kClientWidth, kClientHeight);
    CenterOnScreen(this);
}

TBrowserForm::~TBrowserForm()
{
    // The page answers what it still owes as it goes: while this window is
    // still whole, and marked going, so the answers are dropped.
    destroying_ = true;
    delete WebBrowser->page();
}

void TBrowserForm::Navigate(const QString& stURL)
{
    // fromUserInput gives a bare host such as "example.com" a scheme.
    WebBrowser->load(QUrl::fromUserInput(stURL));
}

void TBrowserForm::NavigatePOST(const QString& stURL)
{
    const TPostSplit split = SplitPostUrl(stURL);
    const QUrl address = QUrl::fromUserInput(split.address);
    // An address that cannot be parsed is dropped silently; the current page stays.
    if (!address.isValid())
        return;
    if (!split.post) {
        WebBrowser->load(address);
        return;
    }
    // The text after "?" goes as the request body with the form content type, not as a query
    // string.
    QWebEngineHttpRequest request(address, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArray(kFormContentType));
    request.setPostData(split.body);
    WebBrowser->load(request);
}

TBrowserForm* TBrowserForm::OpenNewWindow()
{
    auto* child = new TBrowserForm(this);
    child->parentBrowserForm = this;
    child->show();
    return child;
}

QString TBrowserForm::CurrentAddress() const
{
    // The view's current URL, which after a redirect is where the page ended up, unlike the
    // requestedUrl shown in the status bar while loading.
    return WebBrowser->url().toString();
}

void TBrowserForm::PrintPage(QPrinter* printer)
{
    printing_ = true;
    WebBrowser->print(printer);
}

bool TBrowserForm::SaveScreenShot(const QString& fileName, QString* error)
{
    QImage shot;
    if (!ScreenShot(this, shot, error))
        return false;
    // The whole window is captured first and then cut down to GrabArea of its size before saving.
    return SavePictureAsBitmap(shot.copy(GrabArea(shot.size())), fileName, error);
}

bool TBrowserForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StatusBar && event->type() == QEvent::MouseButtonDblClick) {
        AskForAddress();
        // Returning true keeps the double click from reaching the label.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TBrowserForm::ShowProgress(qint64 progress, qint64 progressMax)
{
    const TBrowserProgress shown = BrowserProgress(progress, progressMax);
    ProgressBar->setMaximum(shown.maximum);
    ProgressBar->setValue(shown.position);
    // Whether the bar shows at all is decided by BrowserProgress, not by the values passed in.
    ProgressBar->setVisible(shown.visible);
}

void TBrowserForm::AskForAddress()
{
    const QString current = CurrentAddress();
    QString address = current;
    // Navigates only when the prompt is accepted and the address changed; the same address is not
    // reloaded.
    if (InputQuery(QStringLiteral("Enter URL"), QStringLiteral("URL"), address) && address != current)
        Navigate(address);
}

void TBrowserForm::PrintButtonClick()
{
    // The printer of a print still running stays until that print ends.
    if (printing_)
        return;
    // The old printer is replaced only here, after the printing_ guard, so a running print never
    // loses its printer.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        PrintPage(printer_.get());
}

void TBrowserForm::GrabAsImageClick()
{
    QString fileName = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Screen.bmp"),
                                                    QStringLiteral("Bitmaps (*.bmp)"));
    if (fileName.isEmpty())
        return;
    // The extension is added only when there is none: "Screen" becomes "Screen.bmp", while
    // "shot.png" is kept as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".bmp");
    QString error;
    if (!SaveScreenShot(fileName, &error))
        MessageDlg(error, mtError, {mbOK});
}

void TBrowserForm::ReadWindowName()
{
    // The answer comes later; the window may be gone by then.
    QPointer<TBrowserForm> self(this);
    WebBrowser->page()->runJavaScript(QStringLiteral("window.name"), [self](const QVariant& result) {
        // During the destructor the QPointer is still set, because the QObject part is not yet
        // destroyed; destroying_ is what drops answers the page gives while it is being deleted.
        if (!self || self->destroying_)
            return;
        const QString windowName = result.toString();
        // Bounds are stored per page window name and login user name, so the same page name can
        // have different bounds for different users.
        self->defForm->ReadFormProperties(
            BrowserPositionsName(windowName, RequestContext.LoginRecord.username));
        emit self->windowNameRead(windowName);
    });
}
