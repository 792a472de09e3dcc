#pragma once
// Included by core/Loop.h, whose header its source includes back.
