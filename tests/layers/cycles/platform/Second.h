#pragma once
// The second of three units in a loop across folders.
