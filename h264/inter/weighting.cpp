// Weighted prediction, ITU-T H.264, 8.4.2.3.2. Every export is a case of one formula. The weights that streams use have
// kernels in narrow lanes; all others go through 32-bit lanes.
#include "core/samples.h"
#include "h264/inter/combining.h"

namespace zyn::h264 {
namespace {

// clip(((s1 * first + s2 * second + (2^shift >> 1)) >> shift) + offset)
struct Weights {
    // The shift is the final count, not log2WD, and nothing here is range-checked: a kernel path
    // tests all four values before it uses them, and values it cannot hold go to weighAny.
    int32_t first, second, shift, offset;
};

// Two-way prediction shifts by one more than log2WD, as two weighted samples are summed. The
// offsets are averaged with halves rounded up, in 64 bits so that their sum cannot overflow: 3 and
// 4 give 4, -3 and 0 give -1.
ZYN_INLINE Weights explicitWeights(int32_t log2WD, int32_t w1, int32_t o1, int32_t w2, int32_t o2) {
    return {w1, w2, (log2WD & 31) + 1, int32_t((int64_t{o1} + o2 + 1) >> 1)};
}

// With weights 32 and 32, samples 10 and 13 give (320 + 416 + 32) >> 6 = 12, the rounded average.
constexpr int kImplicitShift = 6;

ZYN_INLINE Weights implicitWeights(int32_t w1, int32_t w2) { return {w1, w2, kImplicitShift, 0}; }
// The second weight is 0, so whatever sample is paired with the first adds nothing. Unlike
// explicitWeights, this takes log2WD as the shift unchanged and unmasked.
ZYN_INLINE Weights oneWayWeights(int32_t log2WD, int32_t w, int32_t o) { return {w, 0, log2WD, o}; }

template <class Sample>
ZYN_INLINE ZynStatus check(const Blocks<Sample>& blocks, ZynSize size) {
    // The order of the tests decides which status wins: a null pointer, then a step, then the
    // size.
    if (blocks.anyNull()) return zynStatusNullPointer;
    // Steps are compared in bytes, so a 16-bit row needs twice its width. The product is formed in
    // ptrdiff_t, so that a huge width cannot overflow before isBlockSize has seen it.
    const ptrdiff_t rowBytes = size.width * ptrdiff_t{sizeof(Sample)};
    if (blocks.first.step < rowBytes || blocks.second.step < rowBytes || blocks.destination.step < rowBytes)
        [[unlikely]]
        return zynStatusStepError;
    return isBlockSize(size) ? zynStatusOk : zynStatusSizeError;
}

// Any weights

// Sums wrap. The results are saturated to 16 bits.
ZYN_INLINE __m128i weighWidely(__m128i first, __m128i second, const Weights& weights) {
    // Only the low five bits count, which keeps the shifts below defined for any caller's value.
    const int shift = weights.shift & 31;
    const auto weigh = [&](__m128i a, __m128i b) {
        const __m128i sum =
            _mm_add_epi32(_mm_mullo_epi32(a, splat32(weights.first)), _mm_mullo_epi32(b, splat32(weights.second)));
        // The rounding term is half the divisor: 32 for a shift of 6. For a shift of 0 it is 1 >>
        // 1 = 0, so no separate case is needed.
        const __m128i rounded = _mm_add_epi32(sum, splat32(int32_t((1u << shift) >> 1)));
        return _mm_add_epi32(_mm_sra_epi32(rounded, _mm_cvtsi32_si128(shift)), splat32(weights.offset));
    };
    const Halves a = widen16u(first), b = widen16u(second);
    return pack16u({weigh(a.low, b.low), weigh(a.high, b.high)});
}

template <class Sample>
ZYN_INLINE __m128i weighAny(__m128i first, __m128i second, Weights weights, int32_t largest) {
    // Clipping to `largest` comes before the narrowing to bytes, so pack8u is only given values
    // from 0 to 255. A saturated 65535 would be negative to a pack that reads signed words.
    const auto weigh = [&](__m128i a, __m128i b) {
        return _mm_min_epu16(weighWidely(a, b, weights), splat16(largest));
    };
    if constexpr (sizeof(Sample) == 2) return weigh(first, second);
    return pack8u({weigh(widenLow(first), widenLow(second)), weigh(widenHigh(first), widenHigh(second))});
}

// Being cold and never inlined, this body stays out of the fast paths that call it.
template <class Sample>
[[gnu::noinline, gnu::cold]] ZynStatus weighAnyBlock(const Blocks<Sample>& blocks, ZynSize size, Weights weights,
                                                     int32_t largest) {
    return combineAnySize<weighAny<Sample>>(blocks, size, weights, largest);
}

// The offsets that the narrow kernels take: the standard's, scaled to 15 bits.
ZYN_INLINE bool isUsualOffset(int32_t offset) { return !outside(offset, -(1 << 14), (1 << 14) - 1); }

// 8-bit samples

// A multiplication by `scale`, 2^(15 - shift), does the shift and its rounding.
ZYN_INLINE Halves weighBytePairs(__m128i first, __m128i second, __m128i weights, __m128i scale) {
    // Samples alternate first, second, to match the weight pairs. The samples must be the left
    // operand of maddubs, which is unsigned; the weights are signed. For weights 32 and 32, shift
    // 6 and samples 100 and 103, the sum is 6496, and (6496 * 512 + 2^14) >> 15 = 102, equal to
    // (6496 + 32) >> 6.
    const Halves pairs = interleave8(first, second);
    return {_mm_mulhrs_epi16(_mm_maddubs_epi16(pairs.low, weights), scale),
            _mm_mulhrs_epi16(_mm_maddubs_epi16(pairs.high, weights), scale)};
}

// With weights of one sign the sum fits 16 bits while they add up to at most 128; with mixed signs it always does.
ZYN_INLINE bool fitsBytePairs(const Weights& weights) {
    // The single ranges are tested first, so the addition in the last test cannot overflow.
    // Weights 64 and 64 pass, since 128 * 255 = 32640 fits; 100 and 100 fail, since 51000 would
    // saturate in maddubs. A weight of 128 fails too, as it is no signed byte.
    return !outside(weights.first, -128, 127) && !outside(weights.second, -128, 127) &&
           !outside(weights.first + weights.second, -128, 128);
}

// The addition has to saturate. In the one-way kernel 16256 + 32767 must stay at the top of the
// range and become 255; wrapped, it would be negative and become 0.
ZYN_INLINE __m128i addAndPack(Halves values, __m128i offset) {
    return pack8u({_mm_adds_epi16(values.low, offset), _mm_adds_epi16(values.high, offset)});
}

ZYN_INLINE __m128i weighBytes(__m128i first, __m128i second, __m128i weights, __m128i scale, __m128i offset) {
    return addAndPack(weighBytePairs(first, second, weights, scale), offset);
}

// The shift is fixed and the offset is 0, so the scale is the constant 512 and the addition is
// left out.
ZYN_INLINE __m128i weighBytesImplicitly(__m128i first, __m128i second, __m128i weights) {
    return pack8u(weighBytePairs(first, second, weights, splat16(1 << (15 - kImplicitShift))));
}

// (s - 128) * 256 times `scale`, which is w * 2^(7 - shift), over 2^15 is the weighted sample less `scale`: a whole
// number, which `offset` makes up for.
ZYN_INLINE __m128i weighBytesOneWay(__m128i samples, __m128i /*unused*/, __m128i scale, __m128i offset) {
    // With zero as the low byte and the sample, its top bit flipped, as the high byte, each word
    // is (s - 128) * 256. For w = 3, shift 2 and s = 101, `scale` is 96: -6912 * 96 rounds to -20,
    // and -20 + 96 = 76, as does (303 + 2) >> 2.
    const Halves centred = interleave8(zero(), flipSign8(samples));
    return addAndPack({_mm_mulhrs_epi16(centred.low, scale), _mm_mulhrs_epi16(centred.high, scale)}, offset);
}

// The vector types after the sample type stand for the extra arguments of the kernel, and
// combineWith must be handed the same number in the same order: here weights, scale, offset.
constexpr auto ownBiDirWeightBlockKernels_8u = combiningKernels<weighBytes, uint8_t, __m128i, __m128i, __m128i>();
constexpr auto kImplicitKernels = combiningKernels<weighBytesImplicitly, uint8_t, __m128i>();
constexpr auto kOneWayKernels = combiningKernels<weighBytesOneWay, uint8_t, __m128i, __m128i>();

ZYN_INLINE ZynStatus weighAnyBytes(const Blocks<uint8_t>& blocks, ZynSize size, Weights weights) {
    return weighAnyBlock(copyOf(blocks), size, weights, UINT8_MAX);
}

// A shift of 0 takes the wide path because its scale, 2^15, does not fit a signed word. A shift of
// 15 still works, with a scale of 1.
ZYN_INLINE ZynStatus ownBiDirWeightBlock_H264_8u_P3P1R(const Blocks<uint8_t>& blocks, ZynSize size, Weights weights) {
    if (const ZynStatus status = check(blocks, size)) return status;
    if (!fitsBytePairs(weights) || outside(weights.shift, 1, 15) || !isUsualOffset(weights.offset))
        return weighAnyBytes(blocks, size, weights);
    return combineWith(ownBiDirWeightBlockKernels_8u, blocks, size, pairs8(weights.first, weights.second),
                       splat16(1 << 15 >> weights.shift), splat16(weights.offset));
}

// Takes any size.
ZYN_INLINE ZynStatus weighImplicitly(const Blocks<uint8_t>& blocks, ZynSize size, Weights weights) {
    // Sizes without a kernel are not an error here but go the wide way, so a caller that wants
    // them rejected must run check() first.
    if (!isBlockSize(size) || !fitsBytePairs(weights)) return weighAnyBytes(blocks, size, weights);
    return combineWith(kImplicitKernels, blocks, size, pairs8(weights.first, weights.second));
}

ZYN_INLINE ZynStatus weighOneWay(Rows<uint8_t> rows, ZynSize size, Weights weights) {
    // The same rows are both sources and the destination, so the block is weighted in place.
    const Blocks<uint8_t> blocks{rows, rows, rows};
    if (const ZynStatus status = check(blocks, size)) return status;
    // A weight of 128 is allowed here, unlike in byte pairs, because the weight only enters
    // through `scale`, a 16-bit lane.
    if (outside(weights.first, -128, 128) || outside(weights.shift, 0, 7) || !isUsualOffset(weights.offset))
        return weighAnyBytes(blocks, size, weights);
    // A shift of at most 7 keeps 128 >> shift exact. `scale` then lies within -16384 and 16384,
    // and with a usual offset their sum lies within -32768 and 32767, which just fits the lane.
    const int32_t scale = weights.first * (128 >> weights.shift);
    return combineWith(kOneWayKernels, blocks, size, splat16(scale), splat16(weights.offset + scale));
}

// 16-bit samples

// Samples may use all 16 bits, and the multiplication is signed. They are moved down by 2^15, which `addend` makes up
// for; it also holds the rounding and the offset.
ZYN_INLINE __m128i weighWords(__m128i first, __m128i second, __m128i weights, __m128i addend, __m128i shift,
                              __m128i largest) {
    const auto weigh = [&](__m128i pairs) {
        return _mm_sra_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), addend), shift);
    };
    // Flipping the top bit turns s into the signed word s - 2^15. After the shift, pack16u raises
    // negative results to 0 and the minimum applies the limit of the bit depth.
    const Halves pairs = interleave16(flipSign16(first), flipSign16(second));
    return _mm_min_epu16(pack16u({weigh(pairs.low), weigh(pairs.high)}), largest);
}

