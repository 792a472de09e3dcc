// Program entry of the Halvetorn client.
#include "app/data/uDataUnit.h"
#include "app/net/HttpTransport.h"
#include "app/report/uPrintForm.h"
#include "app/shell/MainUnit.h"
#include "app/shell/ShellApplication.h"
#include "app/shell/TestHooks.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "platform/HeapSettings.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Before any thread starts: a closed report's memory serves the next.
    KeepFreedHeapMemoryForReuse();
    // The application object removes the Qt options it knows from the command
    // line; the program's own reading must see every argument as typed.
    for (int i = 1; i < argc; ++i)
        Process.ProgramArguments << QString::fromLocal8Bit(argv[i]);
    InstallTerminateHandler();
    InitHttpLayer();

    TShellApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Halvetorn"));
    TMainForm mainForm;
    MainForm = &mainForm;
    TDM dm;
    // An aborted objects or categories load ends the run: the main window
    // closes first.
    dm.ExitProcess = [](int exitCode) {
        if (MainForm)
            MainForm->close();
        std::exit(exitCode);
    };
    TPrintForm printForm;

    InstallTestHooks(mainForm);
    return app.exec();
}
