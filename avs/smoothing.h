// The averages of unsigned bytes that intra prediction and the strong deblocking filter are made of.
#pragma once

#include "core/simd.h"

namespace zyn::avs {

// (a + b) >> 1
ZYN_INLINE __m128i averageDown(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), splat8(1)));
}

// (before + 2 * centre + after + 2) >> 2
ZYN_INLINE __m128i smooth(__m128i before, __m128i centre, __m128i after) {
    return _mm_avg_epu8(averageDown(before, after), centre);
}

}  // namespace zyn::avs
