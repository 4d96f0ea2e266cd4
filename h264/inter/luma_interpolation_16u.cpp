// Quarter-sample luma prediction from pictures of 16-bit samples.
#include "core/samples.h"
#include "h264/inter/luma_positions.h"
#include "h264/inter/padding.h"

namespace zyn::h264 {
namespace {

// Eight columns in 16-bit lanes, for samples of up to 10 bits.
class NarrowLanes {
public:
    // Ten bits is the limit because the range of a lowered sum, -26614..26582 for samples up to
    // 1023, still fits a signed 16-bit lane. At eleven bits it would not.
    static constexpr int kColumns = 8, kDeepest = 10;

    ZYN_INLINE explicit NarrowLanes(int32_t largest) : largest_(splat16(largest)) {}

    ZYN_INLINE static __m128i load(const uint16_t* from) { return zyn::load<16>(from); }
    ZYN_INLINE static void store(uint16_t* to, __m128i samples) { zyn::store<16>(to, samples); }

    // The sum lies in -10230..42966, so it is lowered by kBias to fit.
    ZYN_INLINE static __m128i sixTaps(const Vectors<6>& taps) {
        // Computes outer + 5 * (4 * middle - inner). The product by itself may pass 32767, but
        // these additions wrap, so the excess cancels once the bias is in. Saturating additions
        // would break that.
        const __m128i outer = _mm_add_epi16(taps[0], taps[5]), inner = _mm_add_epi16(taps[1], taps[4]);
        const __m128i middle = _mm_add_epi16(taps[2], taps[3]);
        const __m128i fifth = _mm_sub_epi16(_mm_slli_epi16(middle, 2), inner);
        return _mm_add_epi16(_mm_add_epi16(outer, splat16(-kBias)), _mm_mullo_epi16(fifth, splat16(5)));
    }

    ZYN_INLINE __m128i half(__m128i sums) const {
        // The bias is a multiple of 32, so it survives the shift exactly as 512 and is added back
        // afterwards. With all samples 1023 the sum is 32736, lowered 16352, shifted 511, and 1023
        // again after the addition.
        return clamp16s(_mm_add_epi16(roundShift16<5>(sums), splat16(kBias / 32)), zero(), largest_);
    }

    ZYN_INLINE __m128i centre(const Vectors<6>& sums) const {
        // Lanes are paired so that one multiply-add applies two taps. The last pair is taken in
        // reverse, sums[5] before sums[4], so that it can use the same (1, -5) weights as the
        // first.
        const Halves first = interleave16(sums[0], sums[1]), middle = interleave16(sums[2], sums[3]);
        const Halves last = interleave16(sums[5], sums[4]);
        // There is no lower clamp here: negative results rely on pack16u() turning them into 0,
        // which leaves only the upper limit to apply.
        return _mm_min_epu16(pack16u({centreOfPairs(first.low, middle.low, last.low),
                                      centreOfPairs(first.high, middle.high, last.high)}),
                             largest_);
    }

private:
    static constexpr int kBias = 1 << 14;

    // The taps add up to 32, and so many times is the bias missing.
    ZYN_INLINE static __m128i centreOfPairs(__m128i first, __m128i middle, __m128i last) {
        // The second pass needs 32 bits, as its totals reach about 1.9 million even for 10-bit
        // samples.
        const __m128i outer =
            _mm_add_epi32(_mm_madd_epi16(first, pairs16(1, -5)), _mm_madd_epi16(last, pairs16(1, -5)));
        // Restores the bias and adds half of 1024 in one constant. With all samples 100 each
        // lowered sum is -13184, the weighted total -421888, and with the constant 102912, which
        // shifts down to 100.
        const __m128i rest = _mm_add_epi32(_mm_madd_epi16(middle, splat16(20)), splat32(32 * kBias + 512));
        return _mm_srai_epi32(_mm_add_epi32(outer, rest), 10);
    }

    __m128i largest_;
};

// Four columns in 32-bit lanes, for any samples. Filtered twice they stay below 2^27.
class WideLanes {
public:
    static constexpr int kColumns = 4;

    ZYN_INLINE explicit WideLanes(int32_t largest) : largest_(splat32(largest)) {}

    ZYN_INLINE static __m128i load(const uint16_t* from) { return widen16u(zyn::load<8>(from)).low; }
    // Packs the same vector twice only to fill both halves; the low 8 bytes are the four samples
    // that get written.
    ZYN_INLINE static void store(uint16_t* to, __m128i samples) { zyn::store<8>(to, pack16u({samples, samples})); }

