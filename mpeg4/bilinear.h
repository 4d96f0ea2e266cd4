// Bilinear sampling of 8-bit planes at arbitrary positions, eight at a time. Positions count sixteenths of a sample.
#pragma once

#include "core/spans.h"
#include "mpeg4/wrapping.h"

namespace zyn::mpeg4 {

inline constexpr int kPositionsPerRun = 8;

// Eight positions, or their numerators, in 32-bit lanes.
struct Positions {
    Halves x, y;
};

struct WrappingPoint {
    WrappingInt32 x, y;
};

// Positions along a straight line: numerators that wrap, shifted down and cut to the accuracy in use.
class LinearPositions {
public:
    // The lanes lie `spacing` apart. The lowest `unusedBits` bits of a position are cleared.
    ZYN_INLINE LinearPositions(WrappingPoint first, WrappingPoint spacing, uint32_t shift, int unusedBits)
        : numerators_{spread(first.x, spacing.x), spread(first.y, spacing.y)},
          shift_(_mm_cvtsi32_si128(int32_t(shift))),
          grid_(splat32(-1 << unusedBits)) {}

    // Returns the positions and moves all of them on by `step`.
    ZYN_INLINE Positions next(WrappingPoint step) { return {next(numerators_.x, step.x), next(numerators_.y, step.y)}; }

private:
    ZYN_INLINE static Halves spread(WrappingInt32 first, WrappingInt32 spacing) {
        const __m128i offsets = _mm_mullo_epi32(splat32(spacing.value), _mm_setr_epi32(0, 1, 2, 3));
        return {_mm_add_epi32(offsets, splat32(first.value)),
                _mm_add_epi32(offsets, splat32((first + 4 * spacing).value))};
    }

    ZYN_INLINE Halves next(Halves& numerators, WrappingInt32 step) const {
        const auto take = [&](__m128i& lanes) {
            const __m128i numerator = std::exchange(lanes, _mm_add_epi32(lanes, splat32(step.value)));
            return _mm_and_si128(_mm_sra_epi32(numerator, shift_), grid_);
        };
        return {take(numerators.low), take(numerators.high)};
    }

    Positions numerators_;
    __m128i shift_, grid_;
};

// Interpolates across a window of 16 samples of a row, with one shuffle for eight positions.
class RowWindow {
public:
    static constexpr int kWidth = 16;
    static constexpr int kLastPosition = 16 * (kWidth - 1);

    // `positions` are 16-bit lanes of 0..kLastPosition. The last sample's right neighbour has no weight.
    ZYN_INLINE explicit RowWindow(__m128i positions)
        : pairs_(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(positions, 4), pairs8(1, 1)), pairs8(0, 1))),
          weights_(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(positions, splat16(15)), splat16(255)), pairs8(16, 0))) {
    }

    // 16 times the interpolated samples.
    ZYN_INLINE __m128i operator()(__m128i window) const {
        return _mm_maddubs_epi16(_mm_shuffle_epi8(window, pairs_), weights_);
    }

private:
    __m128i pairs_;    // column, column + 1
    __m128i weights_;  // 16 - fraction, fraction
};

// (16 - fraction) * from + fraction * to, modulo 2^16.
ZYN_INLINE __m128i blendSixteenths(__m128i from, __m128i to, __m128i fraction) {
    return _mm_add_epi16(_mm_slli_epi16(from, 4), _mm_mullo_epi16(_mm_sub_epi16(to, from), fraction));
}

// Bytes from unsigned sums of 256 times their value.
ZYN_INLINE __m128i roundSums(__m128i sums, int32_t roundingTerm) {
    return pack8u(_mm_srli_epi16(_mm_add_epi16(sums, splat16(roundingTerm)), 8));
}

// Planes of one size that are sampled at the same positions: luma, or Cb and Cr.
template <size_t Planes>
struct SourcePlanes {
    std::array<Rows<const uint8_t>, Planes> planes;
    ZynSize size;
    int32_t roundingTerm;                 // in 256ths
    const int32_t* fillValues = nullptr;  // what each plane holds beyond its edges; null repeats the edge samples

