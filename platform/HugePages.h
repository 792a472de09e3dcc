#pragma once
// Large memory walked in order, pass after pass (a history's event entries:
// some 32 MB at 1.2 KB an entry), asked to be held in 2 MB pages where the
// system grants them on request. In 4 KB pages every third entry is a new
// page: the first fill takes a page fault for each, and every later pass a
// miss of the processor's page table cache for each.

#include <cstddef>

// Asks for 2 MB pages for the whole 4 KB pages within [begin, begin + bytes),
// before they are first written. Only a request: where the system keeps to
// small pages, or the range is too small, nothing changes. The memory stays
// as it is in every other way.
void AdviseHugePages(const void* begin, std::size_t bytes);
