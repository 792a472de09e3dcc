/*
 * Passes every event through QApplication::notify inside DeliverCatchingExceptions, returning
 * whatever that wrapper returns.
 */
#include "app/shell/ShellApplication.h"

#include "app/state/ExceptionLog.h"

TShellApplication::TShellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TShellApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverCatchingExceptions([&] { return QApplication::notify(receiver, event); });
}