ZYN_INLINE __m128i weighWordsOneWay(__m128i samples, __m128i /*unused*/, __m128i weights, __m128i addend, __m128i shift,
                                    __m128i largest) {
    // The samples serve as their own partner, whose weight is 0, so the unused argument need not
    // hold anything.
    return weighWords(samples, samples, weights, addend, shift, largest);
}

template <auto Weigh>
constexpr auto kDeepKernels = combiningKernels<Weigh, uint16_t, __m128i, __m128i, __m128i, __m128i>();

template <auto Weigh>
ZYN_INLINE ZynStatus weighDeepBlock(const Blocks<uint16_t>& blocks, ZynSize size, Weights weights, int32_t bitDepth) {
    if (const ZynStatus status = check(blocks, size)) return status;
    const int32_t largest = largestSample(bitDepth);
    // Within these bounds no sum reaches 2^30.
    if (outside(weights.first, -128, 128) || outside(weights.second, -128, 128) || outside(weights.shift, 0, 15) ||
        !isUsualOffset(weights.offset))
        return weighAnyBlock(copyOf(blocks), size, weights, largest);
    // The first term undoes the move by 2^15. The second is offset * 2^shift plus half of 2^shift,
    // so the offset survives the shift exactly: offset 2 and shift 6 give (5 << 6) >> 1 = 160 =
    // 128 + 32. At shift 0 it is just the offset, without rounding.
    const int32_t addend =
        (weights.first + weights.second) * (1 << 15) + (((2 * weights.offset + 1) << weights.shift) >> 1);
    return combineWith(kDeepKernels<Weigh>, blocks, size, pairs16(weights.first, weights.second), splat32(addend),
                       _mm_cvtsi32_si128(weights.shift), splat16(largest));
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniBiDirWeightBlock_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst, int32_t srcStep,
                                             int32_t dstStep, int32_t log2WD, int32_t w1, int32_t o1, int32_t w2,
                                             int32_t o2, ZynSize roiSize) {
    return ownBiDirWeightBlock_H264_8u_P3P1R({{pSrc1, srcStep}, {pSrc2, srcStep}, {pDst, dstStep}}, roiSize,
                                             explicitWeights(log2WD, w1, o1, w2, o2));
}

