#pragma once
// Makes a folder the process's current folder for the length of a scope, for
// code that writes files into the current folder, and goes back at its end.

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const QString& folder) : previous_(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder)) << folder.toStdString();
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(previous_); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    QString previous_;
};
