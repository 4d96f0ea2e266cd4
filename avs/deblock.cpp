// The in-loop deblocking filter. A lane is one line p2 p1 p0 | q0 q1 q2 across an edge.
#include "h264/inter/deblock.h"

#include "core/samples.h"
#include "h264/inter/edge_columns.h"
#include "zynvc/avs.h"

namespace zyn::avs {
namespace {

using Bytes = h264::SampleLanes<uint8_t>;
using Request = h264::DeblockRequest<uint8_t>;

// The lines of an edge, which has two segments.
constexpr int kLumaLines = 16, kChromaLines = 8;
// Any other nonzero strength takes the normal filter, and 0 leaves its segment alone.
constexpr int kStrong = 2;

// Names how the edge itself lies, so the lanes of a horizontal edge run down through the rows.
enum class Edge { horizontal, vertical };

// The samples on one side of an edge, from the edge outwards.
struct Side {
    // `first` is p0 or q0 and `third` is p2 or q2, which is read for decisions but never changed.
    Bytes first, second, third;
};

struct Lines {
    Side p, q;
};

// Marks the lanes where |a - b| >= limit, as the saturated difference is then 0. With a limit of
// 5, a distance of 5 is marked and 4 is not; a limit of 0 marks every lane.
ZYN_INLINE Bytes reaches(Bytes a, Bytes b, Bytes limit) { return isZero(subtractSaturated(limit, distance(a, b))); }

// A signed step as two unsigned ones, of which one is 0.
struct Step {
    Bytes up, down;

