/*
 * Tests the guarded dialog wrappers and the ModalDialogScope guard behind the global
 * ModalDialogShowing flag. The dialogs are real modal windows that block the caller. So each test
 * first arms WhenModalOpens, whose timer runs inside the dialog's own event loop and answers it.
 * Tests that click real windows unset kTestDialogsVariable first. The last test instead installs
 * ScopedDialogRules, so answers come from rules, are logged, and no window appears.
 */
#include "core/ui/Dialogs.h"

#include "core/dialogs/DialogTestHook.h"
#include "core/dialogs/GuardedDialogFlag.h"
#include "tests/support/lib/DialogRules.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Waits on a real timer for the modal dialog, then hands it to `act`.
void WhenModalOpens(std::function<void(QWidget*)> act)
{
    // The timer has no parent and lives on the heap, because it must outlive this function and
    // fire from inside the dialog's nested loop. It polls every 10 ms and frees itself with
    // deleteLater once a modal is found. It must be armed before the blocking call, since that
    // call does not return until the dialog closes.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // The timer is the connection's context, so the lambda cannot run after the timer is deleted.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping before act keeps a slow act from being entered again by the next tick.
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

void ClickStandardButton(QWidget* modal, QMessageBox::StandardButton which)
{
    // Fails the test if the modal is not a message box, for example an input dialog.
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

}  // namespace

TEST(GuardedDialogs, FlagIsUpWhileTheDialogIsOpenAndDownAfter)
{
    // Unset so that a real window appears.
    qunsetenv(kTestDialogsVariable);
    bool flagWhileOpen = false;
    int ticksWhileOpen = 0;
    int refocusesWhileOpen = 0;
    // A progress-window-like timer keeps ticking inside the dialog's own loop.
    QTimer tick;
    tick.setInterval(10);
    // Counts ticks while a modal is open. A tick that finds the flag down while a box is showing
    // counts as a refocus, and the test expects none.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            return;
        ++ticksWhileOpen;
        if (!ModalDialogShowing)
            ++refocusesWhileOpen;
    });
    tick.start();
    WhenModalOpens([&](QWidget* modal) {
        flagWhileOpen = ModalDialogShowing;
        // The click is delayed 50 ms so the tick timer runs several times while the box is open,
        // which makes ticksWhileOpen meaningful.
        QTimer::singleShot(50, modal, [modal] { ClickStandardButton(modal, QMessageBox::Retry); });
    });

    // Abort and Retry are offered; pressing the Retry button must map to mrRetry.
    EXPECT_EQ(GuardedMessageDlg(QStringLiteral("Няма връзка"), mtError, {mbAbort, mbRetry}), mrRetry);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_GT(ticksWhileOpen, 0);
    EXPECT_EQ(refocusesWhileOpen, 0);
    // The flag must be down again once the guarded call returns.
    EXPECT_FALSE(ModalDialogShowing);

    // The unguarded box of the shell's windows leaves the flag down.
    WhenModalOpens([&](QWidget* modal) {
        flagWhileOpen = ModalDialogShowing;
        ClickStandardButton(modal, QMessageBox::Ok);
    });
    // The plain MessageDlg is expected to return normally while the flag stays down.
    EXPECT_EQ(MessageDlg(QStringLiteral("x"), mtWarning, {mbOK}), mrOk);
    EXPECT_FALSE(flagWhileOpen);
}

TEST(GuardedDialogs, MessageBoxShowsTheTypeAndReturnsTheButtonPressed)
{
    qunsetenv(kTestDialogsVariable);
    struct Case {
        TMsgDlgType type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton click;
        TModalResult result;
    };
    // Each row maps a dialog type to the icon shown, and the standard button clicked to the result
    // returned; mtCustom shows no icon.
    const Case cases[] = {
        {mtConfirmation, QMessageBox::Question, QMessageBox::No, mrNo},
        {mtWarning, QMessageBox::Warning, QMessageBox::Yes, mrYes},
        {mtInformation, QMessageBox::Information, QMessageBox::Cancel, mrCancel},
        {mtCustom, QMessageBox::NoIcon, QMessageBox::Yes, mrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            icon = box->icon();
            text = box->text();
            box->button(c.click)->click();
        });
        // The text is passed with CRLF line ends, and the box must show LF only.
        EXPECT_EQ(GuardedMessageDlg(QStringLiteral("ред 1\r\nред 2"), c.type, {mbYes, mbNo, mbCancel}),
                  c.result);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, QStringLiteral("ред 1\nред 2"));
    }
}

