#pragma once
// Included bare by monitoring/Beside.h, whose header its source includes back.
