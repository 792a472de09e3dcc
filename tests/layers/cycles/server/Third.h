#pragma once
// The third of three units in a loop across folders.
#include "app/data/First.h"
