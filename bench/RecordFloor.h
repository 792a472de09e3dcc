#pragma once
// The plain-C++ floor of the record benchmarks: the bytes of a history cut
// into records at "||" and into parts at TAB and line breaks, every numeric
// part read with std::from_chars. No text is made.

#include "core/records/RecordParts.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

// What the floor reads from the parts of one record.
struct FloorSums {
    std::uint64_t integers = 0;
    double reals = 0;
};

template <typename T>
void ReadNumber(const char* first, const char* last, T& sum, int base = 10)
{
    T value{};
    if constexpr (std::is_integral_v<T>)
        std::from_chars(first, last, value, base);
    else
        std::from_chars(first, last, value);
    sum += value;
}

// How the floor reads each part of a record: the status byte after "*", hex
// bytes, the date and the times as decimal integers, coordinates, speed and
// course as reals.
enum class PartKind { Status, Hex, Integer, Real };
constexpr std::array<PartKind, rp_Count> kPartKinds = {
    PartKind::Status,  PartKind::Hex,  PartKind::Hex,  PartKind::Integer, PartKind::Integer,
    PartKind::Integer, PartKind::Real, PartKind::Real, PartKind::Real,    PartKind::Real,
    PartKind::Hex,     PartKind::Hex,  PartKind::Hex,  PartKind::Hex,     PartKind::Hex,
    PartKind::Hex,     PartKind::Hex,  PartKind::Hex,
};

inline void ReadPart(int k, const char* first, const char* last, FloorSums& sums)
{
    if (k >= rp_Count)
        return;
    switch (kPartKinds[static_cast<std::size_t>(k)]) {
    case PartKind::Status:
        if (const void* star = std::memchr(first, '*', static_cast<std::size_t>(last - first)))
            ReadNumber(static_cast<const char*>(star) + 1, last, sums.integers, 16);
        break;
    case PartKind::Hex: ReadNumber(first, last, sums.integers, 16); break;
    case PartKind::Integer: ReadNumber(first, last, sums.integers); break;
    case PartKind::Real: ReadNumber(first, last, sums.reals); break;
    }
}

// One pass of the floor over [begin, end).
inline FloorSums SplitFromChars(const char* begin, const char* end)
{
    FloorSums sums;
    int part = 0;
    const char* start = begin;
    for (const char* p = begin;; ++p) {
        const bool atEnd = p == end;
        const char c = atEnd ? '\0' : *p;
        const bool recordEnd = !atEnd && c == '|' && p + 1 < end && p[1] == '|';
        if (!atEnd && !recordEnd && c != '\t' && c != '\r' && c != '\n')
            continue;
        ReadPart(part, start, p, sums);
        if (atEnd)
            break;
        if (recordEnd) {
            ++p;
            part = 0;
        } else {
            ++part;
        }
        start = p + 1;
    }
    return sums;
}