    ZYN_INLINE static __m128i sixTaps(const Vectors<6>& taps) {
        const __m128i outer = _mm_add_epi32(taps[0], taps[5]), inner = _mm_add_epi32(taps[1], taps[4]);
        const __m128i middle = _mm_add_epi32(taps[2], taps[3]);
        const __m128i fifth = _mm_sub_epi32(_mm_slli_epi32(middle, 2), inner);
        // Multiplies by five as fifth + 4 * fifth, which avoids a 32-bit multiplication. With all
        // samples 100, fifth is 600 and the sum 200 + 600 + 2400 = 3200.
        return _mm_add_epi32(_mm_add_epi32(outer, fifth), _mm_slli_epi32(fifth, 2));
    }

    // The taps add up to 32, so one pass is scaled back by 5 bits and two passes by 10. centre()
    // rounds just once, because its inputs are the unrounded sums of the first pass.
    ZYN_INLINE __m128i half(__m128i sums) const { return toSamples<5>(sums); }
    ZYN_INLINE __m128i centre(const Vectors<6>& sums) const { return toSamples<10>(sixTaps(sums)); }

private:
    template <int Shift>
    ZYN_INLINE __m128i toSamples(__m128i sums) const {
        return clamp32s(roundShift32<Shift>(sums), zero(), largest_);
    }

    __m128i largest_;
};

// The filters for interpolateColumn(). A strip is one row of `Lanes`.
template <class Lanes>
struct WordFilters {
    static constexpr int kRows = 1, kRowsPerPass = 2;

    // Carried as an object because the largest sample is known only at run time; Down and Centre
    // each keep their own copy.
    Lanes lanes;

    ZYN_INLINE static __m128i load(Rows<const uint16_t> rows) { return Lanes::load(rows.first); }
    ZYN_INLINE static void store(Rows<uint16_t> rows, __m128i strip) { Lanes::store(rows.first, strip); }
    // Rounds halves up, so 3 and 4 give 4. It also suits the 32-bit lanes of WideLanes: their
    // upper halves are zero in both inputs and stay zero.
    ZYN_INLINE static __m128i average(__m128i a, __m128i b) { return _mm_avg_epu16(a, b); }

    ZYN_INLINE static __m128i sumsAcross(const uint16_t* row) {
        Vectors<6> taps;
        // Each tap is the whole strip loaded one column further on, so lane x of taps[2] is the
        // sample at x itself. The loads reach two samples to the left of the strip and three to
        // its right.
        ZYN_UNROLL
        for (int tap = 0; tap < 6; ++tap) taps[tap] = Lanes::load(row + tap - 2);
        return Lanes::sixTaps(taps);
    }

    ZYN_INLINE __m128i across(Rows<const uint16_t> rows) const { return lanes.half(sumsAcross(rows.first)); }

    // Vertical half samples, one row per call of next(). Consecutive calls must move down by
    // exactly one row, since five of the six rows come from the calls before.
    class Down {
    public:
        ZYN_INLINE Down(const WordFilters& filters, Rows<const uint16_t> rows) : lanes_(filters.lanes) {
            // Loads rows -2 to 2 only. The sixth slot still holds an initial zero, which the first
            // next() pushes out when it brings in row 3.
            ZYN_UNROLL
            for (int y = -2; y < 3; ++y) slideWindow(samples_, Lanes::load(rows[y]));
        }

        ZYN_INLINE __m128i next(Rows<const uint16_t> rows) {
            slideWindow(samples_, Lanes::load(rows[3]));
            return lanes_.half(Lanes::sixTaps(samples_));
        }

    private:
        Lanes lanes_;
        Vectors<6> samples_{};
    };

    // Samples half-way in both directions. The window holds unrounded horizontal sums instead of
    // samples, so each row is filtered horizontally once and then serves six vertical positions.
    class Centre {
    public:
        ZYN_INLINE Centre(const WordFilters& filters, Rows<const uint16_t> rows) : lanes_(filters.lanes) {
            ZYN_UNROLL
            for (int y = -2; y < 3; ++y) slideWindow(sums_, sumsAcross(rows[y]));
        }

        ZYN_INLINE __m128i next(Rows<const uint16_t> rows) {
            slideWindow(sums_, sumsAcross(rows[3]));
            return lanes_.centre(sums_);
        }

        // Gives the horizontal half samples from sums already in the window, without filtering
        // again. Row 0 is the row of the latest next() and row 1 the one below it, so next() has
        // to come first.
        ZYN_INLINE __m128i across(int row) const { return lanes_.half(sums_[2 + row]); }

