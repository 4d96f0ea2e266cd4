// Transposes of blocks held in registers.
#pragma once

#include <bit>

#include "core/simd.h"

namespace zyn {

namespace detail {

// Interleaves row i with row i + Count / 2, `Rounds` times over. Each round rotates the bits of a lane's
// (row, column) index left by one, so as many rounds as the row index has bits exchange the two.
template <int Rounds, Halves (*Interleave)(__m128i, __m128i), size_t Count>
ZYN_INLINE Vectors<Count> perfectShuffle(const Vectors<Count>& rows) {
    Vectors<Count> mixed;
    ZYN_UNROLL
    for (size_t i = 0; i < Count / 2; ++i) {
        const Halves both = Interleave(rows[i], rows[i + Count / 2]);
        mixed[2 * i] = both.low;
        mixed[2 * i + 1] = both.high;
    }
    if constexpr (Rounds == 1)
        return mixed;
    else
        return perfectShuffle<Rounds - 1, Interleave>(mixed);
}

}  // namespace detail

// Each of these takes 2, 4, 8 or 16 rows of lanes of the named width and returns the columns one after another. For a
// square block that is a column to a vector; transpose8() of eight rows leaves columns 2i and 2i + 1 in vector i.
// Vectors that the caller does not use cost nothing, so the same functions serve rows that fill only their low lanes.

template <size_t Count>
ZYN_INLINE Vectors<Count> transpose8(const Vectors<Count>& rows) {
    return detail::perfectShuffle<std::countr_zero(Count), interleave8>(rows);
}

template <size_t Count>
ZYN_INLINE Vectors<Count> transpose16(const Vectors<Count>& rows) {
    return detail::perfectShuffle<std::countr_zero(Count), interleave16>(rows);
}

template <size_t Count>
ZYN_INLINE Vectors<Count> transpose32(const Vectors<Count>& rows) {
    return detail::perfectShuffle<std::countr_zero(Count), interleave32>(rows);
}

}  // namespace zyn
