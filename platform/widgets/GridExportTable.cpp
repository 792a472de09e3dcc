#include "platform/widgets/GridExportTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Room for this many text characters per cell at first: the texts' block
// grows beyond it when a grid's texts are longer.
constexpr std::size_t kFirstCharactersPerCell = 16;

}  // namespace

TPackedGridCells::TPackedGridCells(std::size_t cellCount)
{
    // A cell count beyond what the blocks can hold fails here, as a vector's would.
    if (cellCount >= SIZE_MAX / kFirstCharactersPerCell)
        throw std::bad_alloc();
    cells_.Reserve(cellCount);
    texts_.Reserve(cellCount * kFirstCharactersPerCell);
}

void TPackedGridCells::Append(QStringView text, bool isNumber, double number)
{
    if (count_ == cells_.Capacity())
        cells_.Reserve(std::max<std::size_t>(1, 2 * count_));
    const auto length = static_cast<std::size_t>(text.size());
    if (textSize_ + length > texts_.Capacity())
        texts_.Reserve(std::max(textSize_ + length, 2 * texts_.Capacity()));
    if (length > 0)
        std::memcpy(texts_.Data() + textSize_, text.data(), length * sizeof(char16_t));
    textSize_ += length;
    cells_.Data()[count_] = TCell{textSize_, isNumber ? 1U : 0U, isNumber ? number : 0.0};
    ++count_;
}
