/*
 * Tests TProgressForm, the small window that shows a message and, for a real range, a progress
 * bar, together with TAboutForm, the splash and about window. ShowMessageMy shows the message, and
 * Finish hides the window and stops ActiveTimer. UpdateProgress moves the bar but throttles
 * repaints. When the form is built with a function that returns the splash, messages go to the
 * splash's status label until that function returns null. ActiveTimer's ticks bring a visible
 * window to the front and take focus, unless a modal dialog is open. The about-window tests check
 * the fade steps, the version label, the link and the double-click close.
 */
#include "app/forms/uProgressForm.h"

#include "app/forms/uAboutForm.h"
#include "core/dialogs/GuardedDialogFlag.h"
#include "core/ui/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Counts what the refocus timer does instead of fighting the window system.
class CountingProgressForm : public TProgressForm {
public:
    using TProgressForm::TProgressForm;
    int fronts = 0;
    int focuses = 0;

protected:
    // Both overrides replace the real raise and focus calls with counters, so a test sees whether
    // the timer acted.
    void BringToFront() override { ++fronts; }
    void TakeFocus() override { ++focuses; }
};

// Lets `ticks` refocus ticks of the window pass.
bool PassTicks(TProgressForm& form, int ticks)
{
    // Each tick must come within 1 s of the previous one; otherwise the function returns false
    // before reaching `ticks`.
    QSignalSpy spy(form.ActiveTimer, &QTimer::timeout);
    while (spy.count() < ticks) {
        if (!spy.wait(1000))
            return false;
    }
    return true;
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is passed on, so counting does not stop the bar from painting.
        return QObject::eventFilter(watched, event);
    }
};

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by its name, "open", which is why the class
    // has Q_OBJECT and the file includes its moc output.
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST(ProgressForm, BarShowsOnlyForARealRange)
{
    TProgressForm form;
    // With a range of 0 to 0 the bar stays hidden and the window keeps its compact 371 by 58 size.
    form.ShowMessageMy(QStringLiteral("Зарежда..."), 0, 0, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.MessageText->text(), QStringLiteral("Зарежда..."));
    EXPECT_FALSE(form.ProgressBar->isVisible());
    EXPECT_EQ(form.size(), QSize(371, 58));

    // The fourth argument shows up in Fontop.
    form.ShowMessageMy(QStringLiteral("Сваля"), 0, 100, true);
    EXPECT_TRUE(form.ProgressBar->isVisible());
    EXPECT_EQ(form.ProgressBar->minimum(), 0);
    EXPECT_EQ(form.ProgressBar->maximum(), 100);
    EXPECT_TRUE(form.Fontop);
    form.UpdateProgress(40);
    EXPECT_EQ(form.ProgressBar->value(), 40);

    // A byte count above INT_MAX is clamped to the bar's int maximum.
    form.HTTP_OnWorkBegin(5'000'000'000LL);  // more than the bar can count
    EXPECT_EQ(form.ProgressBar->maximum(), std::numeric_limits<int>::max());

    form.Finish();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.ActiveTimer->isActive());
    // A range of 5 to 5 is empty as well, so the reshown window has no bar.
    form.ShowMessageMy(QStringLiteral("again"), 5, 5, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.ProgressBar->isVisible());
    form.RealFinish();
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressForm, ABurstOfStepsRepaintsTheBarAFewTimesASecondAndKeepsTheLastValue)
{
    constexpr int kSteps = 2000;
    constexpr qint64 kRepaintMs = 40;
    constexpr int kPaintsPerShownStep = 3;  // the value's, the step's own, and a pending one
    TProgressForm form;
    form.ShowMessageMy(QStringLiteral("Преизчислява"), 0, kSteps, false);
    PaintCounter counter;
    form.ProgressBar->installEventFilter(&counter);

    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step <= kSteps; ++step)
        form.UpdateProgress(step);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(form.ProgressBar->value(), kSteps);
    EXPECT_GE(counter.paints, 1) << "the first step shows at once";
    // The bound allows three paints per 40 ms slice plus one slice: a loop of 100 ms allows 3 * (1
    // + 100 / 40) = 9 paints.
    EXPECT_LE(counter.paints, kPaintsPerShownStep * (1 + elapsed / kRepaintMs)) << elapsed << " ms";

    // A new message starts over: its first step shows at once.
    form.ShowMessageMy(QStringLiteral("Търси"), 0, 10, false);
    // The count is reset after ShowMessageMy, so only the paint of the new message's first step is
    // counted.
    counter.paints = 0;
    form.UpdateProgress(1);
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(form.ProgressBar->value(), 1);
}

