// A vector of unsigned samples with the same operations for 8 and 16 bits. The deblocking filters never leave the
// width of a sample, so one body serves every bit depth, exactly and with every lane in use.
#pragma once

#include <limits>

#include "core/samples.h"

namespace zyn::h264 {

template <class Sample>
struct SampleLanes {
    static constexpr bool kBytes = sizeof(Sample) == 1;
    static constexpr int kCount = 16 / sizeof(Sample);
    static constexpr int kHighest = std::numeric_limits<Sample>::max();

    __m128i bits;

    ZYN_INLINE static SampleLanes all(int value) { return {splatSample<Sample>(value)}; }
    ZYN_INLINE static SampleLanes from(const Sample* samples) { return {load<16>(samples)}; }
    ZYN_INLINE void storeAt(Sample* samples) const { store<16>(samples, bits); }

    // all() for a variable, which stays 32 bits wide: GCC spills a narrow one in part and stalls on reloading it whole.
    ZYN_INLINE static SampleLanes broadcast(uint32_t value) {
        return {_mm_shuffle_epi8(_mm_cvtsi32_si128(int32_t(value)), kBytes ? zero() : pairs8(0, 1))};
    }

    // Each of `Count` values in `Repeats` lanes running.
    template <int Count, int Repeats>
    ZYN_INLINE static SampleLanes spread(const Sample* values) {
        constexpr int kSize = sizeof(Sample);
        static constexpr auto kOrder =
            tabulate<uint8_t, 16>([](int byte) { return byte / (Repeats * kSize) * kSize + byte % kSize; });
        return {_mm_shuffle_epi8(load<Count * kSize>(values), load<16>(kOrder.data()))};
    }

    friend ZYN_INLINE SampleLanes operator&(SampleLanes a, SampleLanes b) { return {_mm_and_si128(a.bits, b.bits)}; }
    friend ZYN_INLINE SampleLanes operator|(SampleLanes a, SampleLanes b) { return {_mm_or_si128(a.bits, b.bits)}; }
    friend ZYN_INLINE SampleLanes operator^(SampleLanes a, SampleLanes b) { return {_mm_xor_si128(a.bits, b.bits)}; }
    friend ZYN_INLINE SampleLanes operator~(SampleLanes a) { return a ^ all(kHighest); }

    // These two wrap.
    friend ZYN_INLINE SampleLanes operator+(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_add_epi8(a.bits, b.bits) : _mm_add_epi16(a.bits, b.bits)};
    }
    friend ZYN_INLINE SampleLanes operator-(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_sub_epi8(a.bits, b.bits) : _mm_sub_epi16(a.bits, b.bits)};
    }

    friend ZYN_INLINE SampleLanes addSaturated(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_adds_epu8(a.bits, b.bits) : _mm_adds_epu16(a.bits, b.bits)};
    }
    friend ZYN_INLINE SampleLanes subtractSaturated(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_subs_epu8(a.bits, b.bits) : _mm_subs_epu16(a.bits, b.bits)};
    }
    friend ZYN_INLINE SampleLanes distance(SampleLanes a, SampleLanes b) {
        return subtractSaturated(a, b) | subtractSaturated(b, a);
    }

    friend ZYN_INLINE SampleLanes lesser(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_min_epu8(a.bits, b.bits) : _mm_min_epu16(a.bits, b.bits)};
    }
    friend ZYN_INLINE SampleLanes greater(SampleLanes a, SampleLanes b) {
        return {kBytes ? _mm_max_epu8(a.bits, b.bits) : _mm_max_epu16(a.bits, b.bits)};
    }

    // (a + b + 1) >> 1 and (a + b) >> 1.
    friend ZYN_INLINE SampleLanes averageUp(SampleLanes a, SampleLanes b) {
        return {zyn::averageUp<Sample>(a.bits, b.bits)};
    }
    friend ZYN_INLINE SampleLanes averageDown(SampleLanes a, SampleLanes b) {
        return {zyn::averageDown<Sample>(a.bits, b.bits)};
    }

    // A mask has all the bits of a lane or none.
    friend ZYN_INLINE SampleLanes isZero(SampleLanes a) {
        return {kBytes ? _mm_cmpeq_epi8(a.bits, zero()) : _mm_cmpeq_epi16(a.bits, zero())};
    }
    friend ZYN_INLINE SampleLanes zeroWhere(SampleLanes mask, SampleLanes a) {
        return {_mm_andnot_si128(mask.bits, a.bits)};
    }
    friend ZYN_INLINE SampleLanes choose(SampleLanes mask, SampleLanes ifSet, SampleLanes ifClear) {
        return {selectBytes(mask.bits, ifSet.bits, ifClear.bits)};
    }
};

}  // namespace zyn::h264
