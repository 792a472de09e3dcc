#include "app/state/IProgress.h"

#include "platform/ProcessWide.h"

namespace {
IProgress* globalProgress = ProcessWide(globalProgress, nullptr);
}

IProgress* GlobalProgress()
{
    return globalProgress;
}

void SetGlobalProgress(IProgress* progress)
{
    globalProgress = progress;
}
