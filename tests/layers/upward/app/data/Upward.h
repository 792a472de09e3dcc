// An include against the layers, for the layer check's own test.
#include "app/shell/MainUnit.h"
