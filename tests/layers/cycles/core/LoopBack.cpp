#include "core/LoopBack.h"

#include "core/Loop.h"