    private:
        Lanes lanes_;
        Vectors<6> sums_{};
    };
};

// One kernel filters a single column of Lanes::kColumns samples over the full height. Flattening
// inlines the filters into it, so that the table call is the only indirect one.
template <class Lanes, int Dx, int Dy>
[[gnu::flatten]] void ownInterpolateLuma_H264_16u_C1R(Rows<const uint16_t> source, Rows<uint16_t> destination,
                                                      int height, Neighbour neighbour, Lanes lanes) {
    interpolateColumn<Dx, Dy>(WordFilters<Lanes>{lanes}, source, destination, height, neighbour);
}

template <class Lanes>
constexpr auto ownInterpolateLumaKernels_16u = generateTable<16>([](auto slot) {
    // Here dx selects the group of four and dy the entry, the reverse of the 8-bit table, and the
    // index in interpolateIn() must agree: dx 1 and dy 2 are slot 6. Whole-sample positions have
    // no separate copy kernel.
    constexpr int kDx = slot / 4, kDy = slot % 4;
    return &ownInterpolateLuma_H264_16u_C1R<Lanes, kernelDx(kDx), kernelDy(kDx, kDy)>;
});

template <class Lanes>
ZYN_INLINE void interpolateIn(Rows<const uint16_t> source, Rows<uint16_t> destination, int dx, int dy, ZynSize size,
                              int32_t bitDepth) {
    const auto kernel = ownInterpolateLumaKernels_16u<Lanes>[4 * dx + dy];
    // The width must be a multiple of kColumns, or the last column would write beyond the block.
    for (int x = 0; x < size.width; x += Lanes::kColumns)
        kernel(source.at(x, 0), destination.at(x, 0), size.height, neighbourOf(dx, dy), Lanes(largestSample(bitDepth)));
}

// Both sides are positive multiples of 4.
ZYN_INLINE ZynStatus interpolate(Rows<const uint16_t> source, Rows<uint16_t> destination, int dx, int dy, ZynSize size,
                                 int32_t bitDepth) {
    // Widths 4 and 12 take the wide lanes at any depth, as a narrow column would overrun them. A
    // 16-wide block is two narrow columns or four wide ones.
    if (bitDepth <= NarrowLanes::kDeepest && size.width % NarrowLanes::kColumns == 0)
        interpolateIn<NarrowLanes>(source, destination, dx, dy, size, bitDepth);
    else
        interpolateIn<WideLanes>(source, destination, dx, dy, size, bitDepth);
    return zynStatusOk;
}

constexpr int kLargestSide = 16;

ZYN_INLINE bool isPartition(ZynSize size) {
    const auto isSide = [](int32_t side) { return side == 16 || side == 8 || side == 4; };
    // A sum of 20 occurs only for 16x4 and 4x16, so those two are refused and seven sizes remain.
    return isSide(size.width) && isSide(size.height) && size.width + size.height != 16 + 4;
}

ZYN_INLINE ZynStatus check(const ZynFrameInterpolationParams16u* params) {
    if (anyNull(params) || anyNull(params->pSrc, params->pDst)) return zynStatusNullPointer;
    // One comparison covers both steps; for a positive width it also refuses zero and negative
    // ones.
    if (std::min(params->srcStep, params->dstStep) < params->roiSize.width) return zynStatusStepError;
    // The OR stays within 0..3 exactly when both values do: 1 | 4 is 5, and a negative value keeps
    // its sign bit.
    if (outside(params->dx | params->dy, 0, 3)) return zynStatusBadArgument;
    return isPartition(params->roiSize) ? zynStatusOk : zynStatusSizeError;
}

ZYN_INLINE ZynStatus interpolatePadded(Rows<const uint16_t> plane, const Area& picture, const ReferenceBlock& block,
                                       Rows<uint16_t> destination, int32_t bitDepth) {
    // Has to stay in scope until interpolate() returns, as the filters read from it.
    PaddedBlock<uint16_t, kLumaReach, kLargestSide, kLargestSide> padded;
    return interpolate(padded.fill(plane, picture, block), destination, block.dx, block.dy, block.size, bitDepth);
}

ZynStatus interpolateAtEdge(const ZynFrameInterpolationParams16u& params, const Area& picture) {
    // The source pointer already addresses the block, so the block sits at 0, 0 and the picture
    // area is given relative to it.
    return interpolatePadded(rowsOfSamples(params.pSrc, params.srcStep), picture,
                             referenceBlock(0, 0, params.dx, params.dy, params.roiSize, kLumaReach),
                             rowsOfSamples(params.pDst, params.dstStep), params.bitDepth);
}

// Out of line, so that a block inside the picture does not pay for the stack frame.
[[gnu::noinline]] ZynStatus ownInterpolateLumaBlockPadded_H264_16u_P1R(const ZynBlockInterpolationParams16u& params) {
    return interpolatePadded(referenceRows(params), pictureOf(params), referenceBlock(params, kLumaReach),
                             destinationRows(params), params.bitDepth);
}

// Callers fill these structures, so their layout is fixed at compile time: a moved field stops the
// build instead of being read from the wrong place. The offsets assume 8-byte pointers.
static_assert(sizeof(ZynBlockInterpolationParams16u) == 80 && offsetof(ZynBlockInterpolationParams16u, srcStep) == 16 &&
              offsetof(ZynBlockInterpolationParams16u, pDst) == 24 &&
              offsetof(ZynBlockInterpolationParams16u, dstStep) == 40 &&
              offsetof(ZynBlockInterpolationParams16u, frameSize) == 44 &&
              offsetof(ZynBlockInterpolationParams16u, blockSize) == 52 &&
              offsetof(ZynBlockInterpolationParams16u, blockX) == 60 &&
              offsetof(ZynBlockInterpolationParams16u, blockY) == 64 &&
              offsetof(ZynBlockInterpolationParams16u, mvX) == 68 &&
              offsetof(ZynBlockInterpolationParams16u, mvY) == 72 &&
              offsetof(ZynBlockInterpolationParams16u, bitDepth) == 76);
static_assert(sizeof(ZynFrameInterpolationParams16u) == 48 && offsetof(ZynFrameInterpolationParams16u, srcStep) == 8 &&
              offsetof(ZynFrameInterpolationParams16u, pDst) == 16 &&
              offsetof(ZynFrameInterpolationParams16u, dstStep) == 24 &&
              offsetof(ZynFrameInterpolationParams16u, dx) == 28 &&
              offsetof(ZynFrameInterpolationParams16u, dy) == 32 &&
              offsetof(ZynFrameInterpolationParams16u, roiSize) == 36 &&
              offsetof(ZynFrameInterpolationParams16u, bitDepth) == 44);

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniInterpolateLuma_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams) {
    if (const ZynStatus status = check(pParams)) return status;
    // Nothing is padded on this path, so the caller must provide readable samples around the
    // block, up to two before and three after it in each filtered direction.
    return interpolate(rowsOfSamples(pParams->pSrc, pParams->srcStep), rowsOfSamples(pParams->pDst, pParams->dstStep),
                       pParams->dx, pParams->dy, pParams->roiSize, pParams->bitDepth);
}

ZynStatus zyniInterpolateLumaTop_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams, int32_t outPixels) {
    // Must come before the dereference below, as it is also the null test.
    if (const ZynStatus status = check(pParams)) return status;
    return interpolateAtEdge(*pParams, pictureWithTopEdge(outPixels));
}

