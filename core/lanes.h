// Arithmetic on signed lanes. A transform takes one of these as `Lanes`, which says how wide its values are and what a
// sum does when it overflows.
#pragma once

#include "core/simd.h"

namespace zyn {

struct Wrapping16 {
    using Value = int16_t;
    ZYN_INLINE static __m128i add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    ZYN_INLINE static __m128i subtract(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
    ZYN_INLINE static __m128i shiftRight(__m128i v, int count) { return _mm_srai_epi16(v, count); }
};

struct Saturating16 {
    using Value = int16_t;
    ZYN_INLINE static __m128i add(__m128i a, __m128i b) { return _mm_adds_epi16(a, b); }
    ZYN_INLINE static __m128i subtract(__m128i a, __m128i b) { return _mm_subs_epi16(a, b); }
    ZYN_INLINE static __m128i shiftRight(__m128i v, int count) { return _mm_srai_epi16(v, count); }
};

struct Wrapping32 {
    using Value = int32_t;
    ZYN_INLINE static __m128i add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
    ZYN_INLINE static __m128i subtract(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    ZYN_INLINE static __m128i shiftRight(__m128i v, int count) { return _mm_srai_epi32(v, count); }
};

// The lanes for values of 16 or 32 bits. Those of 32 always wrap.
template <class Value>
using WrappingOf = std::conditional_t<sizeof(Value) == 2, Wrapping16, Wrapping32>;
template <class Value>
using SaturatingOf = std::conditional_t<sizeof(Value) == 2, Saturating16, Wrapping32>;

// {a + b, a - b}
template <class Lanes>
ZYN_INLINE Halves sumAndDifference(__m128i a, __m128i b) {
    return {Lanes::add(a, b), Lanes::subtract(a, b)};
}

}  // namespace zyn
