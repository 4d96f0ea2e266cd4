// The in-loop deblocking filter of SMPTE 421M. A line is the eight samples P1..P8 that cross the edge, and a segment
// is four lines, of which the third decides whether any is filtered.
#include <bit>

#include "core/transpose.h"
#include "zynvc/vc1.h"

namespace zyn::vc1 {
namespace {

constexpr int kSegmentLines = 4, kLumaSegments = 4, kChromaSegments = 2;

// Eight lines, one to a 16-bit lane, as the byte pairs (P1, P2), (P3, P4), (P5, P6) and (P7, P8).
using Lines = Vectors<4>;

// P4 and P5 of eight lines, in 16-bit lanes.
struct Filtered {
    __m128i before, after;
};

// (2 * (a - d) - 5 * (b - c) + 4) >> 3 of the pairs (a, b) and (c, d).
ZYN_INLINE __m128i activity(__m128i first, __m128i second) {
    return roundShift16<3>(
        _mm_add_epi16(_mm_maddubs_epi16(first, pairs8(2, -5)), _mm_maddubs_epi16(second, pairs8(5, -2))));
}

// The lanes hold two segments: one after the other in a single channel, alternating in two.
template <int Channels>
ZYN_INLINE __m128i spreadDecidingLines(__m128i lanes) {
    if constexpr (Channels == 2) return _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_shuffle_epi8(lanes, _mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12, 13, 12, 13, 12, 13));
}

template <int Channels>
ZYN_INLINE Filtered filterLines(Lines lines, __m128i quant) {
    const __m128i p4 = widenOdd(lines[1]), p5 = widenEven(lines[2]);
    const __m128i step = _mm_sub_epi16(p4, p5), limit = _mm_srli_epi16(_mm_abs_epi16(step), 1);
    const __m128i a0 = activity(lines[1], lines[2]), atEdge = _mm_abs_epi16(a0);
    const __m128i beside =
        _mm_min_epi16(_mm_abs_epi16(activity(lines[0], lines[1])), _mm_abs_epi16(activity(lines[2], lines[3])));
    const __m128i excess = _mm_sub_epi16(atEdge, beside);
    const __m128i passes =
        _mm_and_si128(_mm_cmpgt_epi16(_mm_min_epi16(excess, limit), zero()), _mm_cmpgt_epi16(quant, atEdge));

    // The correction has the opposite sign of a0, and counts only where it narrows the step.
    const __m128i narrows = _mm_srai_epi16(_mm_xor_si128(a0, step), 15);
    const __m128i applies = _mm_and_si128(_mm_and_si128(passes, narrows), spreadDecidingLines<Channels>(passes));
    const __m128i fiveEighths = _mm_mulhi_epu16(excess, splat16(5 << 13));
    const __m128i correction = _mm_and_si128(_mm_sign_epi16(_mm_min_epi16(fiveEighths, limit), step), applies);
    return {_mm_sub_epi16(p4, correction), _mm_add_epi16(p5, correction)};
}

// Filters the low or the high eight bytes of the rows P1..P8.
template <int Channels>
ZYN_INLINE Filtered filterColumns(const Vectors<8>& rows, __m128i Halves::*half, __m128i quant) {
    return filterLines<Channels>({interleave8(rows[0], rows[1]).*half, interleave8(rows[2], rows[3]).*half,
                                  interleave8(rows[4], rows[5]).*half, interleave8(rows[6], rows[7]).*half},
                                 quant);
}

// Eight bytes of a horizontal edge.
template <int Channels>
ZYN_INLINE void filterHorizontal8(Rows<uint8_t> edge, __m128i quant) {
    const Filtered filtered = filterColumns<Channels>(loadRows<8, 8>(edge.at(0, -4)), &Halves::low, quant);
    storePair<8>(edge[-1], edge[0], pack8u({filtered.before, filtered.after}));
}

// Sixteen bytes of a horizontal edge, with a quantiser for each half.
template <int Channels>
ZYN_INLINE void filterHorizontal16(Rows<uint8_t> edge, Halves quant) {
    const Vectors<8> rows = loadRows<16, 8>(edge.at(0, -4));
    const Filtered left = filterColumns<Channels>(rows, &Halves::low, quant.low);
    const Filtered right = filterColumns<Channels>(rows, &Halves::high, quant.high);
    store<16>(edge[-1], pack8u({left.before, right.before}));
    store<16>(edge[0], pack8u({left.after, right.after}));
}

// Any two segments of a horizontal edge, or the same one twice.
ZYN_INLINE void ownFilterDeblockingHorEdge_VC1_8u_C1IR(Rows<uint8_t> edge, int first, int second, __m128i quant) {
    const Rows<uint8_t> left = edge.at(kSegmentLines * first, 0), right = edge.at(kSegmentLines * second, 0);
    Vectors<8> rows;
    ZYN_UNROLL
    for (int i = 0; i < 8; ++i) rows[i] = loadPair<4>(left[i - 4], right[i - 4]);
    const Filtered filtered = filterColumns<1>(rows, &Halves::low, quant);
    storePair<4>(left[-1], right[-1], pack8u(filtered.before));
    storePair<4>(left[0], right[0], pack8u(filtered.after));
}

// The same for a vertical edge.
ZYN_INLINE void ownFilterDeblockingVerEdge_VC1_8u_C1IR(Rows<uint8_t> edge, int first, int second, __m128i quant) {
    const Rows<uint8_t> upper = edge.at(0, kSegmentLines * first), lower = edge.at(0, kSegmentLines * second);
    Vectors<8> rows;
    ZYN_UNROLL
    for (int i = 0; i < kSegmentLines; ++i) {
        rows[i] = load<8>(upper[i] - 4);
        rows[kSegmentLines + i] = load<8>(lower[i] - 4);
    }
    const Vectors<8> pairs = transpose16(rows);
    const Filtered filtered = filterLines<1>({pairs[0], pairs[1], pairs[2], pairs[3]}, quant);
    const __m128i middles = joinBytes(filtered.before, filtered.after);
    storePacked<2, kSegmentLines>(upper.at(-1, 0), middles);
    storePacked<2, kSegmentLines>(lower.at(-1, 0), _mm_unpackhi_epi64(middles, middles));
}

// One segment of U and of V on a vertical edge.
ZYN_INLINE void filterVerticalPairs(Rows<uint8_t> edge, __m128i quant) {
    // U V U V becomes U U V V, a byte pair for each channel.
    const __m128i byChannel = _mm_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15);
    Vectors<kSegmentLines> rows = loadRows<16, kSegmentLines>(edge.at(-8, 0));
    ZYN_UNROLL
    for (__m128i& row : rows) row = _mm_shuffle_epi8(row, byChannel);
    const Filtered filtered = filterLines<2>(transpose32(rows), quant);
    const __m128i middles = joinBytes(filtered.before, filtered.after);
    storePacked<4>(edge.at(-2, 0), _mm_shuffle_epi8(middles, byChannel));
}

