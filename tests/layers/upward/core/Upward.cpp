// An include against the layers, for the layer check's own test.
#include "tests/support/lib/ScratchFolder.h"
#include "core/base/Geo.h"
