// Deinterlacing that moves from a vertical median to an edge-directed estimate as motion grows.
#include <cmath>

#include "postproc/deinterlace/field.h"
#include "zynvc/postproc.h"

// Pins the layout to an 8-byte pointer and four 32-bit fields without padding, 24 bytes in all. A
// build with 4-byte pointers stops here.
static_assert(sizeof(ZynDeinterlaceBlendState) == 24 && offsetof(ZynDeinterlaceBlendState, pWeight) == 0 &&
              offsetof(ZynDeinterlaceBlendState, slope) == 8 && offsetof(ZynDeinterlaceBlendState, intercept) == 12 &&
              offsetof(ZynDeinterlaceBlendState, upperBound) == 16 &&
              offsetof(ZynDeinterlaceBlendState, lowerBound) == 20);

namespace zyn::postproc {
namespace {

// The index is a motion value, which is an 8-bit difference of samples.
constexpr int kIndices = 256, kLastIndex = kIndices - 1;
// Weights are in units of 1/256: at 256 the result is the spatial estimate alone, at 0 the median
// alone.
constexpr int64_t kWholeWeight = 256;
constexpr int64_t kLargestClimb = 32767;

// See ZynDeinterlaceBlendState. Slopes stay below 2^25 and intercepts within 2^56.
struct Ramp {
    int64_t slope, intercept, upperBound, lowerBound;

    // The upper bound is tested first, and Blender keeps the same order. Between the bounds, both
    // included, the line itself gives a weight from 0 to 256.
    uint16_t weight(int index) const {
        if (index > upperBound) return kWholeWeight;
        return index < lowerBound ? 0 : uint16_t(intercept + slope * index);
    }
};

// The thresholds and the weights are sorted, and the weights lie in -32768..32767.
Ramp makeRamp(const int32_t* thresholds, const double* weights) {
    const int64_t low = thresholds[0], high = thresholds[1];
    // Equal thresholds would divide by zero below, so they make a step instead. With both at 10
    // the bounds are 9 and 10: index 9 gives 0 and index 10 gives 256. The limit keeps the upper
    // bound within 32 bits.
    if (low == high) return {0, 0, std::max<int64_t>(low - 1, INT32_MIN), low};

    // With thresholds 10 and 20 and weights 0 and 1, the gradient is 0.1 and the start -1, which
    // gives a slope of 26 and an intercept of -256.
    const double gradient = (weights[1] - weights[0]) / double(high - low);
    const double start = weights[1] - double(high) * gradient;
    auto slope = int64_t(kWholeWeight * gradient + 0.5);  // NOLINT(bugprone-incorrect-roundings): never negative
    // The cast cuts off the fraction, so the half has to carry the sign of the value to round to
    // the nearest.
    auto intercept = int64_t(kWholeWeight * start + (start > 0 ? 0.5 : -0.5));
    // The line starts above full weight and never falls, so the weight is 256 for every index.
    if (intercept > kWholeWeight) return {0, kWholeWeight, kLastIndex, 0};
    const int64_t top = std::min(intercept + slope * kLastIndex, kWholeWeight);
    // Even the last index is below zero. A lower bound of 256 then gives every index the weight 0.
    if (top < 0) return {0, 0, kLastIndex, kIndices};
    // A flat line has one weight throughout, and must leave before the divisions by the slope.
    if (slope == 0) return {0, intercept, kLastIndex, 0};

    // A line that climbs too far is anchored higher and aimed at its upper point again, provided that it still rises.
    if (top - intercept > kLargestClimb && high != 0) {
        // Thresholds 200 and 201 with weights 0 and 1 give slope 256 and intercept -51200, a climb
        // of 51456 to the top of 256. The anchor becomes -32511 and the slope 32767 / 201 = 163.
        // Index 200 then weighs 89 instead of 0, and index 201 weighs 252 instead of 256.
        const int64_t anchor = top - kLargestClimb;
        const auto gentler = int64_t((kWholeWeight * weights[1] - double(anchor)) / double(high));
        if (gentler >= 1) {
            slope = gentler;
            intercept = anchor;
        }
    }
    // The bounds are the last index whose weight is at most 256 and the first whose weight is
    // certain to be above 0. Slope 26 and intercept -256 give 512 / 26 = 19 and 256 / 26 + 1 = 10,
    // with weights from 4 to 238 between them.
    return {slope, intercept, std::min<int64_t>((kWholeWeight - intercept) / slope, kLastIndex),
            intercept < 0 ? -intercept / slope + 1 : 0};
}

// The ramp in vectors. Its 16-bit lanes wrap, which is exact between the bounds; beyond them they are not used.
class Blender {
public:
    // An upper bound of 19 becomes the limit 20, as the comparison is a strict one. Capping at 255
    // before adding 1 keeps the sum from overflowing.
    explicit Blender(const ZynDeinterlaceBlendState& state)
        : slope_(splat16(state.slope)),
          intercept_(splat16(state.intercept)),
          onlyMedian_(state.lowerBound),
          someMedian_(std::min(state.upperBound, kLastIndex) + 1) {}

