// SP and SI macroblocks, whose prediction is added in the transform domain and quantised anew (ITU-T H.264, 8.6).
#include "h264/residual/quantiser.h"

namespace zyn::h264 {
namespace {

// Quantises to the nearest step, and dequantises again.
ZYN_INLINE __m128i requantise(__m128i coefficients, __m128i factors, int shift, __m128i scales) {
    // The rounding term is half of 2^shift, for instance 16384 for a shift of 15, so the shift
    // must be at least 1.
    return _mm_mullo_epi32(Quantiser(shift, 1 << (shift - 1)).wrapping32(coefficients, factors), scales);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

// Rebuilds one 4x4 block. pSrcDst holds levels on entry and samples within 0..255 on return. pDC
// may be null.
ZynStatus zyniDequantTransformResidual_SISP_H264_16s_C1I(int16_t* pSrcDst, const int16_t* pPredCoeffs,
                                                         const int16_t* pDC, int32_t hasAC, int32_t QP, int32_t QS,
                                                         int32_t switchFlag) {
    if (anyNull(pSrcDst, pPredCoeffs)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp) || outside(QS, 0, kLargestQp)) return zynStatusOutOfRange;
    // Without AC only the first level is read; the other fifteen positions count as zero, whatever
    // the buffer holds there.
    const Vectors<4> levels = hasAC ? loadWidenedBlock(pSrcDst) : Vectors<4>{_mm_cvtsi32_si128(pSrcDst[0])};
    // A non-zero switchFlag scales the levels by QS too; the requantising below uses QS in either
    // case.
    const Vectors<4> levelScales = loadWidenedBlock(ownH264FlatDequant4x4[switchFlag ? QS : QP].data());
    const Vectors<4> weights = loadBlock<4>(ownH264SPWeight4x4.data());
    const QuantStep step(kQuantShift4x4, QS, nullptr);
    const Vectors<4> factors = loadWidenedBlock(step.factors),
                     scales = loadWidenedBlock(ownH264FlatDequant4x4[QS].data());

    Vectors<4> block = loadWidenedBlock(pPredCoeffs);
    ZYN_UNROLL
    for (int y = 0; y < 4; ++y) {
        // The shift by 6 comes before the prediction is added and rounds down: a weighted value of
        // -65 contributes -2.
        const __m128i weighted = _mm_mullo_epi32(levels[y], _mm_madd_epi16(levelScales[y], weights[y]));
        block[y] = requantise(_mm_add_epi32(block[y], _mm_srai_epi32(weighted, 6)), factors[y], step.shift, scales[y]);
    }
    // This must follow the loop: *pDC is already dequantised, and requantising would scale it a
    // second time.
    if (pDC) block[0] = _mm_insert_epi32(block[0], *pDC, 0);

    Vectors<2> samples = narrowBlock(inverseTransform4x4<Wrapping32>(block));
    ZYN_UNROLL
    for (__m128i& rows : samples) rows = clamp16s(rows, zero(), splat16(255));
    storeBlock(pSrcDst, samples);
    return zynStatusOk;
}

// Turns four chroma DC levels into dequantised DCs, in place, in the form that the function above
// takes through pDC.
ZynStatus zyniTransformDequantChromaDC_SISP_H264_16s_C1I(int16_t* pSrcDst, const int16_t* pPredDC, int32_t QP,
                                                         int32_t QS, int32_t switchFlag) {
    if (anyNull(pSrcDst, pPredDC)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp) || outside(QS, 0, kLargestQp)) return zynStatusOutOfRange;
    // All four values are DCs, so the scale and weight of position 0 serve for each.
    const int weightedScale = ownH264FlatDequantByClass[switchFlag ? QS : QP][0] * ownH264SPWeight4x4[0];
    const __m128i weighted = _mm_mullo_epi32(widen16s(load<8>(pSrcDst)).low, splat32(weightedScale));
    const __m128i predicted = widen16s(transformDc2x2<Wrapping16>(load<8>(pPredDC))).low;
    const QuantStep step(kQuantShiftDc, QS, nullptr);
    const __m128i block = requantise(_mm_add_epi32(predicted, _mm_srai_epi32(weighted, 5)), splat32(step.factors[0]),
                                     step.shift, splat32(ownH264FlatDequantByClass[QS][0]));
    // Halving follows the second transform: a lone 8 in the first place spreads as 8 to all four,
    // and each becomes 4.
    const __m128i dc = _mm_srai_epi32(transformDc2x2<Wrapping32>(block), 1);
    store<8>(pSrcDst, truncate16({dc, dc}));
    return zynStatusOk;
}
