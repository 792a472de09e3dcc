#include "core/GpsCorrection.h"

bool FixInvalidGpsCoordinates = false;
