#pragma once
// A unit that includes one that includes it back, for the include-cycle check's own test.
#include "core/LoopBack.h"
