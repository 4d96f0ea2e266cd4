// Quarter-sample luma prediction from 8-bit pictures.
#include "core/shuffle.h"
#include "h264/inter/luma_positions.h"
#include "h264/inter/padding.h"

namespace zyn::h264 {
namespace {

// The six taps (1, -5, 20, 20, -5, 1) over three pairs of neighbouring bytes: -2550..10710.
ZYN_INLINE __m128i sixTaps(__m128i first, __m128i middle, __m128i last) {
    const __m128i outer =
        _mm_add_epi16(_mm_maddubs_epi16(first, pairs8(1, -5)), _mm_maddubs_epi16(last, pairs8(-5, 1)));
    return _mm_add_epi16(outer, _mm_maddubs_epi16(middle, splat8(20)));
}

// The six taps over six such sums, rounded to a sample but not clipped. The two shifts together drop just the low four
// bits of outer - 5 * inner + 20 * middle. Only one step can leave 16 bits, and only where the sample clips anyway.
ZYN_INLINE __m128i centreOfSums(const Vectors<6>& sums) {
    const __m128i outer = _mm_add_epi16(sums[0], sums[5]), inner = _mm_add_epi16(sums[1], sums[4]);
    const __m128i middle = _mm_add_epi16(sums[2], sums[3]);
    const __m128i partial =
        _mm_subs_epi16(_mm_srai_epi16(_mm_sub_epi16(outer, inner), 2), _mm_sub_epi16(inner, middle));
    return roundShift16<6>(_mm_add_epi16(_mm_srai_epi16(partial, 2), middle));
}

// The horizontal sums of every other column, for 16 columns. Neighbours already lie in pairs.
ZYN_INLINE __m128i sumsOfAlternateColumns(const uint8_t* row) {
    return sixTaps(load<16>(row - 2), load<16>(row), load<16>(row + 2));
}

// The horizontal sums of 8 columns. The pairs of the outer taps hold all 13 samples, so shuffles give the others.
ZYN_INLINE __m128i sumsOfEight(const uint8_t* row) {
    const __m128i outer = _mm_unpacklo_epi8(load<8>(row - 2), load<8>(row + 3));
    const __m128i inner = _mm_shuffle_epi8(outer, _mm_setr_epi8(2, 8, 4, 1, 6, 3, 8, 5, 1, 7, 3, 9, 5, 11, 7, 13));
    const __m128i middle = _mm_shuffle_epi8(outer, _mm_setr_epi8(4, 6, 6, 8, 8, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11));
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(outer, splat8(1)), _mm_maddubs_epi16(inner, splat8(-5)));
    return _mm_add_epi16(sum, _mm_maddubs_epi16(middle, splat8(20)));
}

// The horizontal sums of 4 columns in two rows.
ZYN_INLINE __m128i sumsOfFour(const uint8_t* upper, const uint8_t* lower) {
    const auto pairsFrom = [](__m128i samples, int column) {
        const __m128i pairs = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 8, 9, 9, 10, 10, 11, 11, 12);
        return _mm_shuffle_epi8(samples, _mm_add_epi8(pairs, splat8(column)));
    };
    const __m128i left = loadPair<8>(upper - 2, lower - 2), right = loadPair<8>(upper - 1, lower - 1);
    return sixTaps(pairsFrom(left, 0), pairsFrom(left, 2), pairsFrom(right, 3));
}

// The filters for interpolateColumn(). A strip is 16 samples, whatever the width.
template <int Width>
struct ByteFilters {
    static constexpr int kRows = 16 / Width, kRowsPerPass = 4;

    ZYN_INLINE static __m128i load(Rows<const uint8_t> rows) { return loadPacked<Width>(rows); }
    ZYN_INLINE static void store(Rows<uint8_t> rows, __m128i strip) { storePacked<Width>(rows, strip); }
    ZYN_INLINE static __m128i average(__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }

    ZYN_INLINE static Halves rounded(Halves sums) { return {roundShift16<5>(sums.low), roundShift16<5>(sums.high)}; }

    // The upper and the lower rows of a strip, or at width 16 its even and its odd columns.
    ZYN_INLINE static Halves sumsAcross(Rows<const uint8_t> rows) {
        if constexpr (Width == 16) return {sumsOfAlternateColumns(rows[0]), sumsOfAlternateColumns(rows[0] + 1)};
        if constexpr (Width == 8) return {sumsOfEight(rows[0]), sumsOfEight(rows[1])};
        if constexpr (Width == 4) return {sumsOfFour(rows[0], rows[1]), sumsOfFour(rows[2], rows[3])};
    }

    // Clips values that lie as sumsAcross() leaves them.
    ZYN_INLINE static __m128i packAcross(Halves values) {
        if constexpr (Width < 16) return pack8u(values);
        return mergeHalves8(pack8u(values));
    }

