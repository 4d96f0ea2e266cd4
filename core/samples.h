// Unsigned samples of 8 or 16 bits in lanes of their own width: their range, and means that need no wider sum.
#pragma once

#include "core/simd.h"

namespace zyn {

// The clip limit of 16-bit samples. `bitDepth` may come unchecked from the caller.
ZYN_INLINE constexpr uint16_t largestSample(uint32_t bitDepth) { return uint16_t((1u << (bitDepth & 31)) - 1); }

template <class Sample>
ZYN_INLINE __m128i splatSample(int value) {
    return sizeof(Sample) == 1 ? splat8(value) : splat16(value);
}

// (a + b + 1) >> 1
template <class Sample = uint8_t>
ZYN_INLINE __m128i averageUp(__m128i a, __m128i b) {
    return sizeof(Sample) == 1 ? _mm_avg_epu8(a, b) : _mm_avg_epu16(a, b);
}

// (a + b) >> 1, which is what the other average leaves of the sum. That the sum wraps does no harm.
template <class Sample = uint8_t>
ZYN_INLINE __m128i averageDown(__m128i a, __m128i b) {
    const __m128i up = averageUp<Sample>(a, b);
    return sizeof(Sample) == 1 ? _mm_sub_epi8(_mm_add_epi8(a, b), up) : _mm_sub_epi16(_mm_add_epi16(a, b), up);
}

// (before + 2 * centre + after + 2) >> 2
template <class Sample = uint8_t>
ZYN_INLINE __m128i lowPass(__m128i before, __m128i centre, __m128i after) {
    return averageUp<Sample>(centre, averageDown<Sample>(before, after));
}

// (3 * heavy + light + 2) >> 2
ZYN_INLINE __m128i blendThreeToOne(__m128i heavy, __m128i light) { return lowPass(heavy, heavy, light); }

}  // namespace zyn
