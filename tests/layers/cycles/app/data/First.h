#pragma once
// The first of three units in a loop across folders.
#include "platform/Second.h"
