// The deblocking filter for chroma. No edge reads a sample that another changes, so they go in any order, or at once.
#include "h264/inter/deblock.h"
#include "h264/inter/edge_columns.h"

// Smooths the block edges of one chroma block in place. An export that filters packs its arguments
// into a request, whose strengths become one mask for the strong filter and one for the normal
// filter. The kernel for an edge direction then walks the edges, skips idle vectors and hands the
// rest to filterLines with a place object, which gathers p1, p0, q0 and q1 into vectors and puts
// the results back. The arithmetic is thus written once for both directions, both sample sizes and
// interleaved planes.
static_assert(sizeof(ZynDeblockEdgeParams) == 48 && offsetof(ZynDeblockEdgeParams, srcDstStep) == 8 &&
              offsetof(ZynDeblockEdgeParams, pAlpha) == 16 && offsetof(ZynDeblockEdgeParams, pBeta) == 24 &&
              offsetof(ZynDeblockEdgeParams, pThresholds) == 32 && offsetof(ZynDeblockEdgeParams, pBS) == 40);
// Callers pass these structs by pointer, so the offsets are part of the interface: a member that
// moved would be read from the wrong place. They hold only where pointers take 8 bytes.
static_assert(sizeof(ZynDeblockEdgeParams16u) == 56 && offsetof(ZynDeblockEdgeParams16u, srcDstStep) == 8 &&
              offsetof(ZynDeblockEdgeParams16u, pAlpha) == 16 && offsetof(ZynDeblockEdgeParams16u, pBeta) == 24 &&
              offsetof(ZynDeblockEdgeParams16u, pThresholds) == 32 && offsetof(ZynDeblockEdgeParams16u, pBS) == 40 &&
              offsetof(ZynDeblockEdgeParams16u, bitDepth) == 48);

namespace zyn::h264 {
namespace {

constexpr int kWidth = 8;  // of a block; its height is 8 in 4:2:0 and 16 in 4:2:2

// Places from which p1, p0, q0 and q1 of a vector of lines are read, and to which p0 and q0 go back. Each is given by
// the position of its first line's q0.

template <class Sample>
struct HorizontalEdge {
    Rows<Sample> rows;

    // The 16 bytes of a row are 8 Cb and Cr pairs or 8 samples of 16 bits, which is a whole edge
    // in both cases.
    ZYN_INLINE Vectors<4> read() const { return loadRows<16, 4>(rows.at(0, -2)); }
    ZYN_INLINE void write(const Vectors<4>& lines) const { storeRows<16, 2>(rows.at(0, -1), {lines[1], lines[2]}); }
};

// A cell is a sample or, in an interleaved plane, a Cb and a Cr sample.
template <class Cell, int Height = 16 / sizeof(Cell)>
struct VerticalEdge {
    // Positions count in cells, so column -2 of an interleaved plane is two whole pairs back, and
    // Cb is filtered with Cb and Cr with Cr.
    Rows<Cell> rows;

    ZYN_INLINE Vectors<4> read() const { return loadColumns<4, Height>(rows.at(-2, 0)); }
    ZYN_INLINE void write(const Vectors<4>& lines) const {
        storeColumns<2, Height>(rows.at(-1, 0), {lines[1], lines[2]});
    }
};

// An edge of eight bytes fills half a vector, so two go together. If they coincide, the second one's results stay.
struct TwoHorizontalEdges {
    Rows<uint8_t> first, second;

    ZYN_INLINE Vectors<4> read() const {
        // The first edge takes lanes 0..7 and the second lanes 8..15, the order in which the
        // segment masks and limitsOfEdges0And1 lay out their values.
        return {loadPair<8>(first[-2], second[-2]), loadPair<8>(first[-1], second[-1]),
                loadPair<8>(first[0], second[0]), loadPair<8>(first[1], second[1])};
    }
    ZYN_INLINE void write(const Vectors<4>& lines) const {
        // The second address has to win where both are equal, since the lanes of the first then
        // hold samples that no filter changed.
        storePair<8>(first[-1], second[-1], lines[1]);
        storePair<8>(first[0], second[0], lines[2]);
    }
};

// The same for the edge at `rows` and the next one, whose lines make up columns -2..5.
struct TwoVerticalEdges {
    Rows<uint8_t> rows;