ZynStatus zyniBiDirWeightBlock_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                             int32_t src1Step, int32_t src2Step, int32_t dstStep, int32_t log2WD,
                                             int32_t w1, int32_t o1, int32_t w2, int32_t o2, ZynSize roiSize) {
    return ownBiDirWeightBlock_H264_8u_P3P1R({{pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}}, roiSize,
                                             explicitWeights(log2WD, w1, o1, w2, o2));
}

ZynStatus zyniBidirWeight_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams, int32_t log2WD, int32_t w1,
                                         int32_t o1, int32_t w2, int32_t o2) {
    // The structure itself must be tested before it is read; the pointers within it are tested
    // later by check().
    if (anyNull(pParams)) return zynStatusNullPointer;
    return weighDeepBlock<weighWords>(blocksOf(*pParams), pParams->roiSize, explicitWeights(log2WD, w1, o1, w2, o2),
                                      pParams->bitDepth);
}

ZynStatus zyniBiDirWeightBlockImplicit_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t srcStep, int32_t dstStep, int32_t w1, int32_t w2,
                                                     ZynSize roiSize) {
    const Blocks<uint8_t> blocks{{pSrc1, srcStep}, {pSrc2, srcStep}, rowsOfSamples(pDst, dstStep)};
    // This form accepts block sizes only, so in weighImplicitly just the weights can still lead to
    // the wide path.
    if (const ZynStatus status = check(blocks, roiSize)) return status;
    return weighImplicitly(blocks, roiSize, implicitWeights(w1, w2));
}

