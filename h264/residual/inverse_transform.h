// The inverse 4x4 and 8x8 transforms (ITU-T H.264, 8.5.12.2 and 8.5.13.2) and the DC transforms, on blocks held in
// registers in raster order.
#pragma once

#include "core/lanes.h"
#include "core/transpose.h"

namespace zyn::h264 {

// The vectors that hold `Count` values.
template <class Value, int Count>
using Block = Vectors<(Count * sizeof(Value) + 15) / 16>;

// 4x4 blocks

namespace steps {

ZYN_INLINE __m128i halveHighLanes(__m128i v) { return _mm_blend_epi16(v, _mm_srai_epi16(v, 1), 0xF0); }

// A pass down the columns of a 16-bit block, which lies in two vectors, ends in the butterfly of the even terms
// [e0 | e1] with the odd terms [e3 | e2]. The Hadamard transform is the same pass without the halving.
template <class Lanes, bool Halving>
ZYN_INLINE Halves evenAndOddTerms(const Vectors<2>& rows) {
    return interleave64(Lanes::add(rows[0], Halving ? halveHighLanes(rows[1]) : rows[1]),
                        Lanes::subtract(Halving ? halveHighLanes(rows[0]) : rows[0], rows[1]));
}

// The differences of that butterfly are rows 3 and 2.
ZYN_INLINE Vectors<2> inRowOrder(Halves outputs) { return {outputs.low, _mm_shuffle_epi32(outputs.high, 0x4E)}; }

template <class Lanes, bool Halving>
ZYN_INLINE Vectors<2> packedPass(const Vectors<2>& rows) {
    const Halves terms = evenAndOddTerms<Lanes, Halving>(rows);
    return inRowOrder(sumAndDifference<Lanes>(terms.low, terms.high));
}

ZYN_INLINE Vectors<2> transposePacked(const Vectors<2>& rows) { return transpose16(transpose16(rows)); }

// a + b in some 16-bit lanes and a - b in those that `Differences` has a bit for.
template <class Lanes, int Differences>
ZYN_INLINE __m128i addOrSubtract(__m128i a, __m128i b) {
    return _mm_blend_epi16(Lanes::add(a, b), Lanes::subtract(a, b), Differences);
}

// The four-point Hadamard transform of the 32-bit quarters of a vector.
template <class Lanes>
ZYN_INLINE __m128i hadamardOfQuarters(__m128i v) {
    const __m128i pairs = addOrSubtract<Lanes, 0xCC>(_mm_shuffle_epi32(v, 0xA0), _mm_shuffle_epi32(v, 0xF5));
    return addOrSubtract<Lanes, 0x3C>(_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs));
}

// Each pair of neighbouring values becomes its sum and its difference.
template <class Lanes>
ZYN_INLINE __m128i hadamardOfPairs(__m128i v) {
    if constexpr (sizeof(typename Lanes::Value) == 2)
        return _mm_blend_epi16(Lanes::add(v, _mm_srli_epi32(v, 16)), Lanes::subtract(_mm_slli_epi32(v, 16), v), 0xAA);
    else
        return addOrSubtract<Lanes, 0xCC>(_mm_shuffle_epi32(v, 0xA0), _mm_shuffle_epi32(v, 0xF5));
}

}  // namespace steps

// One pass, down the columns of rows that each have a vector.
template <class Lanes>
ZYN_INLINE Vectors<4> inversePass4(const Vectors<4>& d) {
    const auto [e0, e1] = sumAndDifference<Lanes>(d[0], d[2]);
    const __m128i e2 = Lanes::subtract(Lanes::shiftRight(d[1], 1), d[3]);
    const __m128i e3 = Lanes::add(d[1], Lanes::shiftRight(d[3], 1));
    return {Lanes::add(e0, e3), Lanes::add(e1, e2), Lanes::subtract(e1, e2), Lanes::subtract(e0, e3)};
}

