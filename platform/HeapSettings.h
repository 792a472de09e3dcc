#pragma once
// The C library heap set for the way this program uses memory. A report
// window holds a downloaded history as tens of thousands of small texts and
// records, and the next report fills as many again. By default the heap gives
// the memory at its top back to the system when a window frees it, and maps
// every block over 128 KB apart and unmaps it when freed; the next report then
// has the system fault in and clear every one of those pages again, which on a
// virtual machine takes about a tenth of a report's opening. With these
// settings up to kKeptHeapPadBytes of freed memory stay at the heap's top for
// reuse, and blocks up to kHeapMapThresholdBytes come from the heap. Blocks
// of the large block allocator are not concerned.

#include <cstddef>

inline constexpr std::size_t kKeptHeapPadBytes = std::size_t{64} << 20;
// The largest threshold the C library takes on 64-bit systems.
inline constexpr std::size_t kHeapMapThresholdBytes = std::size_t{32} << 20;

// Gives the system `advice` (an madvise value) for the whole pages of
// `pageBytes` (a power of two) that lie within `bytes` bytes from `memory`.
// Advice is a hint: a refusal leaves the memory as it was.
void AdviseWholePages(void* memory, std::size_t bytes, std::size_t pageBytes, int advice);

// Call first in main(), before other threads start. False when the C library
// refused a setting (or has none, on other systems); the program runs as
// before then.
bool KeepFreedHeapMemoryForReuse();
