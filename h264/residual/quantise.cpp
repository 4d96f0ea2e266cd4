// Quantisation of 4x4 and 8x8 blocks, and of 4x4 blocks together with their transform.
#include "h264/residual/forward_transform.h"
#include "h264/residual/quantiser.h"

namespace zyn::h264 {
namespace {

// One of the quantiser's forms over a whole block.
template <__m128i (Quantiser::*Form)(__m128i, __m128i) const, size_t Count>
ZYN_INLINE Vectors<Count> quantise(const Quantiser& quantiser, Vectors<Count> block, const Vectors<Count>& factors) {
    // `Form` is a template argument, so the member to call is fixed at compile time. Lane widths
    // must agree: the 16-bit forms take two vectors of factors for a 4x4 block, the 32-bit forms
    // four.
    ZYN_UNROLL
    for (size_t i = 0; i < Count; ++i) block[i] = (quantiser.*Form)(block[i], factors[i]);
    return block;
}

// 16 coefficients of an 8x8 block. Magnitudes saturate at 32767, before and after.
ZYN_INLINE Vectors<2> quantiseTwoRows(const Quantiser& quantiser, const int16_t* coefficients, const int16_t* factors) {
    Vectors<2> rows = loadBlock<2>(coefficients);
    ZYN_UNROLL
    for (int y = 0; y < 2; ++y) {
        // The absolute value of -32768 stays 0x8000, which is 32768 when read as unsigned. The
        // unsigned minimum brings it down to 32767, so both signs share one largest magnitude.
        const __m128i magnitudes = _mm_min_epu16(_mm_abs_epi16(rows[y]), splat16(INT16_MAX));
        // Packing saturates the magnitudes before the sign goes back on, so levels end at -32767
        // and 32767. The sign comes from the untouched coefficients, and a zero coefficient gives
        // a zero level.
        rows[y] = _mm_sign_epi16(pack16s(quantiser.magnitudes16(magnitudes, load<16>(factors + 8 * y))), rows[y]);
    }
    return rows;
}

// Even in deep pictures few coefficients are large, and the others need neither 64 bits nor 32-bit multiplies.
ZYN_INLINE Vectors<4> quantiseTwoRows(const Quantiser& quantiser, const int32_t* coefficients, const int16_t* factors) {
    const Vectors<4> c = loadBlock<4>(coefficients);
    // Packing saturates, so a large coefficient can't pass for a small one: 40000 becomes 0x7FFF,
    // and -40000 becomes -32768, whose magnitude is 0x8000. Both keep a bit that the test below
    // looks for.
    const __m128i upper = _mm_abs_epi16(pack16s({c[0], c[1]})), lower = _mm_abs_epi16(pack16s({c[2], c[3]}));
    // The mask 0xC000 finds any magnitude from 16384 up. One such coefficient sends all 16 through
    // the 64-bit products, which need the factors widened to 32-bit lanes.
    if (!_mm_testz_si128(_mm_or_si128(upper, lower), splat16(0xC000))) [[unlikely]]
        return quantise<&Quantiser::wide32>(quantiser, c, loadWidenedBlock<widen16u>(factors));
    const Halves first = quantiser.magnitudes16(upper, load<16>(factors));
    const Halves second = quantiser.magnitudes16(lower, load<16>(factors + 8));
    // The magnitudes are already in 32-bit lanes and in the order of `c`, so they take their signs
    // directly, without the saturation of the 16-bit overload.
    return {_mm_sign_epi32(first.low, c[0]), _mm_sign_epi32(first.high, c[1]), _mm_sign_epi32(second.low, c[2]),
            _mm_sign_epi32(second.high, c[3])};
}

// Quantises four groups of 16 coefficients and lets one census run over them. The type of
// `coefficients` picks the overload of quantiseTwoRows and the QP limit. There are no built-in
// factors to fall back on here, so null `factors` are refused.
template <class Coeff>
ZYN_INLINE ZynStatus quantise8x8(const Coeff* coefficients, Coeff* levels, int qpDiv6, bool isIntra,
                                 const int16_t* scanIndex, const int16_t* factors, int32_t* numLevels,
                                 int32_t* lastPos) {
    if (anyNull(coefficients, levels, scanIndex, factors, numLevels, lastPos)) return zynStatusNullPointer;
    // The caller passes QP / 6, so the limit is divided too. QP % 6 shows only in the factors that
    // the caller has chosen.
    if (outside(qpDiv6, 0, kLargestLumaQpOf<Coeff> / 6)) return zynStatusQuantError;
    // The shift is 12 + qpDiv6, which keeps it above the 11 that `coarse` subtracts. With qpDiv6 =
    // 4, an intra coefficient of 400 and a factor of 819, (400 * 819 + 21824) >> 16 gives level 5.
    const Quantiser quantiser = Quantiser::coarse(kQuantShift8x8 - kWeightBits + qpDiv6, isIntra);
    Census census;
    ZYN_UNROLL
    for (int i = 0; i < 64; i += 16) {
        const auto rows = quantiseTwoRows(quantiser, coefficients + i, factors + i);
        storeBlock(levels + i, rows);
        // Groups must arrive in raster order: the census gives each the next 16 bits of its mask,
        // and signedCount() reads the DC from bit 0.
        census.add(rows, scanIndex + i);
    }
    // Five levels including the DC are reported as -5, and five without it as 5. A block without
    // levels reports 0 for both results, so a last position of 0 doesn't by itself mean that the
    // DC is coded.
    return census.report(census.signedCount(), numLevels, lastPos);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniQuantizeResidual4x4Fwd_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumLevels,
                                                 int32_t* pLastPos, const ZynH264QuantScale* quantScale,
                                                 const int16_t* scanIndex, int32_t QP, int32_t isIntra) {
    // `quantScale` is left out of the check because null is a valid choice: it selects the
    // built-in factors.
    if (anyNull(pSrc, pDst, pNumLevels, pLastPos, scanIndex)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // At QP 28 the built-in factor of the DC is 8192 with a shift of 19. A flat list gives 8192 /
    // 16 = 512 with a shift of 15, so an intra coefficient of 100 becomes level 1 either way. A
    // caller's table must already belong to QP % 6, since only the shift is then taken from QP.
    const QuantStep step(kQuantShift4x4, QP, quantScale);
    const Vectors<2> levels = quantise<&Quantiser::saturating16>(Quantiser::exact(step.shift, isIntra),
                                                                 loadBlock<2>(pSrc), loadBlock<2>(step.factors));
    const Census census = storeLevels(pDst, levels, scanIndex);
    // This count is plain, without the sign that the transforming exports use to tell whether the
    // DC is coded.
    return census.report(census.count(), pNumLevels, pLastPos);
}

ZynStatus zyniQuantizeResidual4x4Fwd_H264_16s32s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumLevels,
                                                    int32_t* pLastPos, const int32_t* quantScale,
                                                    const int16_t* scanIndex, int32_t QP, int32_t isIntra) {
    if (anyNull(pSrc, pDst, pNumLevels, pLastPos, quantScale, scanIndex)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // The factors are taken as divided by the weights, hence the smaller shift. Products keep 32
    // unsigned bits, so a magnitude of 32768 leaves room for factors up to a little under 2^17.
    const Vectors<4> levels =
        quantise<&Quantiser::wrapping32>(Quantiser::exact(kQuantShift4x4 - kWeightBits + QP / 6, isIntra),
                                         loadWidenedBlock(pSrc), loadBlock<4>(quantScale));
    // The census sees the narrowed levels, so it counts exactly what `pDst` receives.
    const Census census = storeLevels(pDst, narrowBlock(levels), scanIndex);
    return census.report(census.count(), pNumLevels, pLastPos);
}

ZynStatus zyniQuantizeResidual4x4Fwd_H264_32s_C1(const int32_t* pSrc, int32_t* pDst, int32_t* pNumLevels,
                                                 int32_t* pLastPos, const int32_t* quantScale, const int16_t* scanIndex,
                                                 int32_t QP, int32_t isIntra) {
    if (anyNull(pSrc, pDst, pNumLevels, pLastPos, scanIndex)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestHighQp)) return zynStatusOutOfRange;
    // QuantStep takes only 16-bit tables, so it is built without the caller's 32-bit one. The
    // shift is then reduced by hand below when `quantScale` is given.
    const QuantStep builtIn(kQuantShift4x4, QP, nullptr);
    const Vectors<4> levels = quantise<&Quantiser::wide32>(
        Quantiser::exact(builtIn.shift - (quantScale ? kWeightBits : 0), isIntra), loadBlock<4>(pSrc),
        quantScale ? loadBlock<4>(quantScale) : loadWidenedBlock<widen16u>(builtIn.factors));
    const Census census = storeLevels(pDst, levels, scanIndex);
    return census.report(census.count(), pNumLevels, pLastPos);
}

ZynStatus zyniTransformQuantFwd4x4_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t QP, int32_t* pNumLevels,
                                               int32_t isIntra, const int16_t* scanIndex, int32_t* pLastPos,
                                               const ZynH264QuantScale* quantScale) {
    if (anyNull(pSrc, pDst, pNumLevels, scanIndex, pLastPos)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const QuantStep step(kQuantShift4x4, QP, quantScale);
    // Levels keep their low 16 bits here, whereas zyniQuantizeResidual4x4Fwd_H264_16s_C1 saturates
    // them. The coefficients themselves are not handed back.
    const Vectors<2> levels = quantise<&Quantiser::wrapping16>(Quantiser::exact(step.shift, isIntra),
                                                               forwardTransform4x4<Wrapping16>(loadBlock<2>(pSrc)),
                                                               loadBlock<2>(step.factors));
    const Census census = storeLevels(pDst, levels, scanIndex);
    return census.report(census.signedCount(), pNumLevels, pLastPos);
}

// 14-bit residuals bring the products to 3.5 * 10^9, which 32 unsigned bits still hold.
ZynStatus zyniTransformQuantFwd4x4_H264_16s32s_C1(const int16_t* pSrc, int32_t* pDst, int32_t QP, int32_t* pNumLevels,
                                                  int32_t isIntra, const int16_t* scanIndex, int32_t* pLastPos,
                                                  const ZynH264QuantScale* quantScale) {
    if (anyNull(pSrc, pDst, pNumLevels, scanIndex, pLastPos)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestHighQp)) return zynStatusOutOfRange;
    const QuantStep step(kQuantShift4x4, QP, quantScale);
    // Sixteen residuals of 16383 give a DC of 262128, and 262128 * 13107 is about 3.44 * 10^9.
    // That is beyond INT32_MAX, so the factors are widened and the products shifted as unsigned
    // numbers.
    const Vectors<4> levels =
        quantise<&Quantiser::wrapping32>(Quantiser::exact(step.shift, isIntra), forwardTransform4x4Widening(pSrc),
                                         loadWidenedBlock<widen16u>(step.factors));
    const Census census = storeLevels(pDst, levels, scanIndex);
    return census.report(census.signedCount(), pNumLevels, pLastPos);
}

ZynStatus zyniTransformQuantResidual_H264_16s_C1I(int16_t* pSrcDst, int32_t QP, int8_t* pNumLevels, uint8_t isIntra,
                                                  const int16_t* scanIndex, uint8_t* pLastPos) {
    if (anyNull(pSrcDst, pNumLevels, scanIndex, pLastPos)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const Vectors<2> coefficients = forwardTransform4x4<Wrapping16>(loadBlock<2>(pSrcDst));
    // The coefficients must be stored before the levels, because they are what remains on
    // overflow. If the first eight levels break the limit, the whole block holds coefficients; if
    // only the last eight do, the first half already holds levels.
    storeBlock(pSrcDst, coefficients);
    const QuantStep step(kQuantShift4x4, QP, nullptr);
    // Saturation matters for the limit test that follows: a level that wrapped could land back
    // within the limit and go unnoticed.
    const Vectors<2> levels = quantise<&Quantiser::saturating16>(Quantiser::exact(step.shift, isIntra), coefficients,
                                                                 loadBlock<2>(step.factors));
    // On overflow, `pNumLevels` and `pLastPos` are left unwritten.
    return storeLimitedLevels(levels, pSrcDst, scanIndex, pNumLevels, pLastPos);
}

ZynStatus zyniQuantLuma8x8_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t qpDiv6, int32_t isIntra,
                                       const int16_t* scanIndex, const ZynH264QuantScale* quantScale,
                                       int32_t* pNumLevels, int32_t* pLastPos) {
    return quantise8x8(pSrc, pDst, qpDiv6, isIntra, scanIndex, quantScale, pNumLevels, pLastPos);
}

ZynStatus zyniQuantLuma8x8_H264_32s_C1(const int32_t* pSrc, int32_t* pDst, int32_t qpDiv6, int32_t isIntra,
                                       const int16_t* scanIndex, const ZynH264QuantScale* quantScale,
                                       int32_t* pNumLevels, int32_t* pLastPos) {
    return quantise8x8(pSrc, pDst, qpDiv6, isIntra, scanIndex, quantScale, pNumLevels, pLastPos);
}
