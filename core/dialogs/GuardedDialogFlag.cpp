/*
 * Defines the flag guarded dialogs raise, down at start.
 */
#include "core/dialogs/GuardedDialogFlag.h"

#include "platform/ProcessWide.h"

bool ModalDialogShowing = ProcessWide(ModalDialogShowing, false);