    ZYN_INLINE static __m128i across(Rows<const uint8_t> rows) { return packAcross(rounded(sumsAcross(rows))); }

    class Down {
    public:
        ZYN_INLINE Down(ByteFilters, Rows<const uint8_t> rows) : above_(zyn::load<Width>(rows[-2])) {
            if constexpr (Width == 4) above_ = _mm_slli_si128(above_, 12);
            ZYN_UNROLL
            for (int y = -1; y < 3; y += kRows) {
                const Halves pairs = pairWithRowsAbove(rows.at(0, y));
                slideWindow(pairs_, pairs.low);
                slideWindow(pairs_, pairs.high);
            }
        }

        ZYN_INLINE __m128i next(Rows<const uint8_t> rows) {
            const Halves pairs = pairWithRowsAbove(rows.at(0, 3));
            return pack8u(rounded({advance(pairs.low), advance(pairs.high)}));
        }

    private:
        static constexpr int kVectorsInTwoRows = Width / 4;

        // Each sample of a strip, after the sample above it.
        ZYN_INLINE Halves pairWithRowsAbove(Rows<const uint8_t> rows) {
            if constexpr (Width == 8) {
                const auto [upper, lower] = loadRows<8, 2>(rows);
                return {_mm_unpacklo_epi8(std::exchange(above_, lower), upper), _mm_unpacklo_epi8(upper, lower)};
            } else {
                const __m128i strip = load(rows), above = std::exchange(above_, strip);
                return interleave8(Width == 16 ? above : _mm_alignr_epi8(strip, above, 12), strip);
            }
        }

        ZYN_INLINE __m128i advance(__m128i newest) {
            const __m128i sums = sixTaps(pairs_[0], pairs_[kVectorsInTwoRows], newest);
            slideWindow(pairs_, newest);
            return sums;
        }

        __m128i above_;  // the last row loaded; at width 4 in the top lanes
        Vectors<2 * kVectorsInTwoRows> pairs_{};
    };

    class Centre {
    public:
        ZYN_INLINE Centre(ByteFilters, Rows<const uint8_t> rows) {
            // The first row alone, as a strip that repeats it.
            advance(sumsAcross({rows[-2], 0}));
            ZYN_UNROLL
            for (int y = -1; y < 3; y += kRows) advance(sumsAcross(rows.at(0, y)));
        }

        ZYN_INLINE __m128i next(Rows<const uint8_t> rows) {
            advance(sumsAcross(rows.at(0, 3)));
            return packAcross({centreOfSums(low_), centreOfSums(high_)});
        }

        ZYN_INLINE __m128i across(int row) const { return packAcross(rounded({low_[2 + row], high_[2 + row]})); }

    private:
        ZYN_INLINE void advance(Halves sums) {
            if constexpr (Width == 16) {
                slideWindow(low_, sums.low);
                slideWindow(high_, sums.high);
            } else {
                low_ = below(high_, sums.low);
                high_ = below(low_, sums.high);
            }
        }

        // The window of the next vector down, which at width 4 lies two rows lower.
        ZYN_INLINE static Vectors<6> below(Vectors<6> window, __m128i newest) {
            if constexpr (Width == 4) slideWindow(window, _mm_alignr_epi8(newest, window[5], 8));
            slideWindow(window, newest);
            return window;
        }

        Vectors<6> low_{}, high_{};  // for each half of the strip, the horizontal sums from 2 rows above to 3 below it
    };
};

template <int Width, int Dx, int Dy>
[[gnu::flatten]] ZynStatus ownInterpolateLuma_H264_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination,
                                                          int height, Neighbour neighbour) {
    interpolateColumn<Dx, Dy>(ByteFilters<Width>{}, source, destination, height, neighbour);
    return zynStatusOk;
}

// Row by row: sharing a vector would only add shuffles.
template <int Width>
ZynStatus ownInterpolateLumaCopy_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination, int height,
                                        Neighbour /*unused*/) {
    for (int y = 0; y < height; y += 4) storeRows<Width>(destination.at(0, y), loadRows<Width, 4>(source.at(0, y)));
    return zynStatusOk;
}

// Sixteen positions for each of the widths 4, 8 and 16.
constexpr auto ownInterpolateLumaKernels_8u = generateTable<48>([](auto slot) {
    constexpr int kWidth = 4 << slot / 16, kDx = slot % 4, kDy = slot / 4 % 4;
    if constexpr (kDx == 0 && kDy == 0)
        return &ownInterpolateLumaCopy_8u_C1R<kWidth>;
    else
        return &ownInterpolateLuma_H264_8u_C1R<kWidth, kernelDx(kDx), kernelDy(kDx, kDy)>;
});

