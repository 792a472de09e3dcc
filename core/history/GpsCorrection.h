#pragma once
// The switch of the history interpretation's correction of invalid GPS
// positions. The settings set it from `fix_invalid_gps_coordinates` (at
// start-up and when the options window closes with OK); the history
// interpretation reads it.

// False until the settings are read. GUI thread only.
extern bool FixInvalidGpsCoordinates;
