#include "monitoring/map/uAMap.h"