// Every caller has checked that the width is 4, 8 or 16, which `width * 2 & 48` turns into 0, 16 and 32: the first
// slot of the width's sixteen positions, found without a branch.
ZYN_INLINE ZynStatus interpolate(Rows<const uint8_t> source, Rows<uint8_t> destination, int dx, int dy, ZynSize size) {
    return ownInterpolateLumaKernels_8u[(size.width * 2 & 48) + 4 * dy + dx](source, destination, size.height,
                                                                             neighbourOf(dx, dy));
}

constexpr int kLargestSide = 16;

ZYN_INLINE bool isServed(ZynSize size, int32_t tallest) {
    const bool widthServed = size.width == 16 || size.width == 8 || size.width == 4;
    return __builtin_expect(widthServed, true) && __builtin_expect(size.height % 4 == 0, true) &&
           !outside(size.height, 4, tallest);
}

ZYN_INLINE ZynStatus check(const uint8_t* source, const uint8_t* destination, int32_t dx, int32_t dy, ZynSize size,
                           int32_t tallest) {
    if (anyNull(source, destination)) return zynStatusNullPointer;
    if (outside(dx | dy, 0, 3)) return zynStatusBadArgument;
    return isServed(size, tallest) ? zynStatusOk : zynStatusSizeError;
}

ZYN_INLINE ZynStatus interpolatePadded(Rows<const uint8_t> plane, const Area& picture, const ReferenceBlock& block,
                                       Rows<uint8_t> destination) {
    PaddedBlock<uint8_t, kLumaReach, kLargestSide, kLargestSide> padded;
    return interpolate(padded.fill(plane, picture, block), destination, block.dx, block.dy, block.size);
}

ZYN_INLINE ZynStatus interpolateAtEdge(Rows<const uint8_t> source, Rows<uint8_t> destination, int32_t dx, int32_t dy,
                                       ZynSize size, const Area& picture) {
    if (const ZynStatus status = check(source.first, destination.first, dx, dy, size, kLargestSide)) return status;
    return interpolatePadded(source, picture, referenceBlock(0, 0, dx, dy, size, kLumaReach), destination);
}

// Out of line, so that a block inside the picture does not pay for the stack frame.
[[gnu::noinline]] ZynStatus ownInterpolateLumaBlockPadded_H264_8u_P1R(const ZynBlockInterpolationParams& params) {
    return interpolatePadded(referenceRows(params), pictureOf(params), referenceBlock(params, kLumaReach),
                             destinationRows(params));
}

static_assert(sizeof(ZynBlockInterpolationParams) == 80 && offsetof(ZynBlockInterpolationParams, srcStep) == 16 &&
              offsetof(ZynBlockInterpolationParams, pDst) == 24 &&
              offsetof(ZynBlockInterpolationParams, dstStep) == 40 &&
              offsetof(ZynBlockInterpolationParams, frameSize) == 44 &&
              offsetof(ZynBlockInterpolationParams, blockSize) == 52 &&
              offsetof(ZynBlockInterpolationParams, blockX) == 60 &&
              offsetof(ZynBlockInterpolationParams, blockY) == 64 && offsetof(ZynBlockInterpolationParams, mvX) == 68 &&
              offsetof(ZynBlockInterpolationParams, mvY) == 72);

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateLuma_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                          int32_t dx, int32_t dy, ZynSize roiSize) {
    if (const ZynStatus status = check(pSrc, pDst, dx, dy, roiSize, INT32_MAX)) return status;
    return interpolate({pSrc, srcStep}, {pDst, dstStep}, dx, dy, roiSize);
}

ZynStatus zyniInterpolateLumaTop_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                             int32_t dx, int32_t dy, int32_t outPixels, ZynSize roiSize) {
    return interpolateAtEdge({pSrc, srcStep}, {pDst, dstStep}, dx, dy, roiSize, pictureWithTopEdge(outPixels));
}

ZynStatus zyniInterpolateLumaBottom_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                int32_t dx, int32_t dy, int32_t outPixels, ZynSize roiSize) {
    return interpolateAtEdge({pSrc, srcStep}, {pDst, dstStep}, dx, dy, roiSize,
                             pictureWithBottomEdge(outPixels, roiSize.height));
}

ZynStatus zyniInterpolateLumaBlock_H264_8u_P1R(const ZynBlockInterpolationParams* pParams) {
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pDst[0])) return zynStatusNullPointer;
    if (!isServed(pParams->blockSize, kLargestSide)) return zynStatusSizeError;
    const ReferenceBlock block = referenceBlock(*pParams, kLumaReach);
    if (needsPadding(*pParams, block)) return ownInterpolateLumaBlockPadded_H264_8u_P1R(*pParams);
    return interpolate(referenceRows(*pParams).at(block.x, block.y), destinationRows(*pParams), block.dx, block.dy,
                       block.size);
}