// Sets of segments: bit i is set where segment i is to be filtered.
ZYN_INLINE constexpr uint32_t allOf(int count) { return (1u << count) - 1; }
ZYN_INLINE uint32_t lumaSegments(uint32_t disabled) { return ~disabled & allOf(kLumaSegments); }
ZYN_INLINE uint32_t chromaSegments(uint32_t disabled) { return ~disabled >> 1 & allOf(kChromaSegments); }

// Takes the segments two at a time, so that those switched off are never touched.
template <void (*FilterTwo)(Rows<uint8_t>, int, int, __m128i)>
ZynStatus filterSegments(Rows<uint8_t> edge, uint32_t segments, int32_t quant) {
    while (segments) {
        const uint32_t rest = segments & (segments - 1);
        FilterTwo(edge, std::countr_zero(segments), std::countr_zero(rest ? rest : segments), splat16(quant));
        segments = rest & (rest - 1);
    }
    return zynStatusOk;
}

enum class Direction { horizontal, vertical };

// An edge of one channel that is `Count` segments long.
template <Direction Edge, int Count>
ZYN_INLINE ZynStatus filterEdge(Rows<uint8_t> edge, uint32_t segments, int32_t quant) {
    if (anyNull(edge.first)) return zynStatusNullPointer;
    constexpr auto kFilterTwo =
        Edge == Direction::vertical ? ownFilterDeblockingVerEdge_VC1_8u_C1IR : ownFilterDeblockingHorEdge_VC1_8u_C1IR;
    if (segments != allOf(Count)) return filterSegments<kFilterTwo>(edge, segments, quant);
    if constexpr (Edge == Direction::vertical) {
        ZYN_UNROLL
        for (int segment = 0; segment < Count; segment += 2) kFilterTwo(edge, segment, segment + 1, splat16(quant));
    } else if constexpr (Count == kLumaSegments) {
        filterHorizontal16<1>(edge, {splat16(quant), splat16(quant)});
    } else {
        filterHorizontal8<1>(edge, splat16(quant));
    }
    return zynStatusOk;
}

