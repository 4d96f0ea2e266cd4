// What the luma and chroma deblocking filters share (ITU-T H.264, 8.7.2). A lane is one line across an edge.
#pragma once

#include "h264/inter/deblock_lanes.h"
#include "zynvc/h264/deblock.h"

namespace zyn::h264 {

inline constexpr int kEdgeSpacing = 4;
inline constexpr int kSegmentsPerEdge = 4;

// The arguments of a call

// `Bound` is wider than a sample where alpha and beta are passed by value.
template <class Sample, class Bound = Sample>
struct DeblockRequest {
    Rows<Sample> block;
    const Bound* alpha;
    const Bound* beta;
    const Sample* tc0;
    const uint8_t* strengths;
    SampleLanes<Sample> highest = SampleLanes<Sample>::all(SampleLanes<Sample>::kHighest);  // the largest sample value
};

ZYN_INLINE DeblockRequest<uint8_t> requestOf(const ZynDeblockEdgeParams& params) {
    return {{params.pSrcDst, params.srcDstStep}, params.pAlpha, params.pBeta, params.pThresholds, params.pBS};
}

ZYN_INLINE DeblockRequest<uint16_t> requestOf(const ZynDeblockEdgeParams16u& params) {
    const Rows<uint16_t> block = rowsOfSamples(params.pSrcDst, params.srcDstStep);
    const auto highest = SampleLanes<uint16_t>::broadcast(largestSample(params.bitDepth));
    return {block, params.pAlpha, params.pBeta, params.pThresholds, params.pBS, highest};
}

// The body of an export.
template <auto Kernel, class Params>
ZYN_INLINE ZynStatus deblock(const Params* params) {
    if (anyNull(params) || anyNull(params->pSrcDst, params->pAlpha, params->pBeta, params->pThresholds, params->pBS))
        return zynStatusNullPointer;
    Kernel(requestOf(*params));
    return zynStatusOk;
}

template <auto Kernel>
ZYN_INLINE ZynStatus deblock(const ZynDeblockEdgeParams& params) {
    return deblock<Kernel>(&params);
}

// Boundary strengths

// Which segments take the strong filter. The rules agree on a conforming stream.
enum class StrongRule {
    eachSegment,       // those of strength 4
    halfOfOuterEdge,   // a half of edge 0 whose two strengths are 4
    wholeOuterEdge,    // edge 0, if its four strengths are 4
    firstOfOuterEdge,  // edge 0, if its first strength is 4
    firstOfEachEdge,   // any edge whose first strength is 4
};

// Some of a block's segments, which are numbered 4 * edge + segment.
struct Segments {
    __m128i bytes;  // a mask
    int bits;       // the same, for branching

    ZYN_INLINE static int bitsOf(int edge, int edges) {
        return ((1 << kSegmentsPerEdge * edges) - 1) << kSegmentsPerEdge * edge;
    }
    ZYN_INLINE bool anyOn(int edge, int edges = 1) const { return bits & bitsOf(edge, edges); }

    // The mask of the lines of the segments from `first` on.
    template <class Sample, int LinesPerSegment>
    ZYN_INLINE SampleLanes<Sample> lines(int first) const {
        static constexpr auto kOrders =
            tabulate<uint8_t, 16 * 16>([](int i) { return i / 16 + i % 16 / (LinesPerSegment * int{sizeof(Sample)}); });
        return {_mm_shuffle_epi8(bytes, load<16>(&kOrders[16 * first]))};
    }
};

// The segments that take each filter.
struct Strengths {
    Segments normal, strong;

    ZYN_INLINE bool any() const { return normal.bits | strong.bits; }
    ZYN_INLINE bool anyOn(int edge, int edges = 1) const {
        return (normal.bits | strong.bits) & Segments::bitsOf(edge, edges);
    }
};

template <StrongRule Rule>
ZYN_INLINE Strengths classify(__m128i strengths) {
    const __m128i four = splat8(4);
    __m128i strong = _mm_cmpeq_epi8(strengths, four);
    if constexpr (Rule == StrongRule::halfOfOuterEdge) strong = _mm_cmpeq_epi16(strengths, four);
    if constexpr (Rule == StrongRule::wholeOuterEdge) strong = _mm_cmpeq_epi32(strengths, four);
    if constexpr (Rule == StrongRule::firstOfOuterEdge || Rule == StrongRule::firstOfEachEdge)
        strong = _mm_shuffle_epi8(strong, _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));

