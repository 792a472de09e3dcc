#include "platform/widgets/GridExportTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Room for this many text characters per cell at first: the texts' block
// grows beyond it when a grid's texts are longer.
constexpr std::size_t kFirstCharactersPerCell = 16;

#if defined(__linux__)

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

// The block of `oldBytes` at `data` (none when 0) made `newBytes` long, its
// content kept; the block may move. `newBytes` is returned as the block's
// real size, rounded up for a mapped block.
void* ResizeBlock(void* data, std::size_t oldBytes, std::size_t& newBytes)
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

void FreeBlock(void* data, std::size_t bytes)
{
    if (data == nullptr)
        return;
    if (IsMapped(bytes))
        munmap(data, MappedSize(bytes));
    else
        std::free(data);
}

#else

void* ResizeBlock(void* data, std::size_t /*oldBytes*/, std::size_t& newBytes)
{
    void* block = std::realloc(data, newBytes);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void FreeBlock(void* data, std::size_t /*bytes*/)
{
    std::free(data);
}

#endif

// Gives `block` room for `capacity` values at least, keeping those it holds.
template <typename T>
void Reserve(TPackedGridCells::TBlock<T>& block, std::size_t capacity)
{
    if (capacity <= block.capacity)
        return;
    if (capacity > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    std::size_t bytes = capacity * sizeof(T);
    block.data = static_cast<T*>(ResizeBlock(block.data, block.capacity * sizeof(T), bytes));
    block.capacity = bytes / sizeof(T);
}

template <typename T>
void Free(TPackedGridCells::TBlock<T>& block)
{
    FreeBlock(block.data, block.capacity * sizeof(T));
    block = {};
}

}  // namespace

TPackedGridCells::TPackedGridCells(std::size_t cellCount)
{
    // A cell count beyond what the blocks can hold fails here, as a vector's would.
    if (cellCount >= SIZE_MAX / kFirstCharactersPerCell)
        throw std::bad_alloc();
    Reserve(cells_, cellCount);
    try {
        Reserve(texts_, cellCount * kFirstCharactersPerCell);
    } catch (...) {
        Free(cells_);
        throw;
    }
}

TPackedGridCells::~TPackedGridCells()
{
    Free(cells_);
    Free(texts_);
}

void TPackedGridCells::Append(QStringView text, bool isNumber, double number)
{
    if (count_ == cells_.capacity)
        Reserve(cells_, std::max<std::size_t>(1, 2 * count_));
    const auto length = static_cast<std::size_t>(text.size());
    if (textSize_ + length > texts_.capacity)
        Reserve(texts_, std::max(textSize_ + length, 2 * texts_.capacity));
    if (length > 0)
        std::memcpy(texts_.data + textSize_, text.data(), length * sizeof(char16_t));
    textSize_ += length;
    cells_.data[count_] = TCell{textSize_, isNumber ? 1U : 0U, isNumber ? number : 0.0};
    ++count_;
}
