// Hadamard transforms down the columns of a block held in registers.
#pragma once

#include "core/lanes.h"

namespace zyn {

// (a, b) becomes (a + b, a - b).
template <class Lanes>
ZYN_INLINE void butterfly(__m128i& a, __m128i& b) {
    const __m128i sum = Lanes::add(a, b);
    b = Lanes::subtract(a, b);
    a = sum;
}

// Unnormalised and in natural order: row j enters row i with the sign (-1)^popcount(i & j).
// The nearest rows are combined first, which shows where lanes saturate. Each `Group` rows are transformed apart.
template <class Lanes, size_t Group = SIZE_MAX, size_t Count>
ZYN_INLINE Vectors<Count> hadamard(Vectors<Count> rows) {
    constexpr size_t kGroup = std::min(Group, Count);
    if constexpr (kGroup > 1) {
        rows = hadamard<Lanes, kGroup / 2>(rows);
        ZYN_UNROLL
        for (size_t i = 0; i < Count; ++i)
            if (!(i & kGroup / 2)) butterfly<Lanes>(rows[i], rows[i | kGroup / 2]);
    }
    return rows;
}

}  // namespace zyn