// Rows, then columns, then (x + 32) >> 6. Saturating lanes add the 32 to the even terms of the second pass. Wrapping
// 16-bit lanes wrap up to those terms, but their last butterfly and the rounding are exact.
template <class Lanes>
ZYN_INLINE Block<typename Lanes::Value, 16> inverseTransform4x4(const Block<typename Lanes::Value, 16>& block) {
    using namespace steps;
    if constexpr (std::is_same_v<Lanes, Wrapping32>) {
        Vectors<4> rows = transpose32(inversePass4<Lanes>(transpose32(block)));
        rows[0] = _mm_add_epi32(rows[0], splat32(32));  // reaches every output once
        rows = inversePass4<Lanes>(rows);
        ZYN_UNROLL
        for (__m128i& row : rows) row = _mm_srai_epi32(row, 6);
        return rows;
    } else {
        const auto [even, odd] =
            evenAndOddTerms<Lanes, true>(transposePacked(packedPass<Lanes, true>(transposePacked(block))));
        if constexpr (std::is_same_v<Lanes, Saturating16>) {
            const Halves outputs = sumAndDifference<Lanes>(Lanes::add(even, splat16(32)), odd);
            return inRowOrder({_mm_srai_epi16(outputs.low, 6), _mm_srai_epi16(outputs.high, 6)});
        } else {
            // even + odd may not fit 16 bits, but its floor half, (even & odd) + ((even ^ odd) >> 1), does. Rounding
            // that half by 5 bits gives (even + odd + 32) >> 6 exactly, and halfSum - odd is the floor half of
            // even - odd.
            const __m128i halfSum = Lanes::add(_mm_and_si128(even, odd), _mm_srai_epi16(_mm_xor_si128(even, odd), 1));
            return inRowOrder({roundShift16<5>(halfSum), roundShift16<5>(Lanes::subtract(halfSum, odd))});
        }
    }
}

// 8x8 blocks

// The odd terms of an 8-point pass have the form a ± (d + (d >> 1)). Only saturating lanes can tell the two orders.
enum class OddTerms {
    leftToRight,  // (a ± d) ± (d >> 1)
    bracketed,    // a ± (d + (d >> 1))
};

namespace steps {

template <class Lanes, OddTerms Order, __m128i (*Combine)(__m128i, __m128i)>
ZYN_INLINE __m128i threeHalvesInto(__m128i a, __m128i d) {
    const __m128i half = Lanes::shiftRight(d, 1);
    return Order == OddTerms::bracketed ? Combine(a, Lanes::add(d, half)) : Combine(Combine(a, d), half);
}

}  // namespace steps

// One pass, down the columns of rows that each have a vector.
template <class Lanes, OddTerms Order = OddTerms::leftToRight>
ZYN_INLINE Vectors<8> inversePass8(const Vectors<8>& d) {
    using L = Lanes;
    const __m128i e1 = steps::threeHalvesInto<L, Order, L::subtract>(L::subtract(d[5], d[3]), d[7]);
    const __m128i e3 = steps::threeHalvesInto<L, Order, L::subtract>(L::add(d[1], d[7]), d[3]);
    const __m128i e5 = steps::threeHalvesInto<L, Order, L::add>(L::subtract(d[7], d[1]), d[5]);
    const __m128i e7 = steps::threeHalvesInto<L, Order, L::add>(L::add(d[5], d[3]), d[1]);
    const __m128i f1 = L::add(e1, L::shiftRight(e7, 2)), f7 = L::subtract(e7, L::shiftRight(e1, 2));
    const __m128i f3 = L::add(e3, L::shiftRight(e5, 2)), f5 = L::subtract(L::shiftRight(e3, 2), e5);
    const auto [f0, f2, f4, f6] = inversePass4<L>({d[0], d[2], d[4], d[6]});
    return {L::add(f0, f7),      L::add(f2, f5),      L::add(f4, f3),      L::add(f6, f1),
            L::subtract(f6, f1), L::subtract(f4, f3), L::subtract(f2, f5), L::subtract(f0, f7)};
}