TEST(GuardedDialogs, InputQueryGivesTheEditedTextOnlyWhenConfirmed)
{
    qunsetenv(kTestDialogsVariable);
    // Arms a handler that checks the dialog opens with the current value, overwrites it, then
    // accepts or rejects.
    const auto answer = [](bool confirm) {
        WhenModalOpens([confirm](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->textValue(), QStringLiteral("старо"));
            dialog->setTextValue(QStringLiteral("ново"));
            if (confirm)
                dialog->accept();
            else
                dialog->reject();
        });
    };
    QString value = QStringLiteral("старо");
    answer(false);
    // On reject the call returns false and value is left untouched, although the text was edited
    // in the dialog.
    EXPECT_FALSE(GuardedInputQuery(QStringLiteral("Име"), QStringLiteral("Въведете:"), value));
    EXPECT_EQ(value, QStringLiteral("старо"));
    EXPECT_FALSE(ModalDialogShowing);

    answer(true);
    EXPECT_TRUE(GuardedInputQuery(QStringLiteral("Име"), QStringLiteral("Въведете:"), value));
    EXPECT_EQ(value, QStringLiteral("ново"));
    EXPECT_FALSE(ModalDialogShowing);
}

TEST(GuardedDialogs, FlagComesDownWhenTheDialogPathThrowsAndNestedDialogsKeepItUp)
{
    // Precondition: no earlier test left the flag up.
    ASSERT_FALSE(ModalDialogShowing);
    // The guard's destructor runs during unwinding, so the flag must come down even when the
    // dialog path throws.
    EXPECT_THROW(
        {
            ModalDialogScope guard;
            throw std::runtime_error("dialog failed");
        },
        std::runtime_error);
    EXPECT_FALSE(ModalDialogShowing);
    {
        ModalDialogScope outer;
        {
            // Closing the inner scope must not lower the flag while the outer scope still lives.
            ModalDialogScope inner;
        }
        EXPECT_TRUE(ModalDialogShowing);
    }
    EXPECT_FALSE(ModalDialogShowing);
}

TEST(GuardedDialogs, ABoxBelongsToTheTopWindowOfOursEvenWhenNoneIsActive)
{
    qunsetenv(kTestDialogsVariable);
    // The enumerators index expected[] below, so their order must stay None, Plain, Modal.
    enum class Owner { None, Plain, Modal };
    const struct {
        const char* what;
        bool plainShown;
        bool toolShown;
        bool modalShown;
        bool plainActive;
        Owner owner;
    } cases[] = {
        {"the active window", true, false, true, true, Owner::Plain},
        {"no window active: the modal window in force", true, true, true, false, Owner::Modal},
        {"no window active, none modal: a visible window", true, true, false, false, Owner::Plain},
        {"only a tool window shown: none", false, true, false, false, Owner::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget plain;
        QWidget tool(nullptr, Qt::Tool);
        QDialog modal;
        modal.setModal(true);
        if (c.plainShown)
            plain.show();
        if (c.toolShown)
            tool.show();
        if (c.modalShown)
            modal.show();
        // The active window is forced so the choice does not depend on the desktop; the ASSERT
        // confirms the platform accepted it.
        QApplication::setActiveWindow(c.plainActive ? &plain : nullptr);
        ASSERT_EQ(QApplication::activeWindow(), c.plainActive ? &plain : nullptr);

        // It starts as &tool, a value no case expects, so a handler that never ran cannot pass by
        // accident, not even in the None case.
        QWidget* parent = &tool;
        WhenModalOpens([&parent](QWidget* box) {
            parent = box->parentWidget();
            ClickStandardButton(box, QMessageBox::Ok);
        });
        EXPECT_EQ(MessageDlg(QStringLiteral("x"), mtError, {mbOK}), mrOk);
        QWidget* const expected[] = {nullptr, &plain, &modal};
        EXPECT_EQ(parent, expected[static_cast<int>(c.owner)]);
    }
}

TEST(GuardedDialogs, TestHookAnswersWithoutShowingAWindow)
{
    // Each rule is a pattern, a tab, and the answer to give. The expected log shows the error box
    // answered Abort, the input Cancel, and the message OK from the catch-all.
    ScopedDialogRules rules(QStringLiteral("^Грешка\tAbort\nИме\tCancel\n.\tOK\n").toUtf8());
    bool windowSeen = false;
    QTimer watch;
    // Any modal widget seen at any tick marks a window as shown.
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { windowSeen |= QApplication::activeModalWidget() != nullptr; });
    watch.start(1);

    EXPECT_EQ(GuardedMessageDlg(QStringLiteral("Грешка при връзка"), mtError, {mbAbort, mbRetry}), mrAbort);
    QString value = QStringLiteral("v");
    // A Cancel answer makes InputQuery return false and keeps value.
    EXPECT_FALSE(InputQuery(QStringLiteral("Име"), QStringLiteral("Въведете:"), value));
    EXPECT_EQ(value, QStringLiteral("v"));
    GuardedShowMessage(QStringLiteral("Готово"));
    // Gives the watch timer a chance to run after the last call.
    QCoreApplication::processEvents();

    EXPECT_FALSE(windowSeen);
    // Each log line holds the kind, the text (caption and prompt joined by an escaped \n), the
    // buttons offered and the answer given.
    EXPECT_EQ(rules.Log(),
              QStringLiteral("Error\tГрешка при връзка\tAbort,Retry\tAbort\n"
                             "Input\tИме\\nВъведете:\tOK,Cancel\tCancel\n"
                             "Message\tГотово\tOK\tOK\n"));
}
