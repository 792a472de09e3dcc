/*
 * Opens the harness's browser window: without a URL it reports the error and returns null;
 * otherwise the caller gets a form it owns, already loading the URL.
 */
#include "monitoring/web/BrowserMonitorWindow.h"

#include "monitoring/harness/TestScreenshot.h"
#include "monitoring/web/browserUnit.h"

#include <QTimer>

std::unique_ptr<QWidget> OpenBrowserWindow(const TMonitorCommandLine& options, QString* error)
{
    if (options.url.isEmpty()) {
        if (error)
            *error = QStringLiteral("the browser window needs --url URL");
        return nullptr;
    }
    auto form = std::make_unique<TBrowserForm>();
    // The harness owns the window and ends the run when it closes.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    TBrowserForm* window = form.get();
    // A single-shot connection, so only the first drawn page is pictured; the zero-delay timer
    // runs the screenshot-and-quit once the current signal has returned to the event loop.
    QObject::connect(
        window, &TBrowserForm::pageDrawn, window,
        [window] { QTimer::singleShot(0, window, [window] { SaveTestScreenshotAndQuit(*window); }); },
        Qt::SingleShotConnection);
    window->Navigate(options.url);
    return form;
}
