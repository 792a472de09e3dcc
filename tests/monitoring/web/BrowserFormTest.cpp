// The browser window over pages of a loopback server: form posts, windows
// that pages open and close, the address box, refused certificates, printing
// and the screen shot.
#include "monitoring/web/browserUnit.h"

#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"

#include "tests/monitoring/MenuDriver.h"
#include "tests/monitoring/NamedChild.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/DialogRules.h"
#include "tests/support/lib/LoopbackHttpServer.h"
#include "tests/support/lib/ScratchFolder.h"
#include "tests/support/lib/TestCertificates.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The window's base form (its language file and the bounds stored for its
// page window), the one child of that kind the window has.
const TDefForm& BaseForm(const TBrowserForm& form)
{
    return *Named<TDefForm>(form, "");
}

// A page load, a window opened or closed by a page: the engine starts its
// helper processes on the first load, slowly under the sanitizers, and a
// print at the printer's resolution takes long on a busy machine. Only a hang
// should meet this deadline.
constexpr int kPageWaitMs = 180000;

TLoopbackAnswer Html(const std::string& body)
{
    return {200, "<!DOCTYPE html><html>" + body + "</html>", std::chrono::milliseconds(0), "text/html; charset=utf-8"};
}

class BrowserFormTest : public testing::Test {
protected:
    BrowserFormTest() : state_(scratch_) { RequestContext.LoginRecord.username = QStringLiteral("ivan"); }

    // A shown browser window, deleted by closing it or at the end of the test.
    TBrowserForm* NewForm()
    {
        auto* form = new TBrowserForm;
        forms_.emplace_back(form);
        form->show();
        return form;
    }
    ~BrowserFormTest() override
    {
        for (const QPointer<TBrowserForm>& form : forms_)
            delete form.data();
    }

    // Loads `url` by `how` and waits for the load to end; true when the page came.
    static bool Load(TBrowserForm* form, void (TBrowserForm::*how)(const QString&), const QString& url)
    {
        QSignalSpy loaded(Named<QWebEngineView>(form, "WebBrowser"), &QWebEngineView::loadFinished);
        (form->*how)(url);
        return loaded.wait(kPageWaitMs) && loaded.last().at(0).toBool();
    }

    std::vector<TLoopbackRequest> RequestsOf(const std::string& path) const
    {
        std::vector<TLoopbackRequest> found;
        for (const TLoopbackRequest& request : server_.Requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }

    ScratchFolder scratch_;
    ScopedProcessState state_;
    LoopbackHttpServer server_;
    // Outlives the windows: a print still under way when a test ends paints
    // into it until its window is gone.
    std::unique_ptr<QPrinter> printer_;
    std::vector<QPointer<TBrowserForm>> forms_;
};

TEST_F(BrowserFormTest, AFormPostSendsExactlyTheQueryAsItsBody)
{
    server_.Answer("/echo", Html("<head><title>Echo</title></head><body>echo</body>"));
    TBrowserForm* form = NewForm();
    struct Case {
        const char* name;
        QString query;
        const char* method;
        const char* body;
    };
    const Case cases[] = {
        {"a form", QStringLiteral("?a=1&b=2"), "POST", "a=1&b=2"},
        {"Cyrillic percent-encoded", QStringLiteral("?name=жк"), "POST", "name=%D0%B6%D0%BA"},
        {"no query is a plain GET", QString(), "GET", ""},
        {"an empty query is a plain GET", QStringLiteral("?"), "GET", ""},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(form, &TBrowserForm::NavigatePOST, server_.Url("/echo") + c.query));
        const std::vector<TLoopbackRequest> requests = RequestsOf("/echo");
        ASSERT_EQ(requests.size(), seen + 1);
        const TLoopbackRequest& request = requests.back();
        seen = requests.size();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, "/echo");
        EXPECT_EQ(request.body, c.body);
        if (request.method == "POST") {
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        }
    }
    // The page's own title is the caption.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Echo"));
    EXPECT_EQ(form->objectName(), QStringLiteral("browserForm"));
}