TEST(ProgressForm, WhileTheSplashExistsMessagesGoToItsStatusLine)
{
    QPointer<TAboutForm> splash = new TAboutForm;
    // Once the splash is deleted, the QPointer returns null, and the form then shows messages
    // itself.
    TProgressForm form([&splash] { return splash.data(); });
    EXPECT_TRUE(splash->infoLBL->isHidden());

    form.ShowMessageMy(QStringLiteral("Зарежда обектите"), 0, 100, false);
    EXPECT_EQ(splash->infoLBL->text(), QStringLiteral("Зарежда обектите"));
    EXPECT_FALSE(splash->infoLBL->isHidden());
    EXPECT_FALSE(form.isVisible());
    form.Finish();
    // Finish clears the splash's status text.
    EXPECT_EQ(splash->infoLBL->text(), QString());

    // Start-up frees the splash directly; messages then show in the window.
    delete splash.data();
    form.ShowMessageMy(QStringLiteral("Готово"), 0, 0, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.MessageText->text(), QStringLiteral("Готово"));
}

TEST(ProgressForm, RefocusWaitsWhileADialogIsOpen)
{
    QWidget other;
    other.show();
    CountingProgressForm form;
    form.show();
    other.activateWindow();
    // Another window is made active, so the form has a reason to refocus.
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(form.isActiveWindow());

    {
        ModalDialogScope guarded;
        ASSERT_TRUE(PassTicks(form, 5));
        EXPECT_EQ(form.fronts, 0);
        EXPECT_EQ(form.focuses, 0);
    }
    ASSERT_TRUE(PassTicks(form, 1));
    EXPECT_GT(form.fronts, 0);
    EXPECT_GT(form.focuses, 0);

    // An unguarded message box of a shell window holds the focus as well.
    form.fronts = 0;
    int frontsWhileOpen = -1;
    // The zero-delay timer runs inside MessageDlg's modal loop. It lets five ticks pass while the
    // box is open and then presses Ok, so MessageDlg returns. A failed ASSERT_NE here only leaves
    // the lambda.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        PassTicks(form, 5);
        frontsWhileOpen = form.fronts;
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    MessageDlg(QStringLiteral("x"), mtInformation, {mbOK});
    EXPECT_EQ(frontsWhileOpen, 0);

    // A hidden window does nothing at all.
    form.hide();
    // Hiding the form stops ActiveTimer.
    EXPECT_FALSE(form.ActiveTimer->isActive());
}

TEST(AboutForm, FadeOutLowersTheAlphaByTenWhileAboveTwenty)
{
    struct Case {
        int from;
        qsizetype steps;
        int last;
    };
    // From 255 the alpha goes 245, 235, down to 25 and then 15, which is 24 steps. From 21 there
    // is one step, to 11. Values of 20 or less give no steps.
    const Case cases[] = {{255, 24, 15}, {21, 1, 11}, {20, 0, 20}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const QList<int> steps = FadeOutSteps(c.from);
        EXPECT_EQ(steps.size(), c.steps);
        EXPECT_EQ(steps.isEmpty() ? c.from : steps.last(), c.last);
        for (qsizetype i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i], c.from - 10 * (i + 1));
    }
}

TEST(AboutForm, ShowsTheVersionAndFadesOutWhenClosed)
{
    QPointer<TAboutForm> about = new TAboutForm;
    EXPECT_EQ(about->verLBL->text(), QStringLiteral("Version 2.1 (Build 020715)"));
    EXPECT_EQ(about->size(), QSize(604, 404));
    EXPECT_TRUE(about->okBTN->isHidden());
    about->show();
    // The fade runs before the click returns, so the alpha is already 15. The window then deletes
    // itself through a deferred delete.
    about->okBTN->click();  // closes, as a close from the window would
    EXPECT_EQ(about->AlphaBlendValue(), 15);
    // Deferred deletes are only processed here, and after that the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

TEST(AboutForm, DoubleClickEnablesTheMainWindowAndClosesAndTheLinkOpensTheAddress)
{
    QWidget mainWindow;
    mainWindow.setEnabled(false);
    UrlCatcher catcher;
    // https links are routed to the catcher, and the handler is removed again right after the
    // check.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QPointer<TAboutForm> about = new TAboutForm(&mainWindow);
    about->show();

    QTest::mouseClick(about->WebAddressLabel, Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QString::fromLatin1(kMakerWebAddress)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    about->SetAlphaBlendValue(30);
    QTest::mouseDClick(about->Picture, Qt::LeftButton);
    // The double-click re-enables the disabled parent window before the about window deletes
    // itself.
    EXPECT_TRUE(mainWindow.isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

#include "ProgressFormTest.moc"