    // Both operations saturate, so the result stays within 0..255 without widening to 16 bits.
    ZYN_INLINE Bytes addedTo(Bytes samples) const { return subtractSaturated(addSaturated(samples, up), down); }
    ZYN_INLINE Bytes takenFrom(Bytes samples) const { return subtractSaturated(addSaturated(samples, down), up); }
};

// (3 * (c - b) + (a - d) + 4) >> 3 for four samples in a row, held within -limit..limit.
template <int Count>
ZYN_INLINE Step stepBetween(Bytes a, Bytes b, Bytes c, Bytes d, Bytes limit) {
    // Forms (a - 3b) + (3c - d), which stays within -1020..1020 and so fits in 16 bits. For 10 10
    // 20 20 it is -20 + 40 = 20, and (20 + 4) >> 3 gives 3.
    const auto step = [](__m128i before, __m128i after) {
        return roundShift16<3>(
            _mm_add_epi16(_mm_maddubs_epi16(before, pairs8(1, -3)), _mm_maddubs_epi16(after, pairs8(3, -1))));
    };
    const Halves before = interleave8(a.bits, b.bits), after = interleave8(c.bits, d.bits);
    const __m128i low = step(before.low, after.low), high = Count > 8 ? step(before.high, after.high) : low;
    // Unsigned packing turns negative values into 0, so `up` keeps the positive steps and `down`,
    // packed from the negated ones, keeps the rest.
    const Bytes up{pack8u({low, high})}, down{pack8u({_mm_sub_epi16(zero(), low), _mm_sub_epi16(zero(), high)})};
    return {lesser(up, limit), lesser(down, limit)};
}

// `limit` is 0 on the lines to leave alone. The second samples see the first as already filtered.
template <int Count>
ZYN_INLINE Lines filterNormal(Lines lines, Bytes beta, Bytes limit) {
    Side &p = lines.p, &q = lines.q;
    // Both limits must be taken before the first samples change below. The second sample moves
    // only where the third is closer than beta to the unfiltered first.
    const Bytes limitP = zeroWhere(reaches(p.third, p.first, beta), limit);
    const Bytes limitQ = zeroWhere(reaches(q.third, q.first, beta), limit);
    // For 10 10 | 20 20 and a limit of 2, the step of 3 is cut to 2, which gives p0 = 12 and q0 =
    // 18.
    const Step step = stepBetween<Count>(p.second, p.first, q.first, q.second, limit);
    p.first = step.addedTo(p.first);
    q.first = step.takenFrom(q.first);
    if constexpr (Count == kLumaLines) {
        p.second = stepBetween<Count>(p.third, p.second, p.first, q.first, limitP).addedTo(p.second);
        q.second = stepBetween<Count>(p.first, q.first, q.second, q.third, limitQ).takenFrom(q.second);
    }
    return lines;
}

// `opposite` is the first sample of the other side.
ZYN_INLINE Side filterStrongSide(Side side, Bytes opposite, Bytes beta, Bytes skipped, Bytes steep) {
    // Rough lanes change the first sample alone, using the filter centred on the second; the
    // others change both. Skipped lanes count as rough too, so that their second sample also stays
    // as it was.
    const Bytes rough = skipped | steep | reaches(side.third, side.first, beta);
    const Bytes aroundFirst{lowPass(side.second.bits, side.first.bits, opposite.bits)};
    const Bytes aroundSecond{lowPass(side.first.bits, side.second.bits, opposite.bits)};
    return {choose(rough, choose(skipped, side.first, aroundSecond), aroundFirst),
            choose(rough, side.second, aroundSecond), side.third};
}

template <int Count, Edge Direction>
ZYN_INLINE Lines loadLines(Rows<uint8_t> edge) {
    if constexpr (Direction == Edge::horizontal) {
        const Vectors<6> rows = loadRows<Count, 6>(edge.at(0, -3));
        return {{{rows[2]}, {rows[1]}, {rows[0]}}, {{rows[3]}, {rows[4]}, {rows[5]}}};
    } else {
        // The six columns -3..2 come as four and two, so q0 is the last column of the left group.
        const Vectors<4> left = h264::loadColumns<4, Count>(edge.at(-3, 0));
        const Vectors<2> right = h264::loadColumns<2, Count>(edge.at(1, 0));
        return {{{left[2]}, {left[1]}, {left[0]}}, {{left[3]}, {right[0]}, {right[1]}}};
    }
}

// Stores the samples nearest to the edge, half of them on each side.
template <int Count, Edge Direction, size_t Samples>
ZYN_INLINE void storeLines(Rows<uint8_t> edge, const Vectors<Samples>& samples) {
    // Four samples start at -2 and two at -1. The cast comes before the minus sign because
    // negating an unsigned size would wrap.
    constexpr int kStart = -int{Samples} / 2;
    if constexpr (Direction == Edge::horizontal)
        storeRows<Count>(edge.at(0, kStart), samples);
    else
        h264::storeColumns<Samples, Count>(edge.at(kStart, 0), samples);
}

// Edge 0 is the block's own, and edge 1 lies eight samples in.
template <int Count, Edge Direction>
ZYN_INLINE void filterEdge(const Request& request, int index) {
    constexpr bool kVertical = Direction == Edge::vertical;
    // The strengths form a 2x2 grid stored by rows. Horizontal edge 1 reads entries 2 and 3, while
    // vertical edge 1 reads 1 and 3.
    const uint8_t* strengths = request.strengths + (kVertical ? index : 2 * index);
    const uint8_t segments[2] = {strengths[0], strengths[kVertical ? 2 : 1]};
    if ((segments[0] | segments[1]) == 0) return;

    const Rows<uint8_t> edge = kVertical ? request.block.at(8 * index, 0) : request.block.at(0, 8 * index);
    const Lines lines = loadLines<Count, Direction>(edge);
    const Side &p = lines.p, &q = lines.q;
    const int alpha = request.alpha[index];
    const Bytes beta = Bytes::all(request.beta[index]);
    // A lane is filtered only if the step across the edge is below alpha and the steps beside it
    // on both sides are below beta.
    const Bytes skipped = reaches(p.first, q.first, Bytes::all(alpha)) | reaches(p.second, p.first, beta) |
                          reaches(q.second, q.first, beta);
    Lines filtered;
    // The strong filter needs both segments at 2; a mixed pair goes through the normal filter as a
    // whole.
    if (segments[0] == kStrong && segments[1] == kStrong) {
        const Bytes steep = reaches(p.first, q.first, Bytes::all((alpha >> 2) + 2));
        // Both calls read the unfiltered `lines`, so neither side sees the other's result. An
        // alpha of 20 makes a step of 7 or more steep.
        filtered = {filterStrongSide(p, q.first, beta, skipped, steep),
                    filterStrongSide(q, p.first, beta, skipped, steep)};
    } else {
        // Each strength is repeated over its half of the lines, so one segment can stay untouched
        // while the other is filtered.
        const Bytes idle = isZero(Bytes::spread<2, Count / 2>(segments));
        filtered = filterNormal<Count>(lines, beta, zeroWhere(skipped | idle, Bytes::all(request.tc0[index])));
    }

    if constexpr (Count == kLumaLines)
        storeLines<Count, Direction, 4>(
            edge, {filtered.p.second.bits, filtered.p.first.bits, filtered.q.first.bits, filtered.q.second.bits});
    else
        storeLines<Count, Direction, 2>(edge, {filtered.p.first.bits, filtered.q.first.bits});
}

template <Edge Direction>
ZYN_INLINE void ownFilterDeblockingLuma_AVS_8u_C1IR(const Request& request) {
    // An edge reads samples -3..2 and writes -2..1 around itself. Edge 1 therefore touches only
    // 5..10 and does not depend on the result of edge 0.
    for (int index = 0; index < 2; ++index) filterEdge<kLumaLines, Direction>(request, index);
}

template <Edge Direction>
ZYN_INLINE void ownFilterDeblockingChroma_AVS_8u_C1IR(const Request& request) {
    // Chroma has just the block's own edge, with four lines to each segment, and only p0 and q0
    // are written.
    filterEdge<kChromaLines, Direction>(request, 0);
}

}  // namespace
}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    return h264::deblock<ownFilterDeblockingLuma_AVS_8u_C1IR<Edge::horizontal>>(pParams);
}

ZynStatus zyniFilterDeblockingLuma_VerEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    return h264::deblock<ownFilterDeblockingLuma_AVS_8u_C1IR<Edge::vertical>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma_HorEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    return h264::deblock<ownFilterDeblockingChroma_AVS_8u_C1IR<Edge::horizontal>>(pParams);
}

ZynStatus zyniFilterDeblockingChroma_VerEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams) {
    return h264::deblock<ownFilterDeblockingChroma_AVS_8u_C1IR<Edge::vertical>>(pParams);
}
