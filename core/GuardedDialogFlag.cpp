#include "core/GuardedDialogFlag.h"

#include "platform/ProcessWide.h"

bool ModalDialogShowing = ProcessWide(ModalDialogShowing, false);
