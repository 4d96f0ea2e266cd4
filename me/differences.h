// Differences of samples, and their sums.
#pragma once

#include "core/simd.h"

namespace zyn {

// a - b for sixteen unsigned bytes, as 16-bit lanes.
ZYN_INLINE Halves subtractBytes(__m128i a, __m128i b) {
    const Halves pairs = interleave8(a, b);
    return {_mm_maddubs_epi16(pairs.low, pairs8(1, -1)), _mm_maddubs_epi16(pairs.high, pairs8(1, -1))};
}

// a - b for `Count` samples, eight at most. 16-bit samples wrap.
template <int Count, class Sample>
ZYN_INLINE __m128i subtractSamples(const Sample* a, const Sample* b) {
    if constexpr (sizeof(Sample) == 1)
        return subtractBytes(load<Count>(a), load<Count>(b)).low;
    else
        return _mm_sub_epi16(load<2 * Count>(a), load<2 * Count>(b));
}

// A row of 4, 8 or 16 values.
template <int Width>
ZYN_INLINE void storeWords(int16_t* to, Halves words) {
    store<2 * std::min(Width, 8)>(to, words.low);
    if constexpr (Width == 16) store<16>(to + 8, words.high);
}

// The samples of one channel, 0 or 1, of eight interleaved pairs, as 16-bit lanes.
ZYN_INLINE __m128i channelOf(__m128i pairs, int channel) { return channel ? widenOdd(pairs) : widenEven(pairs); }

// Each of these adds to 32-bit sums: the absolute differences of each eight bytes, the squares of each two signed
// 16-bit lanes, each two unsigned 16-bit lanes.
ZYN_INLINE __m128i addSad(__m128i sums, __m128i a, __m128i b) { return _mm_add_epi32(sums, _mm_sad_epu8(a, b)); }
ZYN_INLINE __m128i addSquares(__m128i sums, __m128i v) { return _mm_add_epi32(sums, _mm_madd_epi16(v, v)); }
ZYN_INLINE __m128i addWords(__m128i sums, __m128i v) {
    return _mm_add_epi32(sums, _mm_add_epi32(_mm_and_si128(v, splat32(0xFFFF)), _mm_srli_epi32(v, 16)));
}

}  // namespace zyn
