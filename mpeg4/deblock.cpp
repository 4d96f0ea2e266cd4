// The in-loop deblocking filter of ITU-T H.263, Annex J.
#include "core/transpose.h"
#include "zynvc/mpeg4/picture.h"

namespace zyn::mpeg4 {
namespace {

// Table J.2, by QP.
constexpr int32_t kStrengths[32] = {0, 1, 1, 2, 2, 3, 3, 4,  4,  4,  5,  5,  6,  6,  7,  7,
                                    7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

// Above every step that the filter can measure, 1275 / 8.
constexpr int kUnlimitedStrength = 160;

// Eight bytes before the edge, then eight after it.
struct Deblocked {
    // outer holds p1 and then q1, inner holds p0 and then q0.
    __m128i outer, inner;
};

// Filters the samples p1 p0 | q0 q1 of eight positions, in 16-bit lanes. The divisions truncate towards zero,
// so they are done on magnitudes.
ZYN_INLINE Deblocked deblock(__m128i p1, __m128i p0, __m128i q0, __m128i q1, int strength) {
    // Take p1 = p0 = 100, q0 = q1 = 108 and strength 4: outerStep is -8, step is -8 + 4 * 8 = 24,
    // and size is 3.
    const __m128i outerStep = _mm_sub_epi16(p1, q1);
    const __m128i step = _mm_add_epi16(outerStep, _mm_slli_epi16(_mm_sub_epi16(q0, p0), 2));
    const __m128i size = _mm_srli_epi16(_mm_abs_epi16(step), 3);
    // The correction grows with the step up to strength, then falls back to 0 at twice the
    // strength, so a large step, likely a real contour, is left alone. Here min(3, 8 - 3) = 3; a
    // size of 15 would give 0, because the subtraction saturates.
    const __m128i innerSize = _mm_min_epi16(size, _mm_subs_epu16(splat16(2 * strength), size));
    // The outer samples move by at most half of the inner correction: min(8 / 4, 3 / 2) = 1.
    const __m128i outerSize = _mm_min_epi16(_mm_srli_epi16(_mm_abs_epi16(outerStep), 2), _mm_srli_epi16(innerSize, 1));
    // The signs come back here, and a step of 0 gives 0.
    const __m128i inner = _mm_sign_epi16(innerSize, step), outer = _mm_sign_epi16(outerSize, outerStep);
    // The example ends as 101 103 | 105 107. The packing clamps to 0..255.
    return {pack8u({_mm_sub_epi16(p1, outer), _mm_add_epi16(q1, outer)}),
            pack8u({_mm_add_epi16(p0, inner), _mm_sub_epi16(q0, inner)})};
}

// edge[0] is the first row after the edge, so two rows before it must exist as well.
ZYN_INLINE void deblockHorizontalEdge(Rows<uint8_t> edge, int strength) {
    const Deblocked rows = deblock(loadWidened<8>(edge[-2]), loadWidened<8>(edge[-1]), loadWidened<8>(edge[0]),
                                   loadWidened<8>(edge[1]), strength);
    storePair<8>(edge[-2], edge[1], rows.outer);
    storePair<8>(edge[-1], edge[0], rows.inner);
}

ZYN_INLINE void deblockVerticalEdge(Rows<uint8_t> edge, int strength) {
    // After the transposition the first vector holds the p1 column and then p0, the second q0 and
    // then q1.
    const Vectors<8> columns = transpose8(loadRows<4, 8>(edge.at(-2, 0)));
    const Halves p = widen(columns[0]), q = widen(columns[1]);
    const Deblocked done = deblock(p.low, p.high, q.low, q.high, strength);
    // Pairs p1 p0 and pairs q0 q1 are joined into rows of four bytes: rows 0 to 3 in the low half,
    // 4 to 7 in the high one.
    const Halves rows = interleave16(interleave8(done.outer, done.inner).low, interleave8(done.inner, done.outer).high);
    storePacked<4>(edge.at(-2, 0), rows.low);
    storePacked<4>(edge.at(-2, 4), rows.high);
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    // This also keeps the index within kStrengths.
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockHorizontalEdge({pSrcDst, srcDstStep}, kStrengths[QP]);
    return zynStatusOk;
}

ZynStatus zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 1, 31)) return zynStatusQuantError;
    deblockVerticalEdge({pSrcDst, srcDstStep}, kStrengths[QP]);
    return zynStatusOk;
}

ZynStatus zyniFilterDeblocking16x16HorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    // There is no QP here: with kUnlimitedStrength the falling part of the ramp is never reached.
    // The edge is done in two halves of eight columns.
    for (int x = 0; x < 16; x += 8) deblockHorizontalEdge({pSrcDst + x, srcDstStep}, kUnlimitedStrength);
    return zynStatusOk;
}

ZynStatus zyniFilterDeblocking16x16VerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    const Rows<uint8_t> edge{pSrcDst, srcDstStep};
    for (int y = 0; y < 16; y += 8) deblockVerticalEdge(edge.at(0, y), kUnlimitedStrength);
    return zynStatusOk;
}
