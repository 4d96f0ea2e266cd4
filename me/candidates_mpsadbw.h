// Rows of candidates by mpsadbw, which sets four samples against eight positions at once.
#pragma once

#include "me/candidate_kernel.h"

namespace zyn {

namespace detail {

// The `Width` + 7 samples of a row that a group of candidates covers. The last group has nothing after them to read.
template <int Width, bool Last>
ZYN_INLINE __m128i loadWindow(const uint8_t* from) {
    if constexpr (!Last) return load<16>(from);
    return _mm_unpacklo_epi64(load<8>(from), _mm_srli_epi64(load<8>(from + Width - 1), 8 * (9 - Width)));
}

// The two rows of a 2x2 block, interleaved, are four samples in a line; every other position is a candidate.
template <bool Last>
ZYN_INLINE __m128i scoreGroup2x2(__m128i top, __m128i bottom, Rows<const uint8_t> reference) {
    const __m128i block = _mm_unpacklo_epi8(top, bottom);
    const Halves columns = interleave8(loadWindow<2, Last>(reference[0]), loadWindow<2, Last>(reference[1]));
    const __m128i first = _mm_mpsadbw_epu8(columns.low, block, 0);
    const __m128i second = _mm_mpsadbw_epu8(_mm_alignr_epi8(columns.high, columns.low, 8), block, 0);
    return pack16u({_mm_and_si128(first, splat32(0xFFFF)), _mm_and_si128(second, splat32(0xFFFF))});
}

template <int Side, bool Last>
ZYN_INLINE __m128i scoreGroup(const Vectors<Side>& block, Rows<const uint8_t> reference) {
    if constexpr (Side == 2) return scoreGroup2x2<Last>(block[0], block[1], reference);
    // In a 16-wide block the right half's samples follow the left window, even in the last group.
    constexpr bool kLeftEndsRow = Last && Side < 16;
    // The two low bits of the selector name four samples of the block; bit 2 starts the window four samples on.
    __m128i sums = zero();
    ZYN_UNROLL
    for (const __m128i samples : block) {
        const uint8_t* row = reference.next();
        const __m128i left = loadWindow<std::min(Side, 8), kLeftEndsRow>(row);
        __m128i rowSums = _mm_mpsadbw_epu8(left, samples, 0b000);
        if constexpr (Side >= 8) rowSums = _mm_add_epi16(rowSums, _mm_mpsadbw_epu8(left, samples, 0b101));
        if constexpr (Side == 16) {
            const __m128i right = loadWindow<8, Last>(row + 8);
            rowSums = _mm_add_epi16(rowSums, _mm_mpsadbw_epu8(right, samples, 0b010));
            rowSums = _mm_add_epi16(rowSums, _mm_mpsadbw_epu8(right, samples, 0b111));
        }
        sums = _mm_add_epi16(sums, rowSums);
    }
    return sums;
}

}  // namespace detail

template <int Side>
ZYN_INLINE void ownSADxN_8u16u_C1R(Rows<const uint8_t> current, Rows<const uint8_t> reference, uint16_t* sads,
                                   int count) {
    const Vectors<Side> block = loadRows<Side, Side>(current);
    const int last = wholeGroupsOf(count) - kCandidateGroup;
    for (int k = 0; k < last; k += kCandidateGroup)
        store<16>(sads + k, detail::scoreGroup<Side, false>(block, reference.at(k, 0)));
    store<16>(sads + last, detail::scoreGroup<Side, true>(block, reference.at(last, 0)));
}

template <int Side>
inline constexpr CandidateTable ownSADxNTable = atEveryOffset(ownSADxN_8u16u_C1R<Side>);

}  // namespace zyn