// The first pass over four rows of a 32-bit block, each row in two vectors.
ZYN_INLINE Vectors<8> inverseRows8(const Vectors<8>& v) {
    const Vectors<4> left = transpose32<4>({v[0], v[2], v[4], v[6]}), right = transpose32<4>({v[1], v[3], v[5], v[7]});
    const Vectors<8> g =
        inversePass8<Wrapping32>({left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]});
    const Vectors<4> a = transpose32<4>({g[0], g[1], g[2], g[3]}), b = transpose32<4>({g[4], g[5], g[6], g[7]});
    return {a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3]};
}

// The second pass over the upper and lower four rows of such a block.
ZYN_INLINE Vectors<16> inverseColumns8(const Vectors<8>& upper, const Vectors<8>& lower) {
    Vectors<16> block;
    ZYN_UNROLL
    for (int x = 0; x < 2; ++x) {
        const Vectors<8> g = inversePass8<Wrapping32>(
            {upper[x], upper[x + 2], upper[x + 4], upper[x + 6], lower[x], lower[x + 2], lower[x + 4], lower[x + 6]});
        ZYN_UNROLL
        for (int y = 0; y < 8; ++y) block[2 * y + x] = g[y];
    }
    return block;
}

// Rows, then columns, of a 16-bit block. The result is not yet rounded.
template <class Lanes, OddTerms Order = OddTerms::leftToRight>
ZYN_INLINE Vectors<8> inverseTransform8x8(const Vectors<8>& block) {
    return inversePass8<Lanes, Order>(transpose16(inversePass8<Lanes, Order>(transpose16(block))));
}

// DC blocks. Each transform is its own inverse, but for scale. H has the rows ++++, ++--, +--+ and +-+-.

// H c H, rows first.
template <class Lanes>
ZYN_INLINE Block<typename Lanes::Value, 16> transformDc4x4(const Block<typename Lanes::Value, 16>& block) {
    using namespace steps;
    if constexpr (std::is_same_v<Lanes, Wrapping32>) {
        const auto [sum02, difference02] = sumAndDifference<Lanes>(block[0], block[2]);
        const auto [sum13, difference13] = sumAndDifference<Lanes>(block[1], block[3]);
        const auto [row0, row3] = sumAndDifference<Lanes>(sum02, sum13);
        const auto [row1, row2] = sumAndDifference<Lanes>(difference02, difference13);
        return {hadamardOfQuarters<Lanes>(row0), hadamardOfQuarters<Lanes>(row1), hadamardOfQuarters<Lanes>(row2),
                hadamardOfQuarters<Lanes>(row3)};
    } else {
        return packedPass<Lanes, false>(transposePacked(packedPass<Lanes, false>(transposePacked(block))));
    }
}

// The 2x2 block in the low four lanes: c0 ± c2 and c1 ± c3 first.
template <class Lanes>
ZYN_INLINE __m128i transformDc2x2(__m128i c) {
    using namespace steps;
    if constexpr (std::is_same_v<Lanes, Wrapping32>)
        return hadamardOfPairs<Lanes>(addOrSubtract<Lanes, 0xF0>(_mm_unpacklo_epi64(c, c), _mm_unpackhi_epi64(c, c)));
    else
        return hadamardOfPairs<Lanes>(addOrSubtract<Lanes, 0xCC>(_mm_shuffle_epi32(c, 0), _mm_shuffle_epi32(c, 0x55)));
}

// Four rows of two: the sum and the difference of each row in `RowLanes`, then H down both columns in `Lanes`.
template <class Lanes, class RowLanes = Lanes>
ZYN_INLINE Block<typename Lanes::Value, 8> transformDc2x4(const Block<typename Lanes::Value, 8>& block) {
    using namespace steps;
    if constexpr (std::is_same_v<Lanes, Wrapping32>) {
        const auto [sums, differences] = sumAndDifference<Lanes>(block[0], block[1]);
        const auto [even, odd] = interleave64(sums, differences);
        const Vectors<2> rows = inRowOrder(sumAndDifference<Lanes>(even, odd));
        return {hadamardOfPairs<Lanes>(rows[0]), hadamardOfPairs<Lanes>(rows[1])};
    } else {
        return {hadamardOfQuarters<Lanes>(hadamardOfPairs<RowLanes>(block[0]))};
    }
}

}  // namespace zyn::h264
