// An include against the layers, for the layer check's own test.
#include "core/ui/Dialogs.h"
