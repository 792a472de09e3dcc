#include "app/StartupSequence.h"

#include "app/MainUnit.h"

void StartupSequence(TMainForm& form)
{
    // The updater, the login, the splash and the data loads come here.
    form.show();
}
