#pragma once
// Memory for the large blocks an export fills once from their start (a read
// grid's cells): fresh memory, which a process faults in page by page on its
// first export, comes in huge pages where the system has them.

#include <cstddef>
#include <cstdint>
#include <new>

// The block of `oldBytes` at `data` (none when 0) made `newBytes` long, its
// content kept; the block may move. `newBytes` is returned as the block's
// real size. Throws std::bad_alloc as operator new does.
void* ResizeExportBlock(void* data, std::size_t oldBytes, std::size_t& newBytes);
// Gives back a block of `bytes`, as ResizeExportBlock returned them.
void FreeExportBlock(void* data, std::size_t bytes);

// A block of values of one kind (trivially copyable), given back whole when
// it goes.
template <typename T>
class TExportBlock {
public:
    TExportBlock() = default;
    ~TExportBlock() { Free(); }
    TExportBlock(const TExportBlock&) = delete;
    TExportBlock& operator=(const TExportBlock&) = delete;

    T* Data() const { return data_; }
    std::size_t Capacity() const { return capacity_; }

    // Room for `capacity` values at least, keeping those the block holds.
    void Reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        if (capacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        std::size_t bytes = capacity * sizeof(T);
        data_ = static_cast<T*>(ResizeExportBlock(data_, capacity_ * sizeof(T), bytes));
        capacity_ = bytes / sizeof(T);
    }
    void Free()
    {
        FreeExportBlock(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t capacity_ = 0;  // values
};
