#include "core/GuardedDialogFlag.h"

bool ModalDialogShowing = false;
