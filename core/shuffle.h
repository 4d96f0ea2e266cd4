// Fixed rearrangements of lanes. As elsewhere, the number in a name is the width of a lane.
#pragma once

#include "core/simd.h"

namespace zyn {

// 0 1 2 ... 15: the shuffle that moves nothing, from which others are computed.
ZYN_INLINE __m128i laneIndices8() { return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// The even lanes go to the low half and the odd ones to the high half, and back.
ZYN_INLINE __m128i evenThenOdd8(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
}
ZYN_INLINE __m128i mergeHalves8(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
}

ZYN_INLINE __m128i reverse16(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
}

// Each even lane changes places with the odd one after it.
ZYN_INLINE __m128i swapPairs16(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
}

ZYN_INLINE __m128i splatLane16(__m128i v, int lane) { return _mm_shuffle_epi8(v, pairs8(2 * lane, 2 * lane + 1)); }

// `v` with the first lane of `source`, such as a row of coefficients that keeps its DC.
ZYN_INLINE __m128i withFirstLane16(__m128i v, __m128i source) { return _mm_blend_epi16(v, source, 1); }

// Two lanes of `a`, then two of `b`.
template <int A0, int A1, int B0, int B1>
ZYN_INLINE __m128i pickLanes32(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(B1, B0, A1, A0)));
}
ZYN_INLINE __m128i evenLanes32(__m128i a, __m128i b) { return pickLanes32<0, 2, 0, 2>(a, b); }
ZYN_INLINE __m128i oddLanes32(__m128i a, __m128i b) { return pickLanes32<1, 3, 1, 3>(a, b); }

// Drops the oldest entry of a filter's window.
template <class Entry, size_t Count>
ZYN_INLINE void slideWindow(std::array<Entry, Count>& window, Entry newest) {
    ZYN_UNROLL
    for (size_t i = 1; i < Count; ++i) window[i - 1] = window[i];
    window[Count - 1] = newest;
}

}  // namespace zyn