    ZYN_INLINE __m128i operator()(__m128i motion, __m128i spatial, __m128i median) const {
        const Halves i = widen(motion), s = widen(spatial), m = widen(median);
        const __m128i blended = pack8u({blend(i.low, s.low, m.low), blend(i.high, s.high, m.high)});
        // The outer choice takes the spatial estimate above the upper bound, whatever the lower
        // bound says, as Ramp::weight() does.
        return selectBytes(someMedian_(motion), selectBytes(onlyMedian_(motion), median, blended), spatial);
    }

private:
    // Computes (256 * median + (spatial - median) * weight) / 256, rounded down. Median 100,
    // spatial 60 and weight 128 give 25600 - 5120 = 20480, hence 80. The product may wrap, but the
    // true sum lies in 0..65280, so its low 16 bits are exact. The shift must be unsigned, because
    // sums above 32767 have the top bit set.
    ZYN_INLINE __m128i blend(__m128i motion, __m128i spatial, __m128i median) const {
        const __m128i weight = _mm_add_epi16(_mm_mullo_epi16(motion, slope_), intercept_);
        const __m128i change = _mm_mullo_epi16(_mm_sub_epi16(spatial, median), weight);
        return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(median, 8), change), 8);
    }

    __m128i slope_, intercept_;
    Below onlyMedian_, someMedian_;
};

// One row of the median of three planes: a frame, and the same frame a row higher and a row lower.
ZYN_INLINE void ownMedian3Planes_8u_C1R(Rows<const uint8_t> source, uint8_t* out, int width) {
    filterRowVertically(source, out, width, [](auto... rows) { return median8u(rows...); });
}

struct Frames {
    Rows<const uint8_t> previous, current, next;
    Rows<const uint8_t> nearest;  // the previous or the next: the one whose rebuilt field is nearer in time
};

// Motion is the larger of two measures: the change of the sample itself against the nearest frame,
// and the mean change of the kept rows above and below against both other frames. Kept changes of
// 10 and 20 above and 5 and 6 below average to 15 and 6, then to 11; with a change of 8 in the
// sample itself, the motion is 11. The caller supplies `spatial`, since the end columns need
// another estimate.
template <int Count>
ZYN_INLINE __m128i blendSpan(Span<Count> span, const Frames& frames, int y, __m128i spatial, const Blender& blender) {
    const auto keptMotion = [&](int row, __m128i sample) {
        return _mm_avg_epu8(absDiff8u(span.load(frames.previous[row]), sample),
                            absDiff8u(span.load(frames.next[row]), sample));
    };
    const __m128i above = span.load(frames.current[y - 1]), below = span.load(frames.current[y + 1]);
    const __m128i sample = span.load(frames.current[y]);
    const __m128i motion = _mm_max_epu8(absDiff8u(sample, span.load(frames.nearest[y])),
                                        _mm_avg_epu8(keptMotion(y - 1, above), keptMotion(y + 1, below)));
    return blender(motion, spatial, median8u(above, below, sample));
}

}  // namespace
}  // namespace zyn::postproc

using namespace zyn;
using namespace zyn::postproc;

