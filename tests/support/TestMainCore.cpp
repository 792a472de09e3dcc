// Test entry for headless suites: a QCoreApplication exists, as in the program,
// so anything Qt changes at start (the C locale among others) is in force.
#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
