// The kernels of the box filters. An entry of the buffer has 16 bits for bytes, and 32 for the other samples.
#pragma once

#include "core/spans.h"

namespace zyn::postproc {

// Arithmetic on a vector of the entries for one type of sample.
template <class Sample>
struct Entries {
    static constexpr bool kFloat = std::is_same_v<Sample, float>;
    static constexpr int kSampleBytes = sizeof(Sample), kBytes = kSampleBytes == 1 ? 2 : 4, kLanes = 16 / kBytes;

    // Calls kernel(span) for every element once: in whole vectors, and then singly.
    template <class Kernel>
    ZYN_INLINE static void forEach(int32_t count, Kernel kernel) {
        // With 8 lanes and a count of 21, the spans start at 0 and 8, and then at 16 to 20 singly,
        // so nothing past the count is touched. The rising order matters to kernels that carry
        // sums along.
        ptrdiff_t x = 0;
        for (; x + kLanes <= count; x += kLanes) kernel(Span<kLanes>{x});
        for (; x < count; ++x) kernel(Span<1>{x});
    }

    // Loads Count samples and widens them to entries. `offset` is in bytes, since rows lie a byte
    // step apart, while span.x counts samples.
    template <int Count>
    ZYN_INLINE static __m128i fromSamples(Span<Count> span, const void* rows, ptrdiff_t offset) {
        const __m128i samples =
            load<Count * kSampleBytes>(static_cast<const uint8_t*>(rows) + offset + span.x * kSampleBytes);
        if constexpr (std::is_same_v<Sample, uint8_t>) return widenLow(samples);
        if constexpr (std::is_same_v<Sample, int8_t>) return _mm_cvtepi8_epi16(samples);
        return kFloat ? samples : _mm_cvtepi16_epi32(samples);
    }

    // `ahead` counts entries, not bytes or pixels, and may be negative if the span does not start
    // the row.
    template <int Count>
    ZYN_INLINE static __m128i read(Span<Count> span, const void* buffer, int ahead = 0) {
        return load<Count * kBytes>(static_cast<const uint8_t*>(buffer) + (span.x + ahead) * kBytes);
    }

    template <int Count>
    ZYN_INLINE static void write(Span<Count> span, void* buffer, __m128i entries) {
        store<Count * kBytes>(static_cast<uint8_t*>(buffer) + span.x * kBytes, entries);
    }

    // Floats travel as the bits of an __m128i, so that one kernel body serves all sample types;
    // the casts convert nothing.
    ZYN_INLINE static __m128i add(__m128i a, __m128i b) {
        if constexpr (kFloat) return _mm_castps_si128(_mm_add_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)));
        return kBytes == 2 ? _mm_add_epi16(a, b) : _mm_add_epi32(a, b);
    }

    ZYN_INLINE static __m128i subtract(__m128i a, __m128i b) {
        if constexpr (kFloat) return _mm_castps_si128(_mm_sub_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)));
        return kBytes == 2 ? _mm_sub_epi16(a, b) : _mm_sub_epi32(a, b);
    }

    // The sums of windows of Side x Side, as samples. Integer means are exactly rounded.
    template <int Side>
    ZYN_INLINE static __m128i mean(__m128i sums) {
        // For bytes the division is a multiplication by a truncated reciprocal, so the bias is one
        // above half the area: a 3x3 sum of 5 gives 10 * 7281 >> 16 = 1, where a bias of 4 would
        // give 0. The 5x5 reciprocal needs two more bits: a sum of 6363 gives (6376 * 10485 >> 16)
        // >> 2 = 255, but with 2621 and no shift it would give 254.
        constexpr int kArea = Side * Side, kShift = Side == 3 ? 0 : 2;
        const __m128 reciprocal = _mm_set1_ps(1.0f / kArea);
        if constexpr (kFloat) {
            return _mm_castps_si128(_mm_mul_ps(_mm_castsi128_ps(sums), reciprocal));
        } else if constexpr (kSampleBytes == 2) {
            // The largest magnitude, 25 * 32768 = 819200, is below 2^24, so it converts to float
            // exactly. The way back follows the thread's rounding mode.
            const __m128i means = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sums), reciprocal));
            return pack16s({means, means});
        } else {
            const __m128i biased = _mm_add_epi16(sums, splat16(kArea / 2 + 1));
            const __m128i scaled = _mm_mulhi_epi16(biased, splat16((65536 << kShift) / kArea));
            return pack8u(kShift ? _mm_srli_epi16(scaled, kShift) : scaled);
        }
    }
};

