#include "platform/widgets/ExportBlock.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include "platform/LargeBlockAllocator.h"

#include <sys/mman.h>

namespace {

// Blocks are mapped on their own in whole huge pages (kLargeBlockBytes),
// from half of one up; smaller ones come from the heap.

bool IsMapped(std::size_t bytes)
{
    return bytes >= kLargeBlockBytes / 2;
}

std::size_t MappedSize(std::size_t bytes)
{
    const std::size_t size = (bytes + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    if (size < bytes)
        throw std::bad_alloc();
    return size;
}

// A block written once from its start, in fresh memory: asked for in huge
// pages, its pages come in by the 512 rather than one fault for each 4 KB,
// which on a virtual machine made a first export several times slower than
// the next. The block is aligned to a huge page. A system without huge pages
// faults the pages in as before.
void* MapBlock(std::size_t size)
{
    void* block = MapAlignedLargeBlock(size);
#if defined(MADV_HUGEPAGE)
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace

void* ResizeExportBlock(void* data, std::size_t oldBytes, std::size_t& newBytes)
{
    if (!IsMapped(newBytes)) {
        void* block = std::realloc(data, newBytes);
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }
    newBytes = MappedSize(newBytes);
    if (data != nullptr && IsMapped(oldBytes)) {
        // The pages move, not their bytes.
        void* block = mremap(data, MappedSize(oldBytes), newBytes, MREMAP_MAYMOVE);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    void* block = MapBlock(newBytes);
    if (data != nullptr) {
        std::memcpy(block, data, oldBytes);
        std::free(data);
    }
    return block;
}

void FreeExportBlock(void* data, std::size_t bytes)
{
    if (data == nullptr)
        return;
    if (IsMapped(bytes))
        munmap(data, MappedSize(bytes));
    else
        std::free(data);
}

#else

void* ResizeExportBlock(void* data, std::size_t /*oldBytes*/, std::size_t& newBytes)
{
    void* block = std::realloc(data, newBytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void FreeExportBlock(void* data, std::size_t /*bytes*/)
{
    std::free(data);
}

#endif
