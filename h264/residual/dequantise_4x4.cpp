// The way back for a single 4x4 block: dequantisation, the inverse transform and the addition of the prediction.
#include "h264/residual/block_residual.h"
#include "h264/residual/coefficient_block.h"
#include "zynvc/h264/transform.h"

namespace zyn::h264 {
namespace {

// The residual of a block. A value from a DC block has been dequantised there.
template <class Lanes, size_t Count>
ZYN_INLINE Vectors<Count> residualOf(const Vectors<Count>& coefficients, const typename Lanes::Value* dc) {
    // The DC goes in after the coefficients have been scaled, since it would otherwise be scaled
    // twice. A null `dc` keeps the block's own first coefficient.
    return inverseTransform4x4<Lanes>(dc ? withDc(coefficients, *dc) : coefficients);
}

// `levels` is read only when `dc` is null, so a caller with a DC may have no coefficients at all.
// The cast wraps the product to 16 bits, as the low-half multiplication in FlatDequantiser does.
ZYN_INLINE int16_t flatDc(const int16_t* levels, const int16_t* dc, int qp) {
    return dc ? *dc : int16_t(levels[0] * ownH264FlatDequantByClass[qp][0]);
}

// For a single block it pays to skip the dequantiser's set-up at the QPs that do not round.
ZYN_INLINE Vectors<2> dequantiseOnce(const Vectors<2>& levels, const int16_t* levelScale, int qp) {
    // Below QP 24 the product needs a rounded right shift, which the general class handles. From
    // 24 on, QP / 6 is at least 4, so `left` is never negative: 0 at QP 24 and 4 at QP 51.
    if (qp < 6 * kUnitShift4x4) return ScaledDequantiser<int16_t, 4>(levelScale, qp)(levels);
    const int left = ownH264QPDivMod6[qp].div6 - kUnitShift4x4;
    // Shifting the scale instead of the product gives the same low 16 bits. At QP 30 `left` is 1,
    // so a level of 3 with scale 160 gives 3 * 320 = 960.
    return {_mm_mullo_epi16(levels[0], _mm_slli_epi16(load<16>(levelScale), left)),
            _mm_mullo_epi16(levels[1], _mm_slli_epi16(load<16>(levelScale + 8), left))};
}

// The first coefficient of a block, exactly.
ZYN_INLINE int64_t scaledDc(int64_t level, int scale, int qp) {
    // 64 bits hold the product of a 32-bit level and a 16-bit scale. Half the divisor is added
    // before the right shift, and is 0 when there is no such shift. Level 3 with scale 161 at QP
    // 20 gives (483 + 1) >> 1 = 242.
    const ScaleShifts shifts(qp, kUnitShift4x4);
    return (level * scale + (1 << shifts.right >> 1)) >> shifts.right << shifts.left;
}

// A residual has been shifted right by 6, so the sums fit their lanes.
ZYN_INLINE void addToPrediction(Rows<const uint8_t> prediction, const Vectors<2>& residual, Rows<uint8_t> output) {
    // Two rows of four samples fill one vector. A 16-bit value shifted right by 6 lies within -512
    // to 511, so a sum is at most 766.
    const __m128i upper = _mm_add_epi16(widenLow(loadPacked<4, 2>(prediction)), residual[0]);
    const __m128i lower = _mm_add_epi16(widenLow(loadPacked<4, 2>(prediction.at(0, 2))), residual[1]);
    storePacked<4>(output, pack8u({upper, lower}));
}

ZYN_INLINE void addToPrediction(Rows<const uint16_t> prediction, Vectors<4> residual, Rows<uint16_t> output,
                                int bitDepth) {
    ZYN_UNROLL
    for (__m128i& row : residual) row = _mm_add_epi32(row, widen16u(load<8>(prediction.next())).low);
    // The packs below clip negative sums to 0 and large ones to 65535, and the minimum then brings
    // them down to this value, 1023 for 10 bits.
    const __m128i largest = splat16((1 << bitDepth) - 1);
    storePacked<8>(output, _mm_min_epu16(pack16u({residual[0], residual[1]}), largest));
    storePacked<8>(output.at(0, 2), _mm_min_epu16(pack16u({residual[2], residual[3]}), largest));
}

ZYN_INLINE void ownDequantTransformResidualAndAdd_H264_16s8u_C1(Rows<const uint8_t> prediction, int16_t* levels,
                                                                const int16_t* dc, Rows<uint8_t> output, int qp,
                                                                bool hasAC) {
    Vectors<2> residual;
    if (hasAC) [[likely]] {
        residual = residualOf<Saturating16>(FlatDequantiser(qp)(loadBlock<2>(levels)), dc);
        // The caller's levels are overwritten with the residual on this path only; the other one
        // leaves them as they were.
        storeBlock(levels, residual);
    } else {
        // With nothing but a DC, all 16 samples have the same residual, so one value fills both
        // vectors and the full transform is skipped.
        residual.fill(residualOfDc<Saturating16>(splat16(flatDc(levels, dc, qp))));
    }
    addToPrediction(prediction, residual, output);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniTransformResidual4x4Inv_H264_16s_C1(const int16_t* pSrc, int16_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    storeBlock(pDst, inverseTransform4x4<Saturating16>(loadBlock<2>(pSrc)));
    return zynStatusOk;
}

ZynStatus zyniTransformResidual4x4Inv_H264_32s_C1(const int32_t* pSrc, int32_t* pDst) {
    if (anyNull(pSrc, pDst)) return zynStatusNullPointer;
    storeBlock(pDst, inverseTransform4x4<Wrapping32>(loadBlock<4>(pSrc)));
    return zynStatusOk;
}

ZynStatus zyniDequantTransformResidual_H264_16s_C1I(int16_t* pSrcDst, int32_t srcDstStep, const int16_t* pDC,
                                                    int32_t hasAC, int32_t QP) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // The step counts bytes: a row of four 16-bit values needs 8. It is halved below to count
    // samples.
    if (srcDstStep < 8) return zynStatusStepError;
    const Rows<int16_t> upper = rowsOfSamples(pSrcDst, srcDstStep / 2), lower = upper.at(0, 2);
    Vectors<2> residual;
    if (hasAC)
        residual = residualOf<Wrapping16>(FlatDequantiser(QP)({loadPacked<8>(upper), loadPacked<8>(lower)}), pDC);
    else
        residual.fill(residualOfDc<Wrapping16>(splat16(flatDc(pSrcDst, pDC, QP))));
    storePacked<8>(upper, residual[0]);
    storePacked<8>(lower, residual[1]);
    return zynStatusOk;
}

ZynStatus zyniDequantTransformResidualAndAdd_H264_16s_C1I(const uint8_t* pPred, int16_t* pCoeffs, const int16_t* pDC,
                                                          uint8_t* pDst, int32_t predStep, int32_t dstStep, int32_t QP,
                                                          int32_t hasAC) {
    if (anyNull(pPred, pDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // Coefficients may be absent only with a DC and no AC, the one case in which they are never
    // read or written.
    if (anyNull(pCoeffs) && (hasAC || !pDC)) return zynStatusNullPointer;
    ownDequantTransformResidualAndAdd_H264_16s8u_C1({pPred, predStep}, pCoeffs, pDC, {pDst, dstStep}, QP, hasAC);
    return zynStatusOk;
}

ZynStatus zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(const uint8_t* pPred, int32_t predStep, int16_t* pSrcDst,
                                                        const int16_t* pDC, uint8_t* pDst, int32_t dstStep, int32_t QP,
                                                        int32_t hasAC, const ZynH264LevelScale* levelScale) {
    if (anyNull(pPred, pDst, pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const int16_t* scales = levelScaleOrFlat(levelScale, QP);
    Vectors<2> residual;
    if (hasAC) [[likely]] {
        residual = residualOf<Wrapping16>(dequantiseOnce(loadBlock<2>(pSrcDst), scales, QP), pDC);
        storeBlock(pSrcDst, residual);
    } else {
        // A supplied DC is already dequantised. Otherwise the exact result is wrapped to 16 bits,
        // to agree with the dequantisation in the other branch.
        const int16_t dc = pDC ? *pDC : int16_t(scaledDc(pSrcDst[0], scales[0], QP));
        residual.fill(residualOfDc<Wrapping16>(splat16(dc)));
    }
    addToPrediction({pPred, predStep}, residual, {pDst, dstStep});
    return zynStatusOk;
}

ZynStatus zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(const uint16_t* pPred, int32_t predStep, int32_t* pSrcDst,
                                                        const int32_t* pDC, uint16_t* pDst, int32_t dstStep, int32_t QP,
                                                        int32_t hasAC, int32_t bitDepth,
                                                        const ZynH264LevelScale* levelScale) {
    if (anyNull(pPred, pSrcDst, pDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestHighQp) || outside(bitDepth, 9, 14)) return zynStatusOutOfRange;
    const int16_t* scales = levelScaleOrFlat(levelScale, QP);
    Vectors<4> residual;
    // Only bit 0 counts here, so a value of 2 means no AC, while the 16-bit exports test for
    // nonzero.
    if (hasAC & 1) [[likely]] {
        residual = residualOf<Wrapping32>(ScaledDequantiser<int32_t, 4>(scales, QP)(loadBlock<4>(pSrcDst)), pDC);
        storeBlock(pSrcDst, residual);
    } else {
        // Beyond this a residual clips every sample anyway.
        constexpr int64_t kLimit = UINT16_MAX;
        const int64_t dc = pDC ? *pDC : scaledDc(pSrcDst[0], scales[0], QP);
        // Rounding, shift and clamp happen in 64 bits before the value is narrowed, so a huge DC
        // cannot wrap to the wrong sign. A DC of 100 gives 132 >> 6 = 2, and -100 gives -68 >> 6 =
        // -2.
        residual.fill(splat32(int32_t(std::clamp((dc + 32) >> 6, -kLimit, kLimit))));
    }
    addToPrediction({pPred, predStep}, residual, {pDst, dstStep}, bitDepth);
    return zynStatusOk;
}