// The quantisers of the U and V lanes of a segment: 0, which no line passes, for a channel that is switched off.
ZYN_INLINE __m128i pairQuant(int32_t quant, uint32_t uSegments, uint32_t vSegments, int segment) {
    return pairs16(quant * int(uSegments >> segment & 1), quant * int(vSegments >> segment & 1));
}

}  // namespace
}  // namespace zyn::vc1

using namespace zyn;
using namespace zyn::vc1;

ZynStatus zyniFilterDeblockingLuma_HorEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                       uint32_t edgeDisabledFlag) {
    return filterEdge<Direction::horizontal, kLumaSegments>({pSrcDst, srcDstStep}, lumaSegments(edgeDisabledFlag),
                                                            pQuant);
}

ZynStatus zyniFilterDeblockingLuma_VerEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                       uint32_t edgeDisabledFlag) {
    return filterEdge<Direction::vertical, kLumaSegments>({pSrcDst, srcDstStep}, lumaSegments(edgeDisabledFlag),
                                                          pQuant);
}

ZynStatus zyniFilterDeblockingChroma_HorEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                         uint32_t edgeDisabledFlag) {
    return filterEdge<Direction::horizontal, kChromaSegments>({pSrcDst, srcDstStep}, chromaSegments(edgeDisabledFlag),
                                                              pQuant);
}

ZynStatus zyniFilterDeblockingChroma_VerEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                         uint32_t edgeDisabledFlag) {
    return filterEdge<Direction::vertical, kChromaSegments>({pSrcDst, srcDstStep}, chromaSegments(edgeDisabledFlag),
                                                            pQuant);
}

ZynStatus zyniFilterDeblockingChroma_HorEdge_VC1_8u_C2IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                         uint32_t uEdgeDisabledFlag, uint32_t vEdgeDisabledFlag) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    const Rows<uint8_t> edge{pSrcDst, srcDstStep};
    const uint32_t u = chromaSegments(uEdgeDisabledFlag), v = chromaSegments(vEdgeDisabledFlag);
    if ((u | v) == allOf(kChromaSegments)) {
        filterHorizontal16<2>(edge, {pairQuant(pQuant, u, v, 0), pairQuant(pQuant, u, v, 1)});
    } else if (u | v) {
        const int segment = std::countr_zero(u | v);
        filterHorizontal8<2>(edge.at(2 * kSegmentLines * segment, 0), pairQuant(pQuant, u, v, segment));
    }
    return zynStatusOk;
}

ZynStatus zyniFilterDeblockingChroma_VerEdge_VC1_8u_C2IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                         uint32_t uEdgeDisabledFlag, uint32_t vEdgeDisabledFlag) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    const Rows<uint8_t> edge{pSrcDst, srcDstStep};
    const uint32_t u = chromaSegments(uEdgeDisabledFlag), v = chromaSegments(vEdgeDisabledFlag);
    ZYN_UNROLL
    for (int segment = 0; segment < kChromaSegments; ++segment)
        if ((u | v) >> segment & 1)
            filterVerticalPairs(edge.at(0, kSegmentLines * segment), pairQuant(pQuant, u, v, segment));
    return zynStatusOk;
}
