#pragma once
// Names its neighbour bare, as a header beside it.
#include "Other.h"