    // Eight bytes for each plane.
    ZYN_INLINE Vectors<Planes> sample(const Positions& at) const {
        const Positions inside{clampInto(at.x, size.width), clampInto(at.y, size.height)};
        const bool needsFill = fillValues && !(equal(at.x, inside.x) && equal(at.y, inside.y));
        if (needsFill || size.width < RowWindow::kWidth) [[unlikely]]
            return gather(at.x.low, at.x.high, at.y.low, at.y.high);

        // Under a mild warp the positions fall into one window of two or three rows.
        const int left = std::min(firstSample(inside.x), size.width - RowWindow::kWidth), top = firstSample(inside.y);
        const __m128i across = relativeTo(inside.x, left), down = relativeTo(inside.y, top);
        if (anyAbove(across, RowWindow::kLastPosition) || anyAbove(down, 32)) [[unlikely]]
            return gather(at.x.low, at.x.high, at.y.low, at.y.high);

        const RowWindow window(across);
        const bool threeRows = anyAbove(down, 16);
        Vectors<Planes> samples;
        ZYN_UNROLL
        for (size_t i = 0; i < Planes; ++i) {
            const auto row = [&](int y) { return window(load<16>(planes[i][std::min(y, size.height - 1)] + left)); };
            const __m128i upper = row(top), lower = row(top + 1);
            __m128i sums = blendSixteenths(upper, lower, down);
            if (threeRows) {
                // Past the second row, trade the slope between the first two rows for that between the last two.
                const __m128i bend = _mm_sub_epi16(_mm_add_epi16(upper, row(top + 2)), _mm_add_epi16(lower, lower));
                sums = _mm_add_epi16(sums, _mm_mullo_epi16(bend, _mm_subs_epu16(down, splat16(16))));
            }
            samples[i] = roundSums(sums, roundingTerm);
        }
        return samples;
    }

private:
    ZYN_INLINE static Halves clampInto(Halves positions, int32_t samples) {
        const __m128i last = splat32(int32_t(std::min<int64_t>(16 * (int64_t{samples} - 1), INT32_MAX)));
        return {clamp32s(positions.low, zero(), last), clamp32s(positions.high, zero(), last)};
    }

    ZYN_INLINE static bool equal(Halves a, Halves b) {
        return allZero(_mm_or_si128(_mm_xor_si128(a.low, b.low), _mm_xor_si128(a.high, b.high)));
    }

    // The sample at the lower end of a run of positions, if they are in order.
    ZYN_INLINE static int firstSample(Halves positions) {
        return std::min(_mm_cvtsi128_si32(positions.low), _mm_extract_epi32(positions.high, 3)) >> 4;
    }

    ZYN_INLINE static __m128i relativeTo(Halves positions, int sample) {
        const __m128i origin = splat32(16 * sample);
        return pack16s({_mm_sub_epi32(positions.low, origin), _mm_sub_epi32(positions.high, origin)});
    }

    // Negative lanes count as above.
    ZYN_INLINE static bool anyAbove(__m128i lanes, int limit) { return anyAbove16u(lanes, splat16(limit)); }

    // The columns or rows of the neighbours on one side of the positions.
    struct Neighbours {
        Neighbours(Halves positions, int side, int32_t samples) {
            const auto clampHalf = [&](__m128i half, int32_t* to) {
                const __m128i wanted = _mm_add_epi32(_mm_srai_epi32(half, 4), splat32(side));
                const __m128i nearest = clamp32s(wanted, zero(), splat32(samples - 1));
                store<16>(to, nearest);
                return _mm_cmpeq_epi32(wanted, nearest);
            };
            inside = pack16s({clampHalf(positions.low, index), clampHalf(positions.high, index + 4)});
        }

        int32_t index[kPositionsPerRun];  // clamped into the plane
        __m128i inside;
    };

    __m128i gatherNeighbours(size_t plane, const Neighbours& columns, const Neighbours& rows) const {
        const auto at = [&](int i) { return planes[plane][rows.index[i]][columns.index[i]]; };
        const __m128i nearest = _mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
        if (!fillValues) return nearest;
        return select(_mm_and_si128(columns.inside, rows.inside), nearest, splat16(fillValues[plane]));
    }

    // Serves any positions. They come as four vectors so that the caller can keep them in registers.
    [[gnu::noinline]] Vectors<Planes> gather(__m128i xLow, __m128i xHigh, __m128i yLow, __m128i yHigh) const {
        const Halves x{xLow, xHigh}, y{yLow, yHigh};
        const auto fractions = [](Halves positions) {
            return pack16s({_mm_and_si128(positions.low, splat32(15)), _mm_and_si128(positions.high, splat32(15))});
        };
        const Neighbours left(x, 0, size.width), right(x, 1, size.width);
        const Neighbours upper(y, 0, size.height), lower(y, 1, size.height);
        Vectors<Planes> samples;
        for (size_t i = 0; i < Planes; ++i) {
            const auto across = [&](const Neighbours& rows) {
                return blendSixteenths(gatherNeighbours(i, left, rows), gatherNeighbours(i, right, rows), fractions(x));
            };
            samples[i] = roundSums(blendSixteenths(across(upper), across(lower), fractions(y)), roundingTerm);
        }
        return samples;
    }
};

template <size_t Planes>
using TargetPlanes = std::array<Rows<uint8_t>, Planes>;

// Stores a run from column x of row y, cut off at `width`.
template <size_t Planes>
ZYN_INLINE void storeRun(const TargetPlanes<Planes>& targets, ptrdiff_t x, int y, int width,
                         const Vectors<Planes>& samples) {
    ZYN_UNROLL
    for (size_t i = 0; i < Planes; ++i) storeUpTo<kPositionsPerRun>(targets[i][y] + x, int(width - x), samples[i]);
}

}  // namespace zyn::mpeg4