ZynStatus zyniInterpolateLumaBottom_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams, int32_t outPixels) {
    if (const ZynStatus status = check(pParams)) return status;
    return interpolateAtEdge(*pParams, pictureWithBottomEdge(outPixels, pParams->roiSize.height));
}

ZynStatus zyniInterpolateLumaBlock_H264_16u_P1R(const ZynBlockInterpolationParams16u* pParams) {
    if (anyNull(pParams) || anyNull(pParams->pSrc[0], pParams->pDst[0])) return zynStatusNullPointer;
    const ZynSize size = pParams->blockSize;
    // Looser than isPartition(): any multiples of 4 up to 16 pass, such as 12x8 or 16x4. The range
    // test excludes zero and negative sides, and the OR exposes a stray low bit of either side.
    if (outside(size.width, 4, kLargestSide) || outside(size.height, 4, kLargestSide) ||
        (size.width | size.height) % 4 != 0)
        return zynStatusSizeError;
    const ReferenceBlock block = referenceBlock(*pParams, kLumaReach);
    // Only blocks whose reference samples need padding pay for the copy; the others are filtered
    // straight from the picture.
    if (needsPadding(*pParams, block)) return ownInterpolateLumaBlockPadded_H264_16u_P1R(*pParams);
    return interpolate(referenceRows(*pParams).at(block.x, block.y), destinationRows(*pParams), block.dx, block.dy,
                       size, pParams->bitDepth);
}