// In the 3x3 filter's buffer, 16-bit samples count from their lowest value.
inline constexpr int32_t kSampleBias16s = 32768;

template <class Sample, int CentreWeight = 1>
void ownFilterLowpass3x3Row(const void* pSrc, void* pBuf, int32_t count, int32_t srcStep) {
    using E = Entries<Sample>;
    E::forEach(count, [&](auto span) {
        // y is a ptrdiff_t, so that the product with the step is not cut to 32 bits.
        const auto row = [&](ptrdiff_t y) { return E::fromSamples(span, pSrc, y * srcStep); };
        __m128i sums = E::add(E::add(row(0), CentreWeight == 2 ? E::add(row(1), row(1)) : row(1)), row(2));
        // Three rows of -32768 thus give an entry of 0, and no entry is negative.
        if constexpr (std::is_same_v<Sample, int16_t>)
            sums = E::add(sums, splat32((2 + CentreWeight) * kSampleBias16s));
        E::write(span, pBuf, sums);
    });
}

template <class Sample>
void ownFilterLowpass5x5FirstRows(const void* pSrc, void* pBuf, int32_t count, int32_t srcStep) {
    using E = Entries<Sample>;
    // Sums all five rows afresh, which gives ownFilterLowpass5x5NextRow() the entries that it
    // updates.
    E::forEach(count, [&](auto span) {
        __m128i sums = E::fromSamples(span, pSrc, 0);
        for (ptrdiff_t y = 1; y < 5; ++y) sums = E::add(sums, E::fromSamples(span, pSrc, y * srcStep));
        E::write(span, pBuf, sums);
    });
}

// Slides the sums down from the windows at pSrc.
template <class Sample>
void ownFilterLowpass5x5NextRow(const void* pSrc, void* pBuf, int32_t count, int32_t srcStep) {
    using E = Entries<Sample>;
    // The buffer must hold the sums of rows 0 to 4 from pSrc, for the same count. Taking off row 0
    // and adding row 5 leaves rows 1 to 5: samples 1 to 5 sum to 15, and a 6 below them makes 15 -
    // 1 + 6 = 20.
    E::forEach(count, [&](auto span) {
        const __m128i remaining = E::subtract(E::read(span, pBuf), E::fromSamples(span, pSrc, 0));
        E::write(span, pBuf, E::add(remaining, E::fromSamples(span, pSrc, 5 * ptrdiff_t{srcStep})));
    });
}

template <int Side, class Sample, int Channels>
void ownFilterLowpassOut(const void* pBuf, void* pDst, int32_t count) {
    using E = Entries<Sample>;
    // Marks the bytes of each pixel's fourth sample: 3, 7, 11 and 15 for bytes, 6, 7, 14 and 15
    // for 16-bit samples.
    static constexpr auto kFourthSamples =
        tabulate<int8_t, 16>([](int byte) { return byte / E::kSampleBytes % 4 == 3 ? -1 : 0; });
    // Four floats are one pixel, and their 5x5 sum slides along the row, with the rounding that this brings.
    constexpr bool kSlides = Side == 5 && E::kFloat && Channels == 4;
    __m128i sums = zero();
    E::forEach(count, [&]<int Count>(Span<Count> span) {
        const auto column = [&](int x) { return E::read(span, pBuf, x * Channels); };
        // Each span is one pixel here, so column(-1) is the column that has just left the window.
        // The first pixel has none before it and takes the full sum.
        if (kSlides && span.x > 0) {
            sums = E::add(E::subtract(sums, column(-1)), column(Side - 1));
        } else {
            sums = column(0);
            ZYN_UNROLL
            for (int x = 1; x < Side; ++x) sums = E::add(sums, column(x));
        }
        // Takes off the bias of 3 columns of 3 rows. Sums with the weights 1 2 1 carry 12 biases,
        // so they do not fit this step.
        if constexpr (Side == 3 && std::is_same_v<Sample, int16_t>)
            sums = E::subtract(sums, splat32(9 * kSampleBias16s));

        constexpr int kBytes = Count * E::kSampleBytes;
        uint8_t* out = static_cast<uint8_t*>(pDst) + span.x * E::kSampleBytes;
        __m128i means = E::template mean<Side>(sums);
        if constexpr (Channels == 4) {
            // A whole vector starts at a multiple of 4 and so at byte 0 of the mask; a single
            // sample at 6 starts at channel 2 and is written.
            const __m128i kept = load<kBytes>(&kFourthSamples[span.x % 4 * E::kSampleBytes]);
            means = select(kept, load<kBytes>(out), means);
        }
        store<kBytes>(out, means);
    });
}

}  // namespace zyn::postproc
