// Comparisons and medians of sixteen unsigned bytes at a time.
#pragma once

#include "core/simd.h"

namespace zyn::postproc {

// Marks the bytes that are below a threshold, which may lie outside 0..255.
class Below {
public:
    // No byte exceeds 255 by 1, which is how a threshold below 1 marks nothing.
    explicit Below(int32_t threshold)
        : limit_(splat8(threshold < 1 ? 255 : std::min(threshold - 1, 255))), excess_(splat8(threshold < 1)) {}

    ZYN_INLINE __m128i operator()(__m128i bytes) const { return _mm_cmpeq_epi8(_mm_subs_epu8(bytes, limit_), excess_); }

private:
    __m128i limit_, excess_;
};

ZYN_INLINE __m128i min8u(__m128i a, __m128i b, __m128i c) { return _mm_min_epu8(_mm_min_epu8(a, b), c); }
ZYN_INLINE __m128i max8u(__m128i a, __m128i b, __m128i c) { return _mm_max_epu8(_mm_max_epu8(a, b), c); }

ZYN_INLINE __m128i median8u(__m128i a, __m128i b, __m128i c) {
    return _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c));
}

}  // namespace zyn::postproc
