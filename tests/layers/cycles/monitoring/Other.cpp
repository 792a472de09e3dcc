#include "monitoring/Other.h"

#include "monitoring/Beside.h"
