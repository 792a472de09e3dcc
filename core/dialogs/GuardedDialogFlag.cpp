#include "core/dialogs/GuardedDialogFlag.h"

bool ModalDialogShowing = false;
