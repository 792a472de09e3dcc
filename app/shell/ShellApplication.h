#pragma once
// The client's application object: every event is delivered inside a catch,
// so an exception in a handler ends up in the exception log instead of
// unwinding through Qt.

#include <QApplication>

class TShellApplication : public QApplication {
public:
    TShellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
