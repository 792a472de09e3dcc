#include "core/history/GpsCorrection.h"

bool FixInvalidGpsCoordinates = false;
