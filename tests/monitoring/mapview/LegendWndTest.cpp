/*
 * Tests TLegendWnd, a child window of a map view that shows a legend through its WebBrowser.
 * LoadLegend remembers the last location in lastLOC and skips loading the same one again, shows
 * local files in place whatever their encoding, names a missing file, and shows a web address as a
 * link whose click goes to QDesktopServices rather than into the window. Other tests cover the
 * caption built from the map title, opaque painting over the map and the close button deleting the
 * window. UrlCatcher stands in for the desktop's browser by being registered as the https handler.
 */
#include "monitoring/mapview/LegendWnd.h"

#include "tests/support/lib/ScratchFolder.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Receives the addresses the desktop's browser would be asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Invoked by QDesktopServices by slot name, so it must stay a slot.
    void open(const QUrl& url) { opened << url; }
};

TEST(LegendWnd, TheSameLegendTwiceIsLoadedOnce)
{
    ScratchFolder folder;
    const QString a = folder.Put(QStringLiteral("легенда.html"), "<html><body><p>Път</p></body></html>");
    const QString b = folder.Put(QStringLiteral("other.html"), "<html><body><p>Река</p></body></html>");
    struct Case {
        const char* name;
        QStringList loads;
        int navigations;
    };
    // Only a location that differs from the one before navigates: a,a gives 1; a,b,a gives 3;
    // a,b,b,a,a gives 3.
    const Case cases[] = {
        {"one legend twice", {a, a}, 1},
        {"two legends in turn", {a, b, a}, 3},
        {"a legend again after another", {a, b, b, a, a}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget view;
        TLegendWnd wnd(&view, TMapTexts());
        QSignalSpy navigated(wnd.WebBrowser, &QTextBrowser::sourceChanged);
        for (const QString& loc : c.loads)
            wnd.LoadLegend(loc);
        EXPECT_EQ(navigated.count(), c.navigations);
        // lastLOC holds the last location asked for, and the browser's source is that file as a
        // local URL.
        EXPECT_EQ(wnd.lastLOC, c.loads.last());
        EXPECT_EQ(wnd.WebBrowser->source(), QUrl::fromLocalFile(c.loads.last()));
    }
}

TEST(LegendWnd, ALocalLegendIsShownInPlace)
{
    ScratchFolder folder;
    const QString page = folder.Put(QStringLiteral("legend.html"), "<html><body><p>Магистрала</p></body></html>");
    QWidget view;
    TLegendWnd wnd(&view, TMapTexts());
    wnd.LoadLegend(page);
    EXPECT_TRUE(wnd.WebBrowser->toPlainText().contains(QStringLiteral("Магистрала")));
}

TEST(LegendWnd, EachLegendShowsItsOwnTextWhateverCameBefore)
{
    ScratchFolder folder;
    // "Река" in Windows-1251, in a page that declares no character set.
    const QString cp1251 = folder.Put(QStringLiteral("cp1251.htm"), "<html><body><p>\xD0\xE5\xEA\xE0</p></body></html>");
    const QString declared = folder.Put(
        QStringLiteral("declared.html"),
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
        "<body><p>\xCF\xFA\xF2</p></body></html>");
    const QString utf8 = folder.Put(QStringLiteral("utf8.html"), "<html><body><p>Магистрала</p></body></html>");
    // Only the path is made; no file exists there, and the window must show the path itself.
    const QString missing = folder.PathOf(QStringLiteral("няма.html"));
    const QString address = QStringLiteral("http://maps.example.org/legend.html");
    struct Case {
        const char* name;
        QStringList loads;
        QString shown;
    };
    // Each case gives the loads in order and text the window must show after the last one, so
    // nothing from an earlier load, a missing file or an address may get in the way.
    const Case cases[] = {
        {"a Windows-1251 page without a declaration", {cp1251}, QStringLiteral("Река")},
        {"a page that declares its character set", {declared}, QStringLiteral("Път")},
        {"a UTF-8 page", {utf8}, QStringLiteral("Магистрала")},
        {"a missing file is named", {missing}, missing},
        {"an address after a file", {utf8, address}, address},
        {"a file after an address", {address, utf8}, QStringLiteral("Магистрала")},
        {"a file after a missing one", {missing, cp1251}, QStringLiteral("Река")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget view;
        TLegendWnd wnd(&view, TMapTexts());
        for (const QString& loc : c.loads)
            wnd.LoadLegend(loc);
        EXPECT_TRUE(wnd.WebBrowser->toPlainText().contains(c.shown)) << wnd.WebBrowser->toPlainText().toStdString();
    }
}

TEST(LegendWnd, ALegendAtAWebAddressIsALinkToTheDesktopsBrowser)
{
    UrlCatcher catcher;
    // Registered before the window exists and removed after its scope ends, so a click in the test
    // opens nothing outside it.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    {
        QWidget view;
        view.resize(600, 400);
        TLegendWnd wnd(&view, TMapTexts());
        const QString address = QStringLiteral("https://maps.example.org/legend?set=1&z=2");
        wnd.LoadLegend(address);
        // A web address is not navigated to; the window's text holds the address as a link
        // instead.
        EXPECT_TRUE(wnd.WebBrowser->source().isEmpty());
        EXPECT_TRUE(wnd.WebBrowser->toPlainText().contains(address));
        view.show();
        wnd.show();
        // The window must be laid out and shown before the link's characters have a place on
        // screen to click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Click the middle of the link's first characters.
        QTextCursor cursor(wnd.WebBrowser->document());
        cursor.setPosition(2);
        const QPoint at = wnd.WebBrowser->cursorRect(cursor).center();
        QTest::mouseClick(wnd.WebBrowser->viewport(), Qt::LeftButton, {}, at);
        // One click opens the address exactly once and leaves the source empty.
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened[0], QUrl(address));
        // The window keeps showing the link.
        EXPECT_TRUE(wnd.WebBrowser->source().isEmpty());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(LegendWnd, ItsCaptionIsTheLegendAndTheMapsTitle)
{
    TMapTexts labels;
    labels.label_Legend_Caption = QStringLiteral("Legend");
    QWidget view;
    TLegendWnd wnd(&view, labels);
    // Before a map title is set the caption is the label; afterwards it is the word shown joined
    // to the title with " - ", and CaptionLabel shows the same text.
    EXPECT_EQ(wnd.Caption(), QStringLiteral("Legend"));
    wnd.SetMapTitle(QStringLiteral("България 1:50000"));
    EXPECT_EQ(wnd.Caption(), QStringLiteral("Легенда - България 1:50000"));
    EXPECT_EQ(wnd.CaptionLabel->text(), wnd.Caption());
}

TEST(LegendWnd, ItCoversTheMapOpaquely)
{
    QWidget view;
    view.resize(600, 400);
    QPalette red = view.palette();
    red.setColor(QPalette::Window, Qt::red);
    view.setPalette(red);
    view.setAutoFillBackground(true);
    // Owned by view, which deletes it.
    auto* wnd = new TLegendWnd(&view, TMapTexts());
    wnd->move(300, 10);
    const QImage shot = view.grab().toImage();
    // A pixel outside the window must stay red, proving the grab shows the view's fill.
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    int redInside = 0;
    // Samples every 7 pixels inside the window, 2 pixels in from its edges; no red pixel there
    // means the window paints its whole area.
    for (int y = wnd->y() + 2; y < wnd->geometry().bottom() - 2; y += 7)
        for (int x = wnd->x() + 2; x < wnd->geometry().right() - 2; x += 7)
            if (shot.pixelColor(x, y) == QColor(Qt::red))
                ++redInside;
    EXPECT_EQ(redInside, 0);
}

TEST(LegendWnd, ItsCloseButtonDestroysIt)
{
    QWidget view;
    QPointer<TLegendWnd> wnd = new TLegendWnd(&view, TMapTexts());
    view.show();
    wnd->show();
    QSignalSpy destroyed(wnd.data(), &QObject::destroyed);
    QTest::mouseClick(wnd->CloseButton, Qt::LeftButton);
    // Waits for destroyed, so the deletion may come later from the event loop, after which the
    // QPointer reads null.
    ASSERT_TRUE(destroyed.wait());
    EXPECT_TRUE(wnd.isNull());
}

}  // namespace

#include "LegendWndTest.moc"