ZynStatus zyniBiDirWeightBlockImplicit_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t src1Step, int32_t src2Step, int32_t dstStep, int32_t w1,
                                                     int32_t w2, ZynSize roiSize) {
    // Only null pointers are refused in this form. Steps are not compared with the width, and
    // other sizes than those of blocks are accepted.
    if (anyNull(pSrc1, pSrc2, pDst)) return zynStatusNullPointer;
    return weighImplicitly({{pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}}, roiSize, implicitWeights(w1, w2));
}

ZynStatus zyniBidirWeightImplicit_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams, int32_t w1, int32_t w2) {
    if (anyNull(pParams)) return zynStatusNullPointer;
    return weighDeepBlock<weighWords>(blocksOf(*pParams), pParams->roiSize, implicitWeights(w1, w2), pParams->bitDepth);
}

ZynStatus zyniUniDirWeightBlock_H264_8u_C1R(uint8_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w, int32_t o,
                                            ZynSize roiSize) {
    return weighOneWay({pSrcDst, srcDstStep}, roiSize, oneWayWeights(log2WD, w, o));
}

ZynStatus zyniUniDirWeightBlock_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w, int32_t o,
                                             ZynSize roiSize) {
    return zyniUniDirWeightBlock_H264_8u_C1R(pSrcDst, srcDstStep, log2WD, w, o, roiSize);
}

ZynStatus zyniUnidirWeight_H264_16u_IP2P1R(uint16_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w, int32_t o,
                                           ZynSize roiSize, int32_t bitDepth) {
    const Rows<uint16_t> rows = rowsOfSamples(pSrcDst, srcDstStep);
    return weighDeepBlock<weighWordsOneWay>({rows, rows, rows}, roiSize, oneWayWeights(log2WD, w, o), bitDepth);
}

// The destination is also the second source, weighted by w2, and shares its step with pSrc1.
// `shift` and `o` are used as given, without the added one and the averaging of explicitWeights,
// so a shift of 0 is possible and takes the wide path.
ZynStatus zyniWeightedAverage_H264_8u_C1IR(const uint8_t* pSrc1, uint8_t* pSrcDst, int32_t srcDstStep, int32_t w1,
                                           int32_t w2, int32_t shift, int32_t o, ZynSize roiSize) {
    const Rows<uint8_t> rows = rowsOfSamples(pSrcDst, srcDstStep);
    return ownBiDirWeightBlock_H264_8u_P3P1R({{pSrc1, srcDstStep}, rows, rows}, roiSize, {w1, w2, shift, o});
}
