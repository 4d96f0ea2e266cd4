// What the DCTs share: their basis, the last step of an inverse, and the forward transform of one row.
#pragma once

#include "core/shuffle.h"

namespace zyn::dct {

// Entry k is cos(k pi / 16) at a transform's own scale and rounding. Entry 0 is not used.
using Cosines = std::array<int32_t, 8>;

// cos((2 position + 1) frequency pi / 16), and cos(pi / 4) for frequency 0.
constexpr int32_t basis(const Cosines& cosines, int frequency, int position) {
    if (frequency == 0) return cosines[4];
    const int turn = (2 * position + 1) * frequency % 32, angle = std::min(turn, 32 - turn);
    return angle > 8 ? -cosines[16 - angle] : cosines[angle];
}

// The outputs of an eight-point inverse DCT from its even and odd parts.
ZYN_INLINE Vectors<8> saturatingButterflies(const Vectors<4>& even, const Vectors<4>& odd) {
    Vectors<8> out;
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) {
        out[i] = _mm_adds_epi16(even[i], odd[i]);
        out[7 - i] = _mm_subs_epi16(even[i], odd[i]);
    }
    return out;
}

using WordRow = std::array<int16_t, 8>;

// The 32-bit sums for the even and for the odd lanes of a row.
struct RowSums {
    __m128i even, odd;
};

// Bits 16..31 of each sum.
ZYN_INLINE __m128i highWords(RowSums sums) { return _mm_blend_epi16(_mm_srli_epi32(sums.even, 16), sums.odd, 0xAA); }

// An eight-point forward DCT along a vector. The sums and differences of mirrored lanes must fit 16 bits.
class ForwardRow {
public:
    constexpr explicit ForwardRow(const Cosines& cosines) {
        for (int parity = 0; parity < 2; ++parity) {
            for (int lane = 0; lane < 8; ++lane) {
                const int frequency = lane / 2 * 2 + parity;
                straight_[parity][lane] = int16_t(basis(cosines, frequency, lane));
                swapped_[parity][lane] = int16_t(basis(cosines, frequency, lane ^ 2));
            }
        }
    }

    ZYN_INLINE RowSums operator()(__m128i row) const {
        const __m128i mirrored = reverse16(row);
        return {weigh(_mm_add_epi16(row, mirrored), 0), weigh(_mm_sub_epi16(row, mirrored), 1)};
    }

private:
    // Each half of `folded` holds all four terms, so a pair of lanes and its neighbour make one coefficient.
    ZYN_INLINE __m128i weigh(__m128i folded, int parity) const {
        const __m128i neighbours = _mm_shuffle_epi32(folded, _MM_SHUFFLE(2, 3, 0, 1));
        return _mm_add_epi32(_mm_madd_epi16(folded, load<16>(straight_[parity].data())),
                             _mm_madd_epi16(neighbours, load<16>(swapped_[parity].data())));
    }

    alignas(16) std::array<WordRow, 2> straight_{};
    std::array<WordRow, 2> swapped_{};
};

}  // namespace zyn::dct