    // Masking the bits as well lets the compiler drop the strong filter from the inner edges.
    constexpr bool kOuterOnly = Rule != StrongRule::eachSegment && Rule != StrongRule::firstOfEachEdge;
    if constexpr (kOuterOnly) strong = _mm_and_si128(strong, _mm_setr_epi32(-1, 0, 0, 0));
    const __m128i normal = _mm_cmpeq_epi8(_mm_or_si128(_mm_cmpeq_epi8(strengths, zero()), strong), zero());
    return {{normal, _mm_movemask_epi8(normal)}, {strong, _mm_movemask_epi8(strong) & (kOuterOnly ? 0xF : 0xFFFF)}};
}

// Thresholds

template <class Sample>
struct Threshold {
    SampleLanes<Sample> value;
    SampleLanes<Sample> tooHigh = {zero()};  // not 0 if the threshold exceeds a lane, as only an 8-bit MBAFF one can

    ZYN_INLINE static Threshold of(uint32_t value) {
        return {SampleLanes<Sample>::broadcast(value), SampleLanes<Sample>::all(value > SampleLanes<Sample>::kHighest)};
    }

    // Not 0 where the difference is below the threshold.
    ZYN_INLINE SampleLanes<Sample> margin(SampleLanes<Sample> difference) const {
        return subtractSaturated(value, difference) | tooHigh;
    }

    ZYN_INLINE SampleLanes<Sample> reachedBy(SampleLanes<Sample> difference) const {
        return isZero(margin(difference));
    }
};

template <class Sample>
struct EdgeLimits {
    Threshold<Sample> alpha, beta;
    SampleLanes<Sample> highest;
};

template <class Sample, class Bound>
ZYN_INLINE EdgeLimits<Sample> limitsOfEdge(const DeblockRequest<Sample, Bound>& request, int edge) {
    return {Threshold<Sample>::of(request.alpha[edge != 0]), Threshold<Sample>::of(request.beta[edge != 0]),
            request.highest};
}

// Steps of the filters

// The two samples on each side of an edge.
template <class Sample>
struct Lines {
    SampleLanes<Sample> p1, p0, q0, q1;
};

// 0 in the lines whose steps are too large for coding to have caused them. No filter touches those.
template <class Sample>
ZYN_INLINE SampleLanes<Sample> blockyLines(const Lines<Sample>& lines, const EdgeLimits<Sample>& limits) {
    const auto slope = greater(distance(lines.p1, lines.p0), distance(lines.q1, lines.q0));
    return lesser(limits.alpha.margin(distance(lines.p0, lines.q0)), limits.beta.margin(slope));
}

// Adds to p0, and takes from q0, (4 * (q0 - p0) + (p1 - q1) + 4) >> 3 limited to -tc..tc.
template <class Sample>
ZYN_INLINE void moveByDelta(Lines<Sample>& lines, SampleLanes<Sample> tc, SampleLanes<Sample> skipped,
                            SampleLanes<Sample> highest) {
    using Vector = SampleLanes<Sample>;
    // With d = q0 - p0 and e = p1 - q1, the amount is (d >> 1) + (((e >> 2) + (d & 1) + 1) >> 1). Averages form both
    // terms with a bias, given here in eighths of a lane's range, so that neither overflows.
    constexpr int kEighth = (Vector::kHighest + 1) / 8;
    const auto halfD = averageUp(lines.q0, ~lines.p0);                                               // bias 4
    const auto quarterE = averageUp(averageUp(lines.p1, ~lines.q1), Vector::all(Vector::kHighest));  // bias 6
    const auto rest = averageUp(quarterE, (lines.p0 ^ lines.q0) & Vector::all(1));                   // bias 3
    const auto minusRest = Vector::all(7 * kEighth) - rest;                                          // bias 4

    const auto limit = zeroWhere(skipped, tc);
    const auto up = lesser(subtractSaturated(halfD, minusRest), limit);
    const auto down = lesser(subtractSaturated(minusRest, halfD), limit);
    lines.p0 = addSaturated(subtractSaturated(lines.p0, down), up);
    lines.q0 = addSaturated(subtractSaturated(lines.q0, up), down);
    if constexpr (!Vector::kBytes) {
        lines.p0 = lesser(lines.p0, highest | skipped);
        lines.q0 = lesser(lines.q0, highest | skipped);
    }
}

// (2 * p1 + p0 + q1 + 2) >> 2: the strong filter's p0 where it changes no other sample.
template <class Sample>
ZYN_INLINE SampleLanes<Sample> threeTaps(SampleLanes<Sample> p1, SampleLanes<Sample> p0, SampleLanes<Sample> q1) {
    return {lowPass<Sample>(p0.bits, p1.bits, q1.bits)};
}

}  // namespace zyn::h264
