// The forward 4x4 transform, unscaled, on blocks in raster order. Rows come before columns.
#pragma once

#include "core/shuffle.h"
#include "h264/residual/inverse_transform.h"

namespace zyn::h264 {

// One pass, down the columns of rows that each have a vector.
ZYN_INLINE Vectors<4> forwardPass4(const Vectors<4>& x) {
    using L = Wrapping32;
    const auto [s03, d03] = sumAndDifference<L>(x[0], x[3]);
    const auto [s12, d12] = sumAndDifference<L>(x[1], x[2]);
    return {L::add(s03, s12), L::add(L::add(d03, d03), d12), L::subtract(s03, s12), L::subtract(d03, L::add(d12, d12))};
}

// The end of a 16-bit pass. `outer` holds x0 + x3 and `inner` x1 + x2, but their differences in the lanes of
// `differences`. The results, y0 with y1 and y2 with y3, lie the same way.
template <class Lanes>
ZYN_INLINE Halves forwardOutputs(__m128i outer, __m128i inner, __m128i differences) {
    return {Lanes::add(Lanes::add(outer, _mm_and_si128(outer, differences)), inner),
            Lanes::subtract(Lanes::subtract(outer, inner), _mm_and_si128(inner, differences))};
}

template <class Lanes>
ZYN_INLINE Vectors<2> forwardTransform4x4(const Vectors<2>& block) {
    // (x0, x1) and (x3, x2) of the rows 0, 1, 3 and 2: in that order the second pass finds its pairs in place.
    const __m128i left = pickLanes32<0, 2, 2, 0>(block[0], block[1]);
    const __m128i right = swapPairs16(pickLanes32<1, 3, 3, 1>(block[0], block[1]));
    const auto [sums, differences] = sumAndDifference<Lanes>(left, right);
    const auto [y01, y23] =
        forwardOutputs<Lanes>(_mm_blend_epi16(sums, _mm_slli_epi32(differences, 16), 0xAA),
                              _mm_blend_epi16(_mm_srli_epi32(sums, 16), differences, 0xAA), pairs16(0, -1));

    const auto [rows01, rows32] = interleave32(y01, y23);
    const auto [outer, inner] = interleave64(Lanes::add(rows01, rows32), Lanes::subtract(rows01, rows32));
    const Halves rows = forwardOutputs<Lanes>(outer, inner, _mm_set_epi64x(-1, 0));
    return {rows.low, rows.high};
}

// 16-bit samples to exact 32-bit coefficients. Each row is multiplied by the matrix, so nothing is transposed.
ZYN_INLINE Vectors<4> forwardTransform4x4Widening(const int16_t* block) {
    Vectors<4> rows;
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) {
        const __m128i left = splat32(readUnaligned<int32_t>(block + 4 * y));
        const __m128i right = splat32(readUnaligned<int32_t>(block + 4 * y + 2));
        rows[y] = _mm_add_epi32(_mm_madd_epi16(left, _mm_setr_epi16(1, 1, 2, 1, 1, -1, 1, -2)),
                                _mm_madd_epi16(right, _mm_setr_epi16(1, 1, -1, -2, -1, 1, 2, -1)));
    }
    return forwardPass4(rows);
}

}  // namespace zyn::h264
