// Rows of any width, taken in runs of one vector, and the byte averages that several filters share.
#pragma once

#include "core/spans.h"

namespace zyn::mpeg4 {

// What H.263 asks of a picture that it enlarges or warps.
constexpr bool isResamplable(ZynSize size) {
    return size.width >= 4 && size.height >= 4 && size.width % 2 == 0 && size.height % 2 == 0;
}

// (a + b) >> 1
ZYN_INLINE __m128i averageDown(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), splat8(1)));
}

// (3 * heavy + light + 2) >> 2
ZYN_INLINE __m128i blendThreeToOne(__m128i heavy, __m128i light) {
    return _mm_avg_epu8(heavy, averageDown(heavy, light));
}

}  // namespace zyn::mpeg4
