#include "app/state/IProgress.h"

namespace {
IProgress* globalProgress = nullptr;
}

IProgress* GlobalProgress()
{
    return globalProgress;
}

void SetGlobalProgress(IProgress* progress)
{
    globalProgress = progress;
}