ZynStatus zyniDeinterlaceBlendInitAlloc_8u_C1(ZynSize roiSize, int32_t pThreshold[2], double pSpatialWeight[2],
                                              ZynDeinterlaceBlendState** ppState) {
    if (anyNull(ppState, pThreshold, pSpatialWeight)) return zynStatusNullPointer;
    if (roiSize.width < 3 || roiSize.height < 3) return zynStatusSizeError;
    // A NaN would pass through the sorting and clamping below, and its conversion to an integer is
    // undefined.
    if (std::isnan(pSpatialWeight[0]) || std::isnan(pSpatialWeight[1])) return zynStatusBadArgument;
    // Sorting and clamping happen in the caller's own arrays, which hold the adjusted values
    // afterwards.
    if (pThreshold[0] > pThreshold[1]) std::swap(pThreshold[0], pThreshold[1]);
    if (pSpatialWeight[0] > pSpatialWeight[1]) std::swap(pSpatialWeight[0], pSpatialWeight[1]);
    for (const int i : {0, 1}) pSpatialWeight[i] = std::clamp<double>(pSpatialWeight[i], INT16_MIN, INT16_MAX);

    ZynDeinterlaceBlendState* state = *ppState = allocate<ZynDeinterlaceBlendState>(1);
    if (!state) return zynStatusNoMemory;
    const Ramp ramp = makeRamp(pThreshold, pSpatialWeight);
    *state = {ownMalloc_16u(2 * kIndices), int32_t(ramp.slope), int32_t(ramp.intercept), int32_t(ramp.upperBound),
              int32_t(ramp.lowerBound)};
    // *ppState already holds the state here, and zyniDeinterlaceBlendFree_8u_C1 can release it, as
    // it accepts a null table.
    if (!state->pWeight) return zynStatusNoMemory;
    // The first 256 entries weigh the spatial estimate and the next 256 the median; the two for
    // one index add up to 256.
    for (int i = 0; i < kIndices; ++i) {
        state->pWeight[i] = ramp.weight(i);
        state->pWeight[kIndices + i] = uint16_t(kWholeWeight - ramp.weight(i));
    }
    return zynStatusOk;
}

ZynStatus zyniDeinterlaceBlendFree_8u_C1(ZynDeinterlaceBlendState* pState) {
    if (anyNull(pState)) return zynStatusNullPointer;
    // The table has to go first, because its only pointer is inside the state.
    if (pState->pWeight) ownFree(std::exchange(pState->pWeight, nullptr));
    ownFree(pState);
    return zynStatusOk;
}

ZynStatus zyniDeinterlaceBlend_8u_C1(const uint8_t* const pSrc[3], int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                     ZynSize roiSize, int32_t firstField, int32_t keptField, int32_t copyKept,
                                     const ZynDeinterlaceBlendState* pState) {
    if (anyNull(pSrc, pDst, pState) || anyNull(pSrc[0], pSrc[1], pSrc[2], pState->pWeight)) return zynStatusNullPointer;
    if (roiSize.width < 3 || roiSize.height < 3) return zynStatusSizeError;
    // If the kept field is the first in time, the other field of the previous frame is one field
    // away and that of the next frame three; otherwise it is the reverse.
    const Frames frames{
        {pSrc[0], srcStep}, {pSrc[1], srcStep}, {pSrc[2], srcStep}, {pSrc[keptField == firstField ? 0 : 2], srcStep}};
    const Rows<uint8_t> destination{pDst, dstStep};
    const Blender blender(*pState);
    const int width = roiSize.width;

    // A first or last row of the other field is copied, so the callback can read rows y - 1 and y
    // + 1.
    rebuildField(frames.current, destination, roiSize, {keptField, copyKept != 0}, [&](int y) {
        const uint8_t *above = frames.current[y - 1], *below = frames.current[y + 1], *ends = keptField ? below : above;
        uint8_t* out = destination[y];
        // No motion value can be at or below a negative upper bound, so the whole row is spatial.
        // In the opposite case on the next line, each value is below the lower bound and the row
        // is all median.
        if (pState->upperBound < 0) return edgeDirectedRow(above, below, ends, out, width);
        if (pState->lowerBound > kLastIndex) return ownMedian3Planes_8u_C1R(frames.current.at(0, y), out, width);

        // The edge-directed mean reads one column on each side, so the first and last columns are
        // left to the loop below, which takes the sample of the row `ends` as their spatial
        // estimate.
        forEachSpan(1, width - 1, [&](auto span) {
            span.store(out, blendSpan(span, frames, y, edgeDirectedMean(span, above, below), blender));
        });
        for (const Span<1> end : {Span<1>{0}, Span<1>{width - 1}})
            end.store(out, blendSpan(end, frames, y, end.load(ends), blender));
    });
    return zynStatusOk;
}
