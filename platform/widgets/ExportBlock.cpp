#include "platform/widgets/ExportBlock.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>

namespace {

// Blocks are mapped on their own in whole huge pages of this size (that of
// x86-64 and AArch64), from half of one up; smaller ones come from the heap.
constexpr std::size_t kMappedBlockBytes = std::size_t{2} << 20;

bool IsMapped(std::size_t bytes)
{
    return bytes >= kMappedBlockBytes / 2;
}

std::size_t MappedSize(std::size_t bytes)
{
    const std::size_t size = (bytes + kMappedBlockBytes - 1) & ~(kMappedBlockBytes - 1);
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
    const std::size_t mapped = size + kMappedBlockBytes;
    if (mapped < size)
        throw std::bad_alloc();
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + kMappedBlockBytes - 1) & ~(kMappedBlockBytes - 1);
    const std::size_t head = aligned - start;
    if (head > 0)
        munmap(map, head);
    const std::size_t tail = mapped - head - size;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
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
