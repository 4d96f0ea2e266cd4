// Hadamard transforms down the columns of a block held in registers. The lanes wrap.
#pragma once

#include "core/simd.h"

namespace zyn {

// (a, b) becomes (a + b, a - b) in lanes of 16 or 32 bits.
template <int LaneBits>
ZYN_INLINE void butterfly(__m128i& a, __m128i& b) {
    static_assert(LaneBits == 16 || LaneBits == 32);
    const __m128i sum = LaneBits == 16 ? _mm_add_epi16(a, b) : _mm_add_epi32(a, b);
    b = LaneBits == 16 ? _mm_sub_epi16(a, b) : _mm_sub_epi32(a, b);
    a = sum;
}

// Unnormalised and in natural order: row j enters row i with the sign (-1)^popcount(i & j).
// Only rows less than `Span` apart are combined, so a smaller span transforms each group of that many rows by itself.
template <int LaneBits, size_t Span = SIZE_MAX, size_t Count>
ZYN_INLINE Vectors<Count> hadamard(Vectors<Count> rows) {
    constexpr size_t kSpan = std::min(Span, Count);
    if constexpr (kSpan > 1) {
        rows = hadamard<LaneBits, kSpan / 2>(rows);
        ZYN_UNROLL
        for (size_t i = 0; i < Count; ++i)
            if (!(i & kSpan / 2)) butterfly<LaneBits>(rows[i], rows[i | kSpan / 2]);
    }
    return rows;
}

}  // namespace zyn