    ZYN_INLINE Vectors<4> read() const {
        const Vectors<8> columns = transpose8(loadRows<8, 8>(rows.at(-2, 0)));
        // A vector of `columns` holds two neighbouring columns: -2 and -1, 0 and 1, 2 and 3, 4 and
        // 5. Edge 1 has its q0 in column 4, so the p1 of both edges are columns -2 and 2, the low
        // halves of columns[0] and columns[2].
        const Halves p = interleave64(columns[0], columns[2]), q = interleave64(columns[1], columns[3]);
        return {p.low, p.high, q.low, q.high};
    }
    ZYN_INLINE void write(const Vectors<4>& lines) const {
        const Vectors<4> quarters = transpose8(lines);  // four rows of an edge to a vector
        // A line is four bytes, p1 to q1. Interleaving by 32 bits puts a line of edge 0 before the
        // same line of edge 1, which makes whole rows, two to a vector. They include p1 and q1, so
        // filterLines has to pass those on as well.
        const Halves top = interleave32(quarters[0], quarters[2]), bottom = interleave32(quarters[1], quarters[3]);
        storePacked<8>(rows.at(-2, 0), top.low);
        storePacked<8>(rows.at(-2, 2), top.high);
        storePacked<8>(rows.at(-2, 4), bottom.low);
        storePacked<8>(rows.at(-2, 6), bottom.high);
    }
};

// Filters the lines at `place`: `Count` segments from `first` on (8.7.2.3 and 8.7.2.4).
template <int Count, int LinesPerSegment, class Place, class Sample>
ZYN_INLINE void filterLines(const Place& place, int first, const EdgeLimits<Sample>& limits, const Sample* tc0,
                            const Strengths& strengths) {
    using Vector = SampleLanes<Sample>;
    // `first` also tells the edge: segment 6 is on edge 1. A vector with half an edge has Count 2,
    // and 2 / 4 is 0, hence the minimum of 1.
    const int edge = first / kSegmentsPerEdge, edges = std::max(1, Count / kSegmentsPerEdge);
    const Vectors<4> samples = place.read();
    Lines<Sample> lines = {{samples[0]}, {samples[1]}, {samples[2]}, {samples[3]}};
    // Decided once, from the samples as read. Both filters can share it because classify keeps the
    // strong segments out of the normal mask.
    const Vector blocky = blockyLines(lines, limits);
    if (strengths.strong.anyOn(edge, edges)) {
        // `blocky` is a margin and not a mask, so isZero turns its combination with the segment
        // mask into one.
        const Vector skipped = isZero(blocky & strengths.strong.lines<Sample, LinesPerSegment>(first));
        lines.p0 = choose(skipped, lines.p0, threeTaps(lines.p1, lines.p0, lines.q1));
        // Reads q1, q0 and p1 only, so it does not matter that p0 has been replaced already.
        lines.q0 = choose(skipped, lines.q0, threeTaps(lines.q1, lines.q0, lines.p1));
    }
    if (strengths.normal.anyOn(edge, edges)) {
        const Vector skipped = isZero(blocky & strengths.normal.lines<Sample, LinesPerSegment>(first));
        // The limit for chroma is tc0 + 1 and does not depend on p2 or q2: with tc0 = 2, p0 and q0
        // move by at most 3. Strong lines pass through, as moveByDelta gives skipped lanes a limit
        // of 0.
        const Vector tc = Vector::template spread<Count, LinesPerSegment>(tc0 + first) + Vector::all(1);
        moveByDelta(lines, tc, skipped, limits.highest);
    }
    place.write({lines.p1.bits, lines.p0.bits, lines.q0.bits, lines.q1.bits});
}

// The result is numbered by chroma edge. With two edges, strengths 0..3 and 8..11 become segments
// 0..7, whereas tc0 has no such gap: edge 1 uses tc0[4..7].
template <StrongRule Rule, int Edges>
ZYN_INLINE Strengths chromaStrengths(const uint8_t* strengths) {
    // Two chroma edges lie on luma's edges 0 and 2.
    return classify<Rule>(Edges == 2 ? loadPair<4>(strengths, strengths + 2 * kSegmentsPerEdge) : load<16>(strengths));
}

ZYN_INLINE EdgeLimits<uint8_t> limitsOfEdges0And1(const DeblockRequest<uint8_t>& request) {
    using Vector = SampleLanes<uint8_t>;
    // `tooHigh` keeps its default of 0, because a threshold given as a byte cannot exceed an 8-bit
    // lane.
    return {{Vector::spread<2, 8>(request.alpha)}, {Vector::spread<2, 8>(request.beta)}, request.highest};
}

template <StrongRule Rule, int Height, class Sample, int Channels = 1>
ZYN_INLINE void ownFilterDeblockingChromaHorEdge(const DeblockRequest<Sample>& request) {
    constexpr int kEdges = Height / kEdgeSpacing, kLinesPerSegment = Channels * kWidth / kSegmentsPerEdge;
    // 2 for plain 8-bit samples, where 4:2:2 pairs edges 0 with 1 and 2 with 3; 1 for interleaved
    // or 16-bit samples.
    constexpr int kEdgesAtOnce = SampleLanes<Sample>::kCount / (Channels * kWidth);
    const Strengths strengths = chromaStrengths<Rule, kEdges>(request.strengths);
    ZYN_UNROLL
    for (int edge = 0; edge < kEdges; edge += kEdgesAtOnce) {
        // An idle edge beside an active one is still read, and its lanes are written back
        // unchanged.
        if (!strengths.anyOn(edge, kEdgesAtOnce)) continue;
        const Rows<Sample> rows = request.block.at(0, kEdgeSpacing * edge);
        const int first = kSegmentsPerEdge * edge;
        if constexpr (kEdgesAtOnce == 1) {
            filterLines<4, kLinesPerSegment>(HorizontalEdge<Sample>{rows}, first, limitsOfEdge(request, edge),
                                             request.tc0, strengths);
        } else {
            // An idle edge 0 may be the picture's border: its lanes then take the samples of edge 1. The addresses are
            // ready sooner when they wait only for the plain strengths.
            const bool atBorder = edge == 0 && readUnaligned<uint32_t>(request.strengths) == 0;
            // At the border both addresses are row 4, so rows -2 and -1 are not touched.
            const TwoHorizontalEdges place = {rows.at(0, atBorder ? kEdgeSpacing : 0), rows.at(0, kEdgeSpacing)};
            // Only the first pair mixes two sets of limits. Edges 2 and 3 are both inner, so
            // alpha[1] and beta[1] serve all lanes.
            filterLines<8, kLinesPerSegment>(place, first,
                                             edge == 0 ? limitsOfEdges0And1(request) : limitsOfEdge(request, edge),
                                             request.tc0, strengths);
        }
    }
}

template <StrongRule Rule, int Height, class Sample, int Channels = 1>
ZYN_INLINE void ownFilterDeblockingChromaVerEdge(const DeblockRequest<Sample>& request) {
    using Cell = std::conditional_t<Channels == 2, uint16_t, Sample>;
    constexpr int kEdges = kWidth / kEdgeSpacing, kRowsPerSegment = Height / kSegmentsPerEdge;
    // Sixteen rows of 16-bit samples take two vectors per edge, with two segments in each.
    constexpr int kRowsAtOnce = std::min(Height, SampleLanes<Cell>::kCount);
    const Strengths strengths = chromaStrengths<Rule, kEdges>(request.strengths);
    // True only for 8 rows of one-byte cells. An idle edge 1 goes along with an active edge 0 and
    // comes back as it was read.
    if constexpr (2 * Height == SampleLanes<Cell>::kCount) {
        // Both edges fit one vector. But an idle edge 0 may be the picture's border; edge 1 then goes alone.
        if (strengths.anyOn(0))
            return filterLines<8, kRowsPerSegment>(TwoVerticalEdges{request.block}, 0, limitsOfEdges0And1(request),
                                                   request.tc0, strengths);
    }

    // For interleaved planes this makes a pair one cell, so edge 1, at column 4, is 8 bytes in.
    const Rows<Cell> block = {reinterpret_cast<Cell*>(request.block.first), request.block.step};
    ZYN_UNROLL
    for (int edge = 0; edge < kEdges; ++edge) {
        if (!strengths.anyOn(edge)) continue;
        const EdgeLimits<Sample> limits = limitsOfEdge(request, edge);
        // With 16 rows of 16-bit samples, y = 8 starts at segment 8 / 4 = 2 of the edge. The lines
        // per segment count lanes and not rows: 2 rows of pairs are 4 byte lanes.
        ZYN_UNROLL
        for (int y = 0; y < Height; y += kRowsAtOnce)
            filterLines<kRowsAtOnce / kRowsPerSegment, Channels * kRowsPerSegment>(
                VerticalEdge<Cell, kRowsAtOnce>{block.at(kEdgeSpacing * edge, y)},
                kSegmentsPerEdge * edge + y / kRowsPerSegment, limits, request.tc0, strengths);
    }
}

// Filters one edge of four rows, a row to a segment. Only alpha[0] and beta[0] are read, so the
// request may point at single values.
template <class Sample, class Bound = Sample>
ZYN_INLINE void filterMbaffEdge(const DeblockRequest<Sample, Bound>& request) {
    const Strengths strengths = classify<StrongRule::eachSegment>(load<kSegmentsPerEdge>(request.strengths));
    // With alpha 0 no difference is below the threshold, so no sample could change.
    if (request.alpha[0] == 0 || !strengths.any()) return;
    filterLines<kSegmentsPerEdge, 1>(VerticalEdge<Sample, kSegmentsPerEdge>{request.block}, 0, limitsOfEdge(request, 0),
                                     request.tc0, strengths);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniFilterDeblockingChroma_VerEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                          const uint8_t* pBeta, const uint8_t* pThresholds,
                                                          const uint8_t* pBS) {
    // With strengths 4, 4, 3, 3 the whole of edge 0 takes the normal filter, and so does a 4 on
    // the inner edge.
    return deblock<ownFilterDeblockingChromaVerEdge<StrongRule::wholeOuterEdge, 8, uint8_t>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingChroma_HorEdge_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                          const uint8_t* pBeta, const uint8_t* pThresholds,
                                                          const uint8_t* pBS) {
    return deblock<ownFilterDeblockingChromaHorEdge<StrongRule::wholeOuterEdge, 8, uint8_t>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingChroma_VerEdge_H264_8u_C2IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                          const uint8_t* pBeta, const uint8_t* pThresholds,
                                                          const uint8_t* pBS) {
    return deblock<ownFilterDeblockingChromaVerEdge<StrongRule::wholeOuterEdge, 8, uint8_t, 2>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingChroma_HorEdge_H264_8u_C2IR(uint8_t* pSrcDst, int32_t srcDstStep, const uint8_t* pAlpha,
                                                          const uint8_t* pBeta, const uint8_t* pThresholds,
                                                          const uint8_t* pBS) {
    // Decides by halves: 4, 4, 3, 3 on edge 0 gives two strong segments and two normal ones.
    return deblock<ownFilterDeblockingChromaHorEdge<StrongRule::halfOfOuterEdge, 8, uint8_t, 2>>(
        {pSrcDst, srcDstStep, pAlpha, pBeta, pThresholds, pBS});
}

ZynStatus zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, uint32_t alpha,
                                                                uint32_t beta, const uint8_t* pThresholds,
                                                                const uint8_t* pBS) {
    // The thresholds come by value, so only the pointers are checked. An alpha of 300 leaves 44 in
    // an 8-bit lane; `tooHigh` then keeps its margin above 0.
    if (anyNull(pSrcDst, pThresholds, pBS)) return zynStatusNullPointer;
    filterMbaffEdge<uint8_t, uint32_t>({{pSrcDst, srcDstStep}, &alpha, &beta, pThresholds, pBS});
    return zynStatusOk;
}

ZynStatus zyniFilterDeblockingChroma422VerEdge_H264_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    return deblock<ownFilterDeblockingChromaVerEdge<StrongRule::eachSegment, 16, uint8_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma422HorEdge_H264_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    // The first strength of an edge decides for all four segments, on inner edges too: 4, 3, 3, 3
    // is all strong and 3, 4, 4, 4 all normal.
    return deblock<ownFilterDeblockingChromaHorEdge<StrongRule::firstOfEachEdge, 16, uint8_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_8u_C1IR(const ZynDeblockEdgeParams*) { return zynStatusError; }

ZynStatus zyniFilterDeblockingChromaVerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    return deblock<ownFilterDeblockingChromaVerEdge<StrongRule::eachSegment, 8, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChromaHorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    return deblock<ownFilterDeblockingChromaHorEdge<StrongRule::firstOfOuterEdge, 8, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    // The common null check applies, so pAlpha and pBeta must be set although only their first
    // values are read.
    return deblock<filterMbaffEdge<uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma422VerEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    return deblock<ownFilterDeblockingChromaVerEdge<StrongRule::eachSegment, 16, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma422HorEdge_H264_16u_C1IR(const ZynDeblockEdgeParams16u* pParams) {
    return deblock<ownFilterDeblockingChromaHorEdge<StrongRule::firstOfEachEdge, 16, uint16_t>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_16u_C1IR(const ZynDeblockEdgeParams16u*) {
    return zynStatusError;
}
