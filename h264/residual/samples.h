// Blocks of 8-bit and 16-bit samples: their range, their place in registers, and the clipped sum with a residual.
#pragma once

#include "core/samples.h"
#include "h264/residual/inverse_transform.h"

namespace zyn::h264 {

// Coefficients and residuals are twice as wide as samples.
template <class Sample>
using CoeffOf = std::conditional_t<sizeof(Sample) == 1, int16_t, int32_t>;

template <class Sample>
struct SampleRange;

template <>
struct SampleRange<uint8_t> {
    static constexpr uint8_t middle = 128;

    ZYN_INLINE static __m128i clip(Halves values) { return pack8u(values); }

    ZYN_INLINE static __m128i add(__m128i samples, Halves residual) { return add(widen(samples), residual); }
    ZYN_INLINE static __m128i add(Halves samples, Halves residual) {
        return clip({_mm_adds_epi16(samples.low, residual.low), _mm_adds_epi16(samples.high, residual.high)});
    }
};

// A residual as two unsigned amounts, of which one is zero. Samples take it without being widened.
struct Correction {
    __m128i up, down;
};

template <>
struct SampleRange<uint16_t> {
    uint16_t middle, maximum;

    // Depths outside 1..16 mean nothing, but must not shift too far.
    ZYN_INLINE explicit SampleRange(uint32_t bitDepth)
        : middle(uint16_t(1u << ((bitDepth - 1) & 31))), maximum(largestSample(bitDepth)) {}

    ZYN_INLINE __m128i clip(Halves values) const { return _mm_min_epu16(pack16u(values), splat16(maximum)); }

    // A residual counts as at least -maximum, which shows in a sample above the maximum. It must not be INT32_MIN.
    ZYN_INLINE Correction correctionOf(Halves residual) const {
        return {pack16u(residual), clip({_mm_sub_epi32(zero(), residual.low), _mm_sub_epi32(zero(), residual.high)})};
    }

    ZYN_INLINE static __m128i correct(__m128i samples, Correction correction, __m128i ceiling) {
        return _mm_min_epu16(_mm_adds_epu16(_mm_subs_epu16(samples, correction.down), correction.up), ceiling);
    }

    ZYN_INLINE __m128i add(__m128i samples, Halves residual) const {
        return correct(samples, correctionOf(residual), splat16(maximum));
    }
};

// `Count` samples in 16-bit lanes.
template <int Count, class Sample>
ZYN_INLINE __m128i loadWords(const Sample* from) {
    if constexpr (sizeof(Sample) == 1)
        return loadWidened<Count>(from);
    else
        return load<2 * Count>(from);
}

// Puts a sample into a lane of `LaneBytes` bytes that holds zero.
template <int LaneBytes, int Lane, class Sample>
ZYN_INLINE __m128i insertSample(__m128i v, Sample sample) {
    if constexpr (sizeof(Sample) == 1)
        return _mm_insert_epi8(v, sample, LaneBytes * Lane);
    else
        return _mm_insert_epi16(v, sample, Lane);
}

// The first samples of four rows.
template <int LaneBytes, class Sample>
ZYN_INLINE __m128i loadColumn(Rows<const Sample> rows) {
    const __m128i two = insertSample<LaneBytes, 1>(_mm_cvtsi32_si128(*rows[0]), *rows[1]);
    return insertSample<LaneBytes, 3>(insertSample<LaneBytes, 2>(two, *rows[2]), *rows[3]);
}

// Adds a residual to the `Side` x `Side` samples at `block`.
template <int Side, class Sample>
ZYN_INLINE void addResidual(Rows<Sample> block, const Block<CoeffOf<Sample>, Side * Side>& residual,
                            SampleRange<Sample> range) {
    constexpr int kRowBytes = Side * sizeof(Sample), kRowsPerVector = 16 / kRowBytes;
    ZYN_UNROLL
    for (int i = 0; i < Side / kRowsPerVector; ++i, block = block.at(0, kRowsPerVector)) {
        const Halves values{residual[2 * i], residual[2 * i + 1]};
        if constexpr (sizeof(Sample) == 1) {
            constexpr int kHalf = kRowsPerVector / 2;
            const Halves samples{widenLow(loadPacked<Side, kHalf>(block)),
                                 widenLow(loadPacked<Side, kHalf>(block.at(0, kHalf)))};
            storePacked<kRowBytes>(block, range.add(samples, values));
        } else {
            storePacked<kRowBytes>(block, range.add(loadPacked<kRowBytes>(block), values));
        }
    }
}

// Stores a 4x4 block that lies in raster order in one or two vectors.
template <class Sample>
ZYN_INLINE void store4x4(Rows<Sample> block, const Block<Sample, 16>& samples) {
    storePacked<4 * sizeof(Sample)>(block, samples[0]);
    if constexpr (sizeof(Sample) == 2) storePacked<8>(block.at(0, 2), samples[1]);
}

}  // namespace zyn::h264
