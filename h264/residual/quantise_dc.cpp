// The forward transform and quantisation of DC blocks: 4 or 8 values of chroma, 16 of Intra 16x16 luma.
#include "h264/residual/quantiser.h"

namespace zyn::h264 {
namespace {

// Before the halving, 8-bit pictures already reach 65280.
ZYN_INLINE Vectors<4> forwardLumaDc(const Vectors<4>& values) {
    Vectors<4> block = transformDc4x4<Wrapping32>(values);
    // The shift is arithmetic and rounds down, so -3 becomes -2. Sixteen DCs of 4080 add up to
    // 65280, and half of that, 32640, fits 16 bits again.
    ZYN_UNROLL
    for (__m128i& row : block) row = _mm_srai_epi32(row, 1);
    return block;
}

// The sums need more than 16 bits until they are halved, so 16-bit values take the way through
// 32-bit lanes and are narrowed only at the end.
ZYN_INLINE Vectors<2> forwardLumaDc(const Vectors<2>& values) { return narrowBlock(forwardLumaDc(widenBlock(values))); }

// The transform of `values`, which is kept in `transformed`, or else what an earlier call has left there.
// `Lanes` adds the neighbours of a chroma block.
template <int Count, class Coeff, class Lanes = SaturatingOf<Coeff>>
ZYN_INLINE Block<Coeff, Count> transformedDc(const Coeff* values, Coeff* transformed, bool doTransform) {
    // Without the transform `values` is not read at all, and `transformed` must already hold the
    // coefficients of an earlier call.
    if (!doTransform) return loadCoefficients<Count>(transformed);
    Block<Coeff, Count> block = loadCoefficients<Count>(values);
    if constexpr (Count == 4)
        block = {transformDc2x2<Lanes>(block[0])};
    else if constexpr (Count == 8)
        block = transformDc2x4<WrappingOf<Coeff>, Lanes>(block);
    else
        block = forwardLumaDc(block);
    // Callers overwrite `values` with levels, so this copy is what lets a later call quantise the
    // same coefficients again, for instance at another QP.
    storeCoefficients<Count>(transformed, block);
    return block;
}

// All values share the first factor. 16-bit levels take the given form of the quantiser.
template <class Coeff, auto Form16 = &Quantiser::saturating16, size_t Count>
ZYN_INLINE Vectors<Count> quantiseDc(const Quantiser& quantiser, Vectors<Count> block, const QuantStep& step) {
    // The factor of position 0 serves the whole block, as these are all DC values. It is held as
    // unsigned, so that widening to 32 bits adds zeros.
    const uint16_t factor = step.factors[0];
    ZYN_UNROLL
    for (__m128i& v : block)
        v = sizeof(Coeff) == 2 ? (quantiser.*Form16)(v, splat16(factor)) : quantiser.wide32(v, splat32(factor));
    return block;
}

// Counts the levels of a chroma DC block without a census, as no last position is wanted, and
// negates the count if the first level is coded.
template <int Count, class Coeff>
ZYN_INLINE int signedChromaCount(const Block<Coeff, Count>& levels) {
    // Four 32-bit levels fill a single vector, so front() and back() are the same one and the
    // words hold it twice. Saturation in the packing keeps a non-zero level non-zero.
    const __m128i words = sizeof(Coeff) == 2 ? levels[0] : pack16s({levels.front(), levels.back()});
    // The mask drops the lanes beyond `Count`, including that second copy. Levels {7, 0, -1, 2}
    // give the bits 1101 and so a count of -3; with a first level of 0 it would be 2.
    const uint64_t coded = nonZeroMask16<2>({words, zero()}) & ((1 << Count) - 1);
    return negatedIf(coded & 1, std::popcount(coded));
}

template <int Count, class Coeff>
ZYN_INLINE ZynStatus quantiseChromaDc(Coeff* block, Coeff* transformed, int qp, int32_t* numLevels, bool isIntra,
                                      bool doTransform, const ZynH264QuantScale* quantScale) {
    if (anyNull(block, transformed, numLevels)) return zynStatusNullPointer;
    if (outside(qp, 0, kLargestChromaQpOf<Coeff>)) return zynStatusOutOfRange;
    // The range check above applies to the QP before the offset. For 4:2:2, QP 28 counts as 31,
    // which gives a shift of 21 and row 1 of the built-in factors. With `quantScale` the offset
    // reaches only the shift.
    const QuantStep step(kQuantShiftDc, Count == 8 ? qp + kChroma422DcQpOffset : qp, quantScale);
    const Quantiser quantiser =
        Count == 8 ? Quantiser::coarse(step.shift, isIntra) : Quantiser::exact(step.shift, isIntra);
    // `block` is both source and destination, so the coefficients must be loaded, and saved in
    // `transformed`, before the levels are stored.
    const auto levels = quantiseDc<Coeff>(quantiser, transformedDc<Count>(block, transformed, doTransform), step);
    storeCoefficients<Count>(block, levels);
    *numLevels = signedChromaCount<Count, Coeff>(levels);
    return zynStatusOk;
}

template <class Coeff>
ZYN_INLINE ZynStatus quantiseLumaDc(Coeff* block, Coeff* transformed, int qp, int32_t* numLevels, bool doTransform,
                                    const int16_t* scanIndex, int32_t* lastPos, const ZynH264QuantScale* quantScale) {
    if (anyNull(block, transformed, numLevels, scanIndex, lastPos)) return zynStatusNullPointer;
    if (outside(qp, 0, kLargestLumaQpOf<Coeff>)) return zynStatusOutOfRange;
    const QuantStep step(kQuantShiftDc, qp, quantScale);
    // Only Intra 16x16 macroblocks have this block, so the intra offset is fixed. A caller's table
    // goes with the 11-bit offsets, the built-in factors with the exact ones.
    const Quantiser quantiser = quantScale ? Quantiser::coarse(step.shift, true) : Quantiser::exact(step.shift, true);
    const auto values = transformedDc<16>(block, transformed, doTransform);
    // The wrapping form applies to 16-bit levels only; 32-bit ones go through wide32.
    const auto levels = quantiseDc<Coeff, &Quantiser::wrapping16>(quantiser, values, step);
    const Census census = storeLevels(block, levels, scanIndex);
    // The sign follows the transformed DC, not its level: a DC of 1 that quantises to 0 beside
    // three other levels still gives -3. The cast drops the neighbouring lane that comes along
    // with a 16-bit value. A count of 0 stays 0.
    return census.report(negatedIf(Coeff(_mm_cvtsi128_si32(values[0])) != 0, census.count()), numLevels, lastPos);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                        int32_t* pNumLevels, int32_t isIntra, int32_t doTransform,
                                                        const ZynH264QuantScale* quantScale) {
    return quantiseChromaDc<4>(pSrcDst, pTransformedDC, QP, pNumLevels, isIntra, doTransform, quantScale);
}

ZynStatus zyniTransformQuantFwdChromaDC2x2_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                        int32_t* pNumLevels, int32_t isIntra, int32_t doTransform,
                                                        const ZynH264QuantScale* quantScale) {
    return quantiseChromaDc<4>(pSrcDst, pTransformedDC, QP, pNumLevels, isIntra, doTransform, quantScale);
}

ZynStatus zyniTransformQuantFwdChromaDC2x4_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                        int32_t* pNumLevels, int32_t isIntra, int32_t doTransform,
                                                        const ZynH264QuantScale* quantScale) {
    // Eight values bring in the QP offset of 4:2:2 and the 11-bit offsets, with or without
    // `quantScale`.
    return quantiseChromaDc<8>(pSrcDst, pTransformedDC, QP, pNumLevels, isIntra, doTransform, quantScale);
}

