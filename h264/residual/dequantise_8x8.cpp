// The way back for a single 8x8 block, in two calls: dequantisation, then the inverse transform onto the prediction.
#include "h264/residual/coefficient_block.h"
#include "zynvc/h264/transform.h"

namespace zyn::h264 {
namespace {

// Eight levels times their scales times 2^exponent. Scaling down rounds, the half entering a sum of pairs as 1 * half,
// and saturates; scaling up wraps.
ZYN_INLINE void dequantiseRow(int16_t* row, const int16_t* levelScale, int exponent) {
    const __m128i levels = load<16>(row), scales = load<16>(levelScale);
    // The scale is shifted before the multiplication, of which only the low 16 bits are kept.
    if (exponent >= 0) return store<16>(row, _mm_mullo_epi16(levels, _mm_slli_epi16(scales, exponent)));
    // The pairs are (level, 1) and (scale, half), so one multiply-add yields level * scale + half
    // in 32 bits. With exponent -2, level 5 and scale 18, half is 2 and the result is (90 + 2) >>
    // 2 = 23.
    const Halves a = interleave16(levels, splat16(1)), b = interleave16(scales, splat16(1 << (-exponent - 1)));
    store<16>(row, pack16s({_mm_srai_epi32(_mm_madd_epi16(a.low, b.low), -exponent),
                            _mm_srai_epi32(_mm_madd_epi16(a.high, b.high), -exponent)}));
}

// The same in 32 bits, which wrap.
ZYN_INLINE void dequantiseRow(int32_t* row, const int16_t* levelScale, int exponent) {
    const auto products = [&](int i) {
        return _mm_mullo_epi32(load<16>(row + i), widen16s(load<8>(levelScale + i)).low);
    };
    if (exponent >= 0)
        return storeBlock<2>(row, {_mm_slli_epi32(products(0), exponent), _mm_slli_epi32(products(4), exponent)});
    const __m128i half = splat32(1 << (-exponent - 1));
    storeBlock<2>(row, {_mm_srai_epi32(_mm_add_epi32(products(0), half), -exponent),
                        _mm_srai_epi32(_mm_add_epi32(products(4), half), -exponent)});
}

template <class Coeff>
ZYN_INLINE ZynStatus dequantise8x8(Coeff* block, int qpDiv6, const int16_t* levelScale) {
    // There is no flat fallback here: a null table is an error. The caller passes QP / 6 alone, so
    // the table must already account for QP % 6.
    if (anyNull(block, levelScale)) return zynStatusNullPointer;
    if (outside(qpDiv6, 0, kLargestLumaQpOf<Coeff> / 6)) return zynStatusQuantError;
    // The type of `block` picks the overload. A qpDiv6 of 2 gives exponent -4, 6 gives 0 and 8
    // gives 2.
    ZYN_UNROLL
    for (int i = 0; i < 64; i += 8) dequantiseRow(block + i, levelScale + i, qpDiv6 - kUnitShift8x8);
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniQuantLuma8x8Inv_H264_16s_C1I(int16_t* pSrcDst, int32_t qpDiv6, const ZynH264LevelScale* levelScale) {
    return dequantise8x8(pSrcDst, qpDiv6, levelScale);
}

ZynStatus zyniQuantInvLuma8x8_H264_32s_C1I(int32_t* pSrcDst, int32_t qpDiv6, const ZynH264LevelScale* levelScale) {
    return dequantise8x8(pSrcDst, qpDiv6, levelScale);
}

ZynStatus zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R(const uint8_t* pPred, int32_t predStep, const int16_t* pSrc,
                                                        uint8_t* pDst, int32_t dstStep) {
    if (anyNull(pPred, pSrc, pDst)) return zynStatusNullPointer;
    Vectors<8> rows = inverseTransform8x8<Saturating16, OddTerms::bracketed>(loadBlock<8>(pSrc));
    Rows<const uint8_t> prediction{pPred, predStep};
    // The transform leaves its rounding shift to this loop, which must apply it before adding the
    // prediction. pSrc is never written.
    ZYN_UNROLL
    for (__m128i& row : rows) row = _mm_add_epi16(roundShift16<6>(row), loadWidened<8>(prediction.next()));
    storeRows8u({pDst, dstStep}, rows);
    return zynStatusOk;
}

ZynStatus zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R(const uint16_t* pPred, int32_t predStep, int32_t* pSrcDst,
                                                         uint16_t* pDst, int32_t dstStep, int32_t bitDepth) {
    if (anyNull(pPred, pSrcDst, pDst)) return zynStatusNullPointer;
    // A row of eight 32-bit values needs two vectors, so the 64 coefficients go through the row
    // pass as two groups of 32, which the column pass then joins.
    const Vectors<8> upper = inverseRows8(loadBlock<8>(pSrcDst)), lower = inverseRows8(loadBlock<8>(pSrcDst + 32));
    const Vectors<16> block = inverseColumns8(upper, lower);
    // The caller gets back the transform's output before the rounding shift by 6, which is applied
    // below only on the way to the samples.
    storeBlock(pSrcDst, block);
    // A bit depth outside 0 to 15 is not refused but clamped, which keeps the shift defined and
    // the maximum within a signed 16-bit value: 15 gives 32767.
    const __m128i largest = splat16((1 << std::clamp(bitDepth, 0, 15)) - 1);
    Rows<const uint16_t> prediction{pPred, predStep};
    Rows<uint16_t> output{pDst, dstStep};
    ZYN_UNROLL
    for (int i = 0; i < 16; i += 2) {
        const Halves predicted = widen16u(load<16>(prediction.next()));
        const Halves sums = {_mm_add_epi32(predicted.low, roundShift32<6>(block[i])),
                             _mm_add_epi32(predicted.high, roundShift32<6>(block[i + 1]))};
        store<16>(output.next(), _mm_min_epu16(pack16u(sums), largest));
    }
    return zynStatusOk;
}
