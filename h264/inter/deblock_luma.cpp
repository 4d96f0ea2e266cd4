// The deblocking filter for luma. It is written for horizontal edges; vertical ones are filtered in a transposed copy.
#include "h264/inter/deblock.h"
#include "h264/inter/edge_columns.h"

namespace zyn::h264 {
namespace {

// Smooths in place the edges of a 16x16 luma macroblock, at rows or columns 0, 4, 8 and 12. The
// horizontal kernel works on the picture itself; the vertical one turns columns into rows, runs
// the same filterEdges and turns them back. On each edge the strong filter runs before the normal
// one, and masks keep both to their own segments. Edges must go in ascending order, since a filter
// may read samples that the edge before it changed. The MBAFF kernels put a single edge of eight
// lines through the same filterEdge.
constexpr int kSize = 16;  // of a macroblock
constexpr int kEdges = kSize / kEdgeSpacing;
constexpr int kReach = 4;  // samples read on each side of an edge

// p1 after the normal filter.
template <class Sample>
ZYN_INLINE SampleLanes<Sample> secondSample(SampleLanes<Sample> p2, SampleLanes<Sample> p1, SampleLanes<Sample> middle,
                                            SampleLanes<Sample> limit) {
    // Clamps (p2 + middle) >> 1 to within `limit` of p1. With p2 = 60, p1 = 70, middle = 90 and
    // limit 3, the 75 becomes 73. A limit of 0 returns p1. The result cannot exceed the largest
    // input sample, so no clamp to the bit depth is needed.
    return lesser(greater(averageDown(p2, middle), subtractSaturated(p1, limit)), addSaturated(p1, limit));
}

// Filters a vector of lines whose q0 is in row 0 of `edge` (8.7.2.3).
template <class Sample>
ZYN_INLINE void filterNormal(Rows<Sample> edge, const EdgeLimits<Sample>& limits, SampleLanes<Sample> selected,
                             SampleLanes<Sample> tc0) {
    using Vector = SampleLanes<Sample>;
    // All rows are loaded before the first store, because moveByDelta still needs the old p1 and
    // q1.
    Lines<Sample> lines = {Vector::from(edge[-2]), Vector::from(edge[-1]), Vector::from(edge[0]),
                           Vector::from(edge[1])};
    const Vector p2 = Vector::from(edge[-3]), q2 = Vector::from(edge[2]);
    const Vector skipped = isZero(blockyLines(lines, limits) & selected);
    // A side is rough where its third sample differs from its first by beta or more. Its second
    // sample then stays, and tc is one smaller: with tc0 = 3 and only the p side rough, tc is 3 +
    // 2 - 1 = 4.
    const Vector roughP = limits.beta.reachedBy(distance(p2, lines.p0));
    const Vector roughQ = limits.beta.reachedBy(distance(q2, lines.q0));

    const Vector middle = averageUp(lines.p0, lines.q0), limit = zeroWhere(skipped, tc0);
    secondSample(p2, lines.p1, middle, zeroWhere(roughP, limit)).storeAt(edge[-2]);
    secondSample(q2, lines.q1, middle, zeroWhere(roughQ, limit)).storeAt(edge[1]);

    // A mask counts as -1.
    moveByDelta(lines, tc0 + Vector::all(2) + roughP + roughQ, skipped, limits.highest);
    lines.p0.storeAt(edge[-1]);
    lines.q0.storeAt(edge[0]);
}

// sum >> Shift for a sum that has wrapped. `estimate` is the result or one more, and the sum's low bits tell which.
template <int Shift, class Sample>
ZYN_INLINE SampleLanes<Sample> exactQuotient(SampleLanes<Sample> estimate, SampleLanes<Sample> sum) {
    // If the lowest bits of estimate and quotient differ, the estimate is one too high. Wrapping
    // leaves bit `Shift` of the sum intact. The 16-bit shift also moves bits between bytes, but
    // the mask keeps only bit 0, which comes from the same lane.
    return estimate - ((estimate ^ SampleLanes<Sample>{_mm_srli_epi16(sum.bits, Shift)}) & SampleLanes<Sample>::all(1));
}

// The strong filter on the side whose p0..p3 are rows 0..3 of `side`. Lines that are `steep` across the edge, or
// rough on this side, change only in p0.
template <class Sample>
ZYN_INLINE void filterStrongSide(Rows<Sample> side, const Lines<Sample>& lines, const Threshold<Sample>& beta,
                                 SampleLanes<Sample> skipped, SampleLanes<Sample> steep) {
    using Vector = SampleLanes<Sample>;
    // For the q side the caller passes the lines mirrored, so p1 and p0 here are then q1 and q0 of
    // the edge.
    const auto [p1, p0, q0, q1] = lines;
    const Vector p2 = Vector::from(side[2]), p3 = Vector::from(side[3]);
    const Vector two = Vector::all(2), middle = averageUp(p0, q0);
    // The sums may wrap, as exactQuotient allows. newP0 adds both, so `two` counts twice and gives
    // its rounding term of 4.
    const Vector sumOfThree = p1 + (p0 + q0 + two), sumOfFour = p2 + sumOfThree;

    const Vector newP0 =
        exactQuotient<3>(averageUp(averageUp(averageUp(p2, q1), p1), middle), sumOfFour + sumOfThree + q1);
    // With p2 = 11, p1 = 12, p0 = 14 and q0 = 20 the averages give 12, 17 and then 15. The sum is
    // 59, and 59 >> 2 is 14; 15 is odd and 14 even, so one is taken off.
    const Vector newP1 = exactQuotient<2>(averageUp(averageUp(p2, p1), middle), sumOfFour);
    // The corrected newP1 already holds a quarter of p2 + p1 + p0 + q0, so averaging it in gives
    // each of them its eighth.
    const Vector newP2 = exactQuotient<3>(averageUp(averageUp(p3, p2), newP1), (p3 + p2) + (p3 + p2) + sumOfFour + two);

    const Vector rough = skipped | steep | beta.reachedBy(distance(p2, p0));
    // Three outcomes for p0: unchanged if skipped, three taps if only steep or rough, and the long
    // filter otherwise.
    choose(rough, choose(skipped, p0, threeTaps(p1, p0, q1)), newP0).storeAt(side[0]);
    choose(rough, p1, newP1).storeAt(side[1]);
    choose(rough, p2, newP2).storeAt(side[2]);
}

// 8.7.2.4.
template <class Sample>
ZYN_INLINE void filterStrong(Rows<Sample> edge, const EdgeLimits<Sample>& limits, uint32_t alpha,
                             SampleLanes<Sample> selected) {
    using Vector = SampleLanes<Sample>;
    // Loaded before either side is stored, since the second call needs the old p0 and p1.
    const Vector p1 = Vector::from(edge[-2]), p0 = Vector::from(edge[-1]);
    const Vector q0 = Vector::from(edge[0]), q1 = Vector::from(edge[1]);
    const Vector skipped = isZero(blockyLines({p1, p0, q0, q1}, limits) & selected);
    // With alpha = 40 the bound is 12: a step of 12 or more across the edge gets the short filter
    // on both sides.
    const Vector steep = Threshold<Sample>::of((alpha >> 2) + 2).reachedBy(distance(p0, q0));
    // The negative step makes rows 0..3 of `side` the rows -1..-4 of the edge, so one function
    // serves both sides.
    filterStrongSide<Sample>({edge[-1], -edge.step}, {p1, p0, q0, q1}, limits.beta, skipped, steep);
    filterStrongSide<Sample>(edge, {q1, q0, p0, p1}, limits.beta, skipped, steep);
}

// Filters horizontal edge `edge`, of `Length` lines, which lies above row 0 of `rows`.
template <int Length, class Sample>
ZYN_INLINE void filterEdge(Rows<Sample> rows, int edge, const EdgeLimits<Sample>& limits, uint32_t alpha,
                           const Sample* tc0, const Strengths& strengths) {
    using Vector = SampleLanes<Sample>;
    constexpr int kLinesPerSegment = Length / kSegmentsPerEdge;
    // A vector holds 4 segments, or 2 where 16 lines of 16-bit samples need two vectors; x = 8
    // then starts at segment 2.
    constexpr int kSegments = std::min(Length, Vector::kCount) / kLinesPerSegment;  // in a vector
    if (strengths.strong.anyOn(edge)) {
        for (int x = 0; x < Length; x += Vector::kCount) {
            const int first = kSegmentsPerEdge * edge + x / kLinesPerSegment;
            filterStrong(rows.at(x, 0), limits, alpha, strengths.strong.lines<Sample, kLinesPerSegment>(first));
        }
    }
    // Loads the rows again after the strong filter has stored them. Strong lines are not selected
    // here and go back as they are.
    if (strengths.normal.anyOn(edge)) {
        ZYN_UNROLL
        for (int x = 0; x < Length; x += Vector::kCount) {
            const int first = kSegmentsPerEdge * edge + x / kLinesPerSegment;
            filterNormal(rows.at(x, 0), limits, strengths.normal.lines<Sample, kLinesPerSegment>(first),
                         Vector::template spread<kSegments, kLinesPerSegment>(tc0 + first));
        }
    }
}

template <class Sample>
ZYN_INLINE void filterEdges(Rows<Sample> block, const DeblockRequest<Sample>& request, const Strengths& strengths) {
    const auto outer = limitsOfEdge(request, 0);
    // If edge 0 is idle, filterEdge touches no row, so nothing above the block is read.
    filterEdge<kSize>(block, 0, outer, request.alpha[0], request.tc0, strengths);
    const auto inner = limitsOfEdge(request, 1);
    for (int edge = 1; edge < kEdges; ++edge)
        filterEdge<kSize>(block.at(0, kEdgeSpacing * edge), edge, inner, request.alpha[1], request.tc0, strengths);
}

template <StrongRule Rule, class Sample>
ZYN_INLINE void ownFilterDeblockingLumaHorEdge(const DeblockRequest<Sample>& request) {
    filterEdges(request.block, request, classify<Rule>(load<16>(request.strengths)));
}

// Copies `Width` columns of a macroblock to as many rows, and back.
template <int Width, class Sample>
ZYN_INLINE void columnsToRows(Rows<Sample> columns, Rows<Sample> rows) {
    constexpr int kHeight = SampleLanes<Sample>::kCount;
    // One round of 16 rows for 8-bit samples and two rounds of 8 for 16-bit ones. The sample in
    // column x of line y goes to row x, position y.
    for (int y = 0; y < kSize; y += kHeight)
        storeRows<16>(rows.at(y, 0), loadColumns<Width, kHeight>(columns.at(0, y)));
}

template <int Width, class Sample>
ZYN_INLINE void rowsToColumns(Rows<Sample> rows, Rows<Sample> columns) {
    constexpr int kHeight = SampleLanes<Sample>::kCount;
    for (int y = 0; y < kSize; y += kHeight)
        storeColumns<Width, kHeight>(columns.at(0, y), loadRows<16, Width>(rows.at(y, 0)));
}

template <StrongRule Rule, class Sample>
ZYN_INLINE void ownFilterDeblockingLumaVerEdge(const DeblockRequest<Sample>& request) {
    const Strengths strengths = classify<Rule>(load<16>(request.strengths));
    if (!strengths.any()) return;

    // Twenty rows: four for the columns left of the macroblock and sixteen for its own. The rows
    // are vectors wide and aligned.
    alignas(16) Sample samples[(kReach + kSize) * kSize];
    const Rows<Sample> block = request.block, transposed = rowsOfSamples(samples, kSize).at(0, kReach);
    // An idle edge 0 may be the picture's border. The left columns are then neither copied nor
    // written back, and their rows in the buffer stay unset, which no inner edge notices: edge 1
    // reads from row 0 on.
    if (strengths.anyOn(0)) columnsToRows<kReach>(block.at(-kReach, 0), transposed.at(0, -kReach));
    for (int x = 0; x < kSize; x += 8) columnsToRows<8>(block.at(x, 0), transposed.at(0, x));
    filterEdges(transposed, request, strengths);
    if (strengths.anyOn(0)) rowsToColumns<kReach>(transposed.at(0, -kReach), block.at(-kReach, 0));
    for (int x = 0; x < kSize; x += 8) rowsToColumns<8>(transposed.at(0, x), block.at(x, 0));
}

template <class Sample, class Bound = Sample>
ZYN_INLINE void filterMbaffEdge(const DeblockRequest<Sample, Bound>& request) {
    constexpr int kHeight = kSize / 2, kWidth = 2 * kReach;
    const Strengths strengths = classify<StrongRule::eachSegment>(load<kSegmentsPerEdge>(request.strengths));
    if (request.alpha[0] == 0 || !strengths.any()) return;

    // Rows are a full vector wide although 8-bit samples fill only half, because filterEdge loads
    // and stores whole vectors.
    alignas(16) Sample samples[kWidth * SampleLanes<Sample>::kCount];
    storeBlock(samples, loadColumns<kWidth, kHeight>(request.block.at(-kReach, 0)));
    filterEdge<kHeight>(rowsOfSamples(samples, SampleLanes<Sample>::kCount).at(0, kReach), 0, limitsOfEdge(request, 0),
                        request.alpha[0], request.tc0, strengths);
    storeColumns<kWidth, kHeight>(request.block.at(-kReach, 0), loadBlock<kWidth>(samples));
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                        const uint8_t* pBeta, const uint8_t* pThresholds,
                                                        const uint8_t* pBS) {
    // Strengths 4, 4, 3, 3 on edge 0 filter its upper half strongly and its lower half normally.
    return deblock<ownFilterDeblockingLumaVerEdge<StrongRule::halfOfOuterEdge, uint8_t>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                        const uint8_t* pBeta, const uint8_t* pThresholds,
                                                        const uint8_t* pBS) {
    // Unlike the vertical edges, 4, 4, 3, 3 here takes the normal filter along the whole of edge
    // 0.
    return deblock<ownFilterDeblockingLumaHorEdge<StrongRule::wholeOuterEdge, uint8_t>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, uint32_t alpha,
                                                              uint32_t beta, const uint8_t* pThresholds,
                                                              const uint8_t* pBS) {
    if (anyNull(pSrcDst, pThresholds, pBS)) return zynStatusNullPointer;
    // The request points at the two parameters, which is enough because the kernel reads only
    // index 0.
    filterMbaffEdge<uint8_t, uint32_t>({{pSrcDst, srcDstStep}, &alpha, &beta, pThresholds, pBS});
    return zynStatusOk;
}

ZynStatus zyniFilterDeblockingLumaVerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    // Each segment goes by its own strength, so a 4 on an inner edge selects the strong filter
    // too.
    return deblock<ownFilterDeblockingLumaVerEdge<StrongRule::eachSegment, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingLumaHorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    return deblock<ownFilterDeblockingLumaHorEdge<StrongRule::eachSegment, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingLumaVerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    // Reads four strengths and up to four tc0 values, each for two lines.
    return deblock<filterMbaffEdge<uint16_t>>(pParams);
}
