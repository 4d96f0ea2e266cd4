// The inverse transform and dequantisation of single DC blocks.
#include "h264/residual/coefficient_block.h"
#include "zynvc/h264/transform.h"

namespace zyn::h264 {
namespace {

// 2x2 blocks do not round. The lanes have 32 bits.
ZYN_INLINE __m128i scaleDc2x2(__m128i f, int scale, int qp) {
    const ScaleShifts shifts(qp, kUnitShiftDc2x2);
    // The right shift does not round: at QP 24 it is 1, so f = -3 with scale 161 gives -483 >> 1 =
    // -242.
    return _mm_srai_epi32(_mm_mullo_epi32(f, splat32(scale << shifts.left)), shifts.right);
}

template <class Coeff, size_t Count>
ZYN_INLINE Vectors<Count> scaleDc(Vectors<Count> f, int16_t scale, int qp) {
    // Unlike 2x2 blocks, these round: at QP 30 the right shift is 1, and f = 5 with scale 161
    // gives (805 + 1) >> 1 = 403. For 16-bit values the work is done in 32 bits and cut to the low
    // half, so results wrap.
    const ScaleShifts shifts(qp, kUnitShiftDc);
    return sizeof(Coeff) == 2 ? scaleDc16<truncate16>(f, scale, shifts) : scaleDc32(f, scale, shifts);
}

template <int Count, class Coeff>
ZYN_INLINE ZynStatus dequantiseDc(Coeff* values, int qp, const ZynH264LevelScale* levelScale) {
    if (anyNull(values)) return zynStatusNullPointer;
    if (outside(qp, 0, Count == 16 ? kLargestLumaQpOf<Coeff> : kLargestChromaQpOf<Coeff>)) return zynStatusOutOfRange;
    // Added after the range test, so the limit applies to the QP as the caller gives it, and the
    // caller must not include the offset.
    if (Count == 8) qp += kChroma422DcQpOffset;
    // A DC block uses just the first entry of the table. Without a table, the QP with any offset
    // included picks the flat one.
    const int16_t scale = levelScaleOrFlat(levelScale, qp)[0];
    Block<Coeff, Count> block = loadCoefficients<Count>(values);
    if constexpr (Count == 16) {
        block = scaleDc<Coeff>(transformDc4x4<SaturatingOf<Coeff>>(block), scale, qp);
    } else if constexpr (Count == 8) {
        block = scaleDc<Coeff>(transformDc2x4<WrappingOf<Coeff>, SaturatingOf<Coeff>>(block), scale, qp);
    } else {
        // 16-bit levels are widened first, so that their sums cannot overflow in the transform.
        const __m128i levels = sizeof(Coeff) == 2 ? widen16s(block[0]).low : block[0];
        const __m128i scaled = scaleDc2x2(transformDc2x2<Wrapping32>(levels), scale, qp);
        block = {sizeof(Coeff) == 2 ? truncate16({scaled, scaled}) : scaled};
    }
    storeCoefficients<Count>(values, block);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniTransformDequantLumaDC_H264_16s_C1I(int16_t* pSrcDst, int32_t QP) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // The sums wrap at 16 bits here, while dequantiseDc() uses the saturating form for a block of
    // this size.
    const Vectors<2> f = transformDc4x4<Wrapping16>(loadBlock<2>(pSrcDst));
    storeBlock(pSrcDst, scaleDc<int16_t>(f, levelScaleOrFlat(nullptr, QP)[0], QP));
    return zynStatusOk;
}

ZynStatus zyniTransformDequantChromaDC_H264_16s_C1I(int16_t* pSrcDst, int32_t QP) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // The transform runs in 16 bits and its result is widened only afterwards, so the sums can
    // wrap; dequantiseDc<4>() widens first.
    const __m128i f = widen16s(transformDc2x2<Wrapping16>(load<8>(pSrcDst))).low;
    const __m128i scaled = scaleDc2x2(f, levelScaleOrFlat(nullptr, QP)[0], QP);
    store<8>(pSrcDst, truncate16({scaled, scaled}));
    return zynStatusOk;
}

ZynStatus zyniTransformQuantInvLumaDC4x4_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                      const ZynH264LevelScale* levelScale) {
    return dequantiseDc<16>(pSrcDst, QP, levelScale);
}

ZynStatus zyniTransformQuantInvLumaDC4x4_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                      const ZynH264LevelScale* levelScale) {
    // The count of 16 selects the luma limit for QP, and the pointer type selects the one for
    // deeper pictures.
    return dequantiseDc<16>(pSrcDst, QP, levelScale);
}

ZynStatus zyniTransformQuantInvChromaDC2x2_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                        const ZynH264LevelScale* levelScale) {
    return dequantiseDc<4>(pSrcDst, QP, levelScale);
}

ZynStatus zyniTransformQuantInvChromaDC2x2_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                        const ZynH264LevelScale* levelScale) {
    return dequantiseDc<4>(pSrcDst, QP, levelScale);
}

ZynStatus zyniTransformQuantInvChromaDC2x4_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                        const ZynH264LevelScale* levelScale) {
    // The count of 8 brings in the 4:2:2 offset, so QP is passed on unadjusted.
    return dequantiseDc<8>(pSrcDst, QP, levelScale);
}

ZynStatus zyniTransformQuantInvChromaDC2x4_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                        const ZynH264LevelScale* levelScale) {
    return dequantiseDc<8>(pSrcDst, QP, levelScale);
}