ZynStatus zyniTransformQuantFwdChromaDC2x4_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                        int32_t* pNumLevels, int32_t isIntra, int32_t doTransform,
                                                        const ZynH264QuantScale* quantScale) {
    return quantiseChromaDc<8>(pSrcDst, pTransformedDC, QP, pNumLevels, isIntra, doTransform, quantScale);
}

ZynStatus zyniTransformQuantFwdLumaDC4x4_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                      int32_t* pNumLevels, int32_t doTransform,
                                                      const int16_t* scanIndex, int32_t* pLastPos,
                                                      const ZynH264QuantScale* quantScale) {
    return quantiseLumaDc(pSrcDst, pTransformedDC, QP, pNumLevels, doTransform, scanIndex, pLastPos, quantScale);
}

ZynStatus zyniTransformQuantFwdLumaDC4x4_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                      int32_t* pNumLevels, int32_t doTransform,
                                                      const int16_t* scanIndex, int32_t* pLastPos,
                                                      const ZynH264QuantScale* quantScale) {
    return quantiseLumaDc(pSrcDst, pTransformedDC, QP, pNumLevels, doTransform, scanIndex, pLastPos, quantScale);
}

ZynStatus zyniTransformQuantChromaDC_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                  int8_t* pNumLevels, uint8_t isIntra, uint8_t doTransform) {
    if (anyNull(pSrcDst, pTransformedDC, pNumLevels)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestChromaQp)) return zynStatusOutOfRange;
    const QuantStep step(kQuantShiftDc, QP, nullptr);
    // The sums wrap here instead of saturating. Four DCs of up to 4080, the most that 8-bit
    // residuals give, reach only 16320, where both agree.
    const Vectors<1> values = transformedDc<4, int16_t, Wrapping16>(pSrcDst, pTransformedDC, doTransform);
    const Vectors<1> levels = quantiseDc<int16_t>(Quantiser::exact(step.shift, isIntra), values, step);
    storeCoefficients<4>(pSrcDst, levels);
    *pNumLevels = int8_t(signedChromaCount<4, int16_t>(levels));
    // Only the low four lanes hold levels, so the others are cleared before the test. The levels
    // and their count have been written by now, even when overflow is reported.
    return exceedsLevelLimit(_mm_move_epi64(levels[0])) ? zynStatusLevelOverflow : zynStatusOk;
}

ZynStatus zyniTransformQuantLumaDC_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                int8_t* pNumLevels, uint8_t doTransform, const int16_t* scanIndex,
                                                uint8_t* pLastPos) {
    if (anyNull(pSrcDst, pTransformedDC, pNumLevels, scanIndex, pLastPos)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const QuantStep step(kQuantShiftDc, QP, nullptr);
    const Vectors<2> values = transformedDc<16>(pSrcDst, pTransformedDC, doTransform);
    const Vectors<2> levels = quantiseDc<int16_t>(Quantiser::exact(step.shift, true), values, step);
    // Unlike the chroma export above, this one holds back the eight levels that break the limit,
    // any after them, and both counts. The coefficients stay in `pTransformedDC`, so the caller
    // can quantise again with `doTransform` off.
    return storeLimitedLevels(levels, pSrcDst, scanIndex, pNumLevels, pLastPos);
}
