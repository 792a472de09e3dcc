#pragma once
// A progress window that writes down what it was asked: "show <message>
// <min>..<max>", "bar <value>" and "finish", in order.

#include "app/state/IProgress.h"

#include <QString>
#include <QStringList>

class RecordingProgress : public IProgress {
public:
    void ShowMessageMy(const QString& msg, int min, int max, bool) override
    {
        calls << QStringLiteral("show %1 %2..%3").arg(msg).arg(min).arg(max);
    }
    void UpdateProgress(int value) override { calls << QStringLiteral("bar %1").arg(value); }
    void Finish() override { calls << QStringLiteral("finish"); }

    QStringList calls;
};