TEST_F(BrowserFormTest, AWindowAPageOpensBelongsToItsOpenerAndGoesWithIt)
{
    server_.Answer("/opener", Html("<body><script>window.open('/child', 'kid');</script></body>"));
    server_.Answer("/child", Html("<head><title>Java Applet</title></head><body>child</body>"));
    QPointer<TBrowserForm> opener = NewForm();
    ASSERT_TRUE(Load(opener, &TBrowserForm::Navigate, server_.Url("/opener")));
    QPointer<TBrowserForm> child;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            child = opener->findChild<TBrowserForm*>(QString(), Qt::FindDirectChildrenOnly);
            return child && BaseForm(*child).paramsReaded;
        },
        kPageWaitMs));
    EXPECT_EQ(child->ParentBrowserForm(), opener);
    EXPECT_TRUE(child->isWindow());
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->objectName(), QStringLiteral("browserForm"));
    EXPECT_EQ(RequestsOf("/child").size(), 1u);
    // The child's page window is "kid": its bounds are those of "kid" for this user.
    EXPECT_EQ(BaseForm(*child).wndName, QStringLiteral("orv-kid-ivan"));
    // A title still naming an applet reads as loading.
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Зареждане..."));

    opener->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opener && !child; }, kPageWaitMs));
}

TEST_F(BrowserFormTest, APageClosingItsWindowClosesAndDeletesTheForm)
{
    server_.Answer("/closer", Html("<body><script>window.close();</script></body>"));
    QPointer<TBrowserForm> form = NewForm();
    form->Navigate(server_.Url("/closer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form; }, kPageWaitMs));
}

TEST_F(BrowserFormTest, TheAddressBoxAnsweredWithTheCurrentAddressDoesNotReload)
{
    ScopedDialogRules rules("Enter URL\tOK\n");
    server_.Answer("/page", Html("<body>page</body>"));
    server_.Answer("/marker", Html("<body>marker</body>"));
    TBrowserForm* form = NewForm();
    ASSERT_TRUE(Load(form, &TBrowserForm::Navigate, server_.Url("/page")));
    QSignalSpy started(Named<QWebEngineView>(form, "WebBrowser"), &QWebEngineView::loadStarted);

    QTest::mouseDClick(Named<QLabel>(form, "StatusBar"), Qt::LeftButton);
    EXPECT_EQ(rules.Log(), QStringLiteral("Input\tEnter URL\\nURL\tOK,Cancel\tOK\n"));
    // A load the box had started would reach the server before another
    // window's whole load does.
    ASSERT_TRUE(Load(NewForm(), &TBrowserForm::Navigate, server_.Url("/marker")));
    EXPECT_EQ(RequestsOf("/page").size(), 1u);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(form->CurrentAddress(), server_.Url("/page"));
}

TEST_F(BrowserFormTest, APageWhoseCertificateDoesNotHoldIsRefused)
{
    QTemporaryDir dir;
    TTestCertificates certificates;
    ASSERT_TRUE(MakeCertificates(dir, certificates));
    TLoopbackOptions options;
    options.tlsCertificate = certificates.certFile.toStdString();
    options.tlsKey = certificates.keyFile.toStdString();
    LoopbackHttpServer secure(options);
    secure.Answer("/secret", Html("<body>secret</body>"));

    TBrowserForm* form = NewForm();
    EXPECT_FALSE(Load(form, &TBrowserForm::Navigate, secure.Url("/secret")));
    EXPECT_TRUE(secure.Requests().empty());
}

TEST_F(BrowserFormTest, ThePagePrintsAndTheWindowSavesItsPictureAsABitmap)
{
    server_.Answer("/red", Html("<body style=\"background:#ff0000;margin:0\"></body>"));
    TBrowserForm* form = NewForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(Load(form, &TBrowserForm::Navigate, server_.Url("/red")));

    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(scratch_.PathOf(QStringLiteral("page.pdf")));
    QSignalSpy printed(form, &TBrowserForm::printFinished);
    form->PrintPage(printer_.get());
    ASSERT_TRUE(printed.wait(kPageWaitMs));
    EXPECT_TRUE(printed.last().at(0).toBool());
    QFile pdf(scratch_.PathOf(QStringLiteral("page.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    // The page is drawn some frames after it loaded.
    const QString shot = scratch_.PathOf(QStringLiteral("Screen.bmp"));
    const QPoint inPage = Named<QWebEngineView>(form, "WebBrowser")->geometry().center();
    QImage picture;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QString error;
            return form->SaveScreenShot(shot, &error) && picture.load(shot, "BMP") &&
                   picture.pixelColor(inPage - QPoint(2, 2)) == QColor(255, 0, 0);
        },
        kPageWaitMs));
    EXPECT_EQ(picture.size(), form->size() - QSize(2, 2));

    QString error;
    EXPECT_FALSE(form->SaveScreenShot(scratch_.PathOf(QStringLiteral("no/such/Screen.bmp")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/Screen.bmp"))) << error.toStdString();
}

TEST_F(BrowserFormTest, ThePrintButtonAndItsMenuAreReachedThroughTheWindow)
{
    server_.Answer("/red", Html("<body style=\"background:#ff0000;margin:0\"></body>"));
    TBrowserForm* form = NewForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_TRUE(Load(form, &TBrowserForm::Navigate, server_.Url("/red")));
    // Once the page is drawn, so the screen shot shows it.
    const QPoint inPage = Named<QWebEngineView>(form, "WebBrowser")->geometry().center();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QString error;
            QImage drawn;
            const QString probe = scratch_.PathOf(QStringLiteral("probe.bmp"));
            return form->SaveScreenShot(probe, &error) && drawn.load(probe, "BMP") &&
                   drawn.pixelColor(inPage - QPoint(2, 2)) == QColor(255, 0, 0);
        },
        kPageWaitMs));
    QSignalSpy printed(form, &TBrowserForm::printFinished);

    // The button and the menu's print item ask for the printer; a cancelled
    // dialog prints nothing.
    for (const char* item : {"PrintButton", "N1"}) {
        SCOPED_TRACE(item);
        bool asked = false;
        WhenModalShows<QPrintDialog>([&asked](QPrintDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        if (QLatin1String(item) == QLatin1String("PrintButton")) {
            ASSERT_TRUE(ClickButton(*form, QStringLiteral("PrintButton")));
        } else {
            RequestContextMenu(Named<QPushButton>(form, "PrintButton"),
                               Named<QPushButton>(form, "PrintButton")->rect().center());
            ASSERT_TRUE(Named<QMenu>(form, "PrintMenu")->isVisible());
            ASSERT_TRUE(ChooseMenuItem(*Named<QMenu>(form, "PrintMenu"), QLatin1String(item)));
        }
        EXPECT_TRUE(asked);
    }
    EXPECT_EQ(printed.count(), 0);

    // "Вземи като картинка" saves the window's picture where the save dialog says.
    const QString shot = scratch_.PathOf(QStringLiteral("shot"));
    WhenModalShows<QFileDialog>([&shot](QFileDialog* dialog) {
        dialog->selectFile(shot);
        static_cast<QDialog*>(dialog)->accept();
    });
    RequestContextMenu(Named<QPushButton>(form, "PrintButton"),
                       Named<QPushButton>(form, "PrintButton")->rect().center());
    ASSERT_TRUE(ChooseMenuItem(*Named<QMenu>(form, "PrintMenu"), QStringLiteral("GrabAsImage")));
    QImage picture;
    ASSERT_TRUE(picture.load(shot + QStringLiteral(".bmp"), "BMP"));
    EXPECT_EQ(picture.pixelColor(inPage - QPoint(2, 2)), QColor(255, 0, 0));

    // No other button or item is left without a row.
    for (QAbstractButton* button : WindowButtons(*form))
        EXPECT_EQ(button, Named<QPushButton>(form, "PrintButton"))
            << button->objectName().toStdString();
    for (const QAction* action : Named<QMenu>(form, "PrintMenu")->actions())
        EXPECT_TRUE(action == Named<QAction>(form, "N1") ||
                    action == Named<QAction>(form, "GrabAsImage"))
            << action->objectName().toStdString();
}

}  // namespace
