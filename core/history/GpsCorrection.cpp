/*
 * Holds the switch that turns on correcting invalid GPS positions in history interpretation.
 */
#include "core/history/GpsCorrection.h"

#include "platform/ProcessWide.h"

bool FixInvalidGpsCoordinates = ProcessWide(FixInvalidGpsCoordinates, false);
