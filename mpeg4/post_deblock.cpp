// The deblocking post-filter of ISO/IEC 14496-2, F.3.1.
#include "core/transpose.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// The ten samples across an edge, which lies between 4 and 5, for eight positions in 16-bit lanes.
using Window = Vectors<10>;

ZYN_INLINE __m128i distance(__m128i a, __m128i b) { return _mm_abs_epi16(_mm_sub_epi16(a, b)); }

// The positions with at least `pairsNeeded` pairs of neighbours that differ by no more than `tolerance`.
ZYN_INLINE __m128i flatPositions(const Window& s, int32_t tolerance, int32_t pairsNeeded) {
    __m128i pairs = zero();
    ZYN_UNROLL
    for (int k = 0; k < 9; ++k)
        pairs = _mm_sub_epi16(pairs, below16s(distance(s[k], s[k + 1]), std::clamp(tolerance, -1, 255) + 1));
    return _mm_cmpgt_epi16(pairs, splat16(std::clamp(pairsNeeded, 0, 10) - 1));
}

// The default mode: moves the two samples at the edge towards each other, by as much as the edge is rougher than the
// blocks beside it.
ZYN_INLINE void correctEdge(Window& s, __m128i flat, int qp) {
    const auto roughness = [&](int k) {
        return _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(s[k], s[k + 3]), 1),
                             _mm_mullo_epi16(_mm_sub_epi16(s[k + 2], s[k + 1]), splat16(5)));
    };
    const __m128i atEdge = roughness(3), edgeSize = roundShift16<3>(_mm_abs_epi16(atEdge));
    const __m128i besideSize = roundShift16<3>(_mm_min_epi16(_mm_abs_epi16(roughness(1)), _mm_abs_epi16(roughness(5))));
    const __m128i size = roundShift16<3>(_mm_mullo_epi16(_mm_subs_epu16(edgeSize, besideSize), splat16(5)));
    const __m128i halfStep = shiftTowardsZero16(_mm_sub_epi16(s[5], s[4]), 1);
    const __m128i limited =
        clamp16s(_mm_sign_epi16(size, atEdge), _mm_min_epi16(halfStep, zero()), _mm_max_epi16(halfStep, zero()));
    const __m128i change = _mm_and_si128(limited, _mm_andnot_si128(flat, below16s(edgeSize, qp)));
    s[4] = _mm_add_epi16(s[4], change);
    s[5] = _mm_sub_epi16(s[5], change);
}

// The DC offset mode. Its taps 1 1 2 2 4 2 2 1 1 are a box of nine, a box of five and twice the centre.
ZYN_INLINE void smoothFlat(Window& s, __m128i flat, int qp) {
    __m128i lowest = s[1], highest = s[1];
    ZYN_UNROLL
    for (int k = 2; k <= 8; ++k) {
        lowest = _mm_min_epi16(lowest, s[k]);
        highest = _mm_max_epi16(highest, s[k]);
    }
    const __m128i chosen = _mm_and_si128(flat, below16s(_mm_sub_epi16(highest, lowest), 2 * qp));
    if (allZero(chosen)) return;

    Window padded = s;
    padded[0] = select(below16s(distance(s[0], s[1]), qp), s[0], s[1]);
    padded[9] = select(below16s(distance(s[9], s[8]), qp), s[9], s[8]);
    const auto at = [&](int k) { return padded[std::clamp(k, 0, 9)]; };
    const auto slide = [&](int n, int reach) { return _mm_sub_epi16(at(n + reach), at(n - reach - 1)); };
    // Far enough out, both boxes hold nothing but the padding.
    __m128i boxes = _mm_mullo_epi16(padded[0], splat16(9 + 5));
    ZYN_UNROLL
    for (int n = -3; n <= 8; ++n) {
        boxes = _mm_add_epi16(boxes, _mm_add_epi16(slide(n, 4), slide(n, 2)));
        if (n >= 1) s[n] = select(chosen, roundShift16<4>(_mm_add_epi16(boxes, _mm_add_epi16(at(n), at(n)))), s[n]);
    }
}

// Returns samples 1 to 8 as bytes, two to a vector.
ZYN_INLINE Vectors<4> deblock(Window s, int qp, int32_t tolerance, int32_t pairsNeeded) {
    const __m128i flat = flatPositions(s, tolerance, pairsNeeded);
    correctEdge(s, flat, qp);
    smoothFlat(s, flat, qp);
    return {pack8u({s[1], s[2]}), pack8u({s[3], s[4]}), pack8u({s[5], s[6]}), pack8u({s[7], s[8]})};
}

void deblockHorizontalEdge(Rows<uint8_t> edge, int qp, int32_t tolerance, int32_t pairsNeeded) {
    const Vectors<4> rows = deblock(loadWidenedRows<10>(edge.at(0, -5)), qp, tolerance, pairsNeeded);
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) storePacked<8>(edge.at(0, 2 * i - 4), rows[i]);
}

void deblockVerticalEdge(Rows<uint8_t> edge, int qp, int32_t tolerance, int32_t pairsNeeded) {
    Vectors<8> lines;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y)
        lines[y] = _mm_insert_epi16(load<8>(edge[y] - 5), readUnaligned<int16_t>(edge[y] + 3), 4);
    lines = transpose8(lines);
    Window window;
    ZYN_UNROLL
    for (int k = 0; k < 10; ++k) window[k] = k % 2 ? widenHigh(lines[k / 2]) : widenLow(lines[k / 2]);

    const Vectors<4> columns = deblock(window, qp, tolerance, pairsNeeded);
    ZYN_UNROLL
    for (int k = 0; k < 8; ++k) lines[k] = k % 2 ? _mm_unpackhi_epi64(columns[k / 2], columns[k / 2]) : columns[k / 2];
    lines = transpose8(lines);
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) storePacked<8>(edge.at(-4, 2 * i), lines[i]);
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP, int32_t thr1,
                                                       int32_t thr2) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockHorizontalEdge({pSrcDst, srcDstStep}, QP, thr1, thr2);
    return zynStatusOk;
}

ZynStatus zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP, int32_t thr1,
                                                       int32_t thr2) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockVerticalEdge({pSrcDst, srcDstStep}, QP, thr1, thr2);
    return zynStatusOk;
}
