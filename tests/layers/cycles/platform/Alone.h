#pragma once
// Includes a unit of a loop without being part of one: never reported.
#include "platform/Second.h"
