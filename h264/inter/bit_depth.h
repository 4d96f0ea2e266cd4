// Helpers for samples of more than 8 bits.
#pragma once

#include "core/simd.h"

namespace zyn::h264 {

// The clip limit of 16-bit samples. `bitDepth` comes unchecked from the caller.
ZYN_INLINE constexpr int32_t largestSample(int32_t bitDepth) {
    return int32_t(((1u << (bitDepth & 31)) - 1) & UINT16_MAX);
}

// Moves unsigned 16-bit lanes down by 2^15, where _mm_madd_epi16 can take them, or signed ones back up.
ZYN_INLINE __m128i flipSign16(__m128i v) { return _mm_xor_si128(v, splat16(INT16_MIN)); }

}  // namespace zyn::h264
