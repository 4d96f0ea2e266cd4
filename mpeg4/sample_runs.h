// Rows of any width, taken in runs of one vector, and the byte averages that several filters share.
#pragma once

#include "core/simd.h"

namespace zyn::mpeg4 {

// What H.263 asks of a picture that it enlarges or warps.
constexpr bool isResamplable(ZynSize size) {
    return size.width >= 4 && size.height >= 4 && size.width % 2 == 0 && size.height % 2 == 0;
}

// Like load() and store(), for a run that may be cut short to `count` bytes.
template <int Bytes>
ZYN_INLINE __m128i loadUpTo(const uint8_t* from, int count) {
    if (__builtin_expect(count >= Bytes, true)) return load<Bytes>(from);
    uint8_t run[Bytes] = {};
    std::memcpy(run, from, size_t(count));
    return load<Bytes>(run);
}

template <int Bytes>
ZYN_INLINE void storeUpTo(uint8_t* to, int count, __m128i v) {
    if (__builtin_expect(count >= Bytes, true)) return store<Bytes>(to, v);
    uint8_t run[Bytes];
    store<Bytes>(run, v);
    std::memcpy(to, run, size_t(count));
}

// Calls work(x, count) for runs that cover `width`. The last overlaps the one before, so none is shorter than `Length`
// unless the whole row is.
template <int Length, class Work>
ZYN_INLINE void forEachOverlappingRun(int width, Work work) {
    if (width < Length) return work(0, width);
    for (int x = 0; x < width - Length; x += Length) work(x, Length);
    work(width - Length, Length);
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
