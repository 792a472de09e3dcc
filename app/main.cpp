// Program entry of the Halvetorn client.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Halvetorn"));
    window.setCentralWidget(new QLabel(QStringLiteral("Halvetorn"), &window));
    window.setGeometry(300, 10, 700, 500);
    window.show();

    // Test hook: save a picture of the main window and end the run.
    const QString shot = qEnvironmentVariable("HALVETORN_TEST_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, shot] {
            const bool saved = window.grab().save(shot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
