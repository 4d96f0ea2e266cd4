// Variances of blocks and of their prediction errors.
#include "me/differences.h"
#include "me/prediction.h"
#include "zynvc/me.h"

namespace zyn {
namespace {

// The two sums from which a variance follows without a second pass over the samples.
struct Moments {
    int32_t sum;
    // 64 squares of 16-bit samples can reach 64 * 2^30 = 2^36, which needs more than 32 bits.
    int64_t squares;
};

// The byte version. The squares of a 16x16 block total at most 16646400, so 32-bit lanes do.
template <int Side>
ZYN_INLINE Moments momentsOf(Rows<const uint8_t> block) {
    __m128i sums = zero(), squares = zero();
    ZYN_UNROLL
    for (int y = 0; y < Side; y += 16 / Side) {
        // One vector holds 16 samples: a single row for Side 16, or two rows of eight for Side 8.
        // The loop step and the advance of `block` are both 16 / Side to match.
        const __m128i samples = loadPacked<Side>(block);
        block = block.at(0, 16 / Side);
        // The SAD against zero is the plain sum of the bytes.
        sums = addSad(sums, samples, zero());
        squares = addSquares(addSquares(squares, widenEven(samples)), widenOdd(samples));
    }
    return {sumHalves(sums), sumLanes32(squares)};
}

// Two squares reach 2^31, so they are taken as unsigned and gathered in 64-bit lanes.
template <int Side>
ZYN_INLINE Moments momentsOf(Rows<const int16_t> block) {
    // A row is read as one 16-byte vector, which is eight words.
    static_assert(Side == 8);
    __m128i sums = zero(), squares = zero();
    ZYN_UNROLL
    for (int y = 0; y < Side; ++y) {
        const __m128i samples = load<16>(block.next());
        // Two samples of -32768 give 2^31, which a signed lane would show as negative.
        // Interleaving with zero extends the value without a sign.
        const Halves pairs = interleave32(_mm_madd_epi16(samples, samples), zero());
        // Multiplying by one adds neighbouring samples with sign into 32 bits.
        sums = _mm_add_epi32(sums, _mm_madd_epi16(samples, splat16(1)));
        squares = _mm_add_epi64(squares, _mm_add_epi64(pairs.low, pairs.high));
    }
    return {sumLanes32(sums), _mm_cvtsi128_si64(squares) + _mm_extract_epi64(squares, 1)};
}

// The roundings of single precision are part of the result. They keep order, so it is never negative.
template <class Sample>
ZYN_INLINE ZynStatus ownVarSum8x8_C1R(Rows<const Sample> block, int32_t* variance, int32_t* sum) {
    if (anyNull(block.first, variance, sum)) return zynStatusNullPointer;
    // The sample type selects the byte or the 16-bit version.
    const Moments moments = momentsOf<8>(block);
    // The sum is at most 2^21 in magnitude, so its conversion and the division by 64 are exact.
    // With 32 samples of 0 and 32 of 10, the mean is 320 / 64 = 5 and the variance 3200 / 64 - 25
    // = 25.
    const float mean = float(moments.sum) / 64;
    *variance = int32_t(float(moments.squares) / 64 - mean * mean);
    *sum = moments.sum;
    return zynStatusOk;
}

// `sourceSum` is the caller's and may be anything, so the difference wraps and its square takes 64 bits.
ZYN_INLINE void writeErrorStatistics(int32_t sourceSum, int32_t predictionSum, int32_t squaredErrors, int32_t& variance,
                                     int32_t& mean) {
    // An eighth of the sum over 64 samples is eight times the mean, and its square is the squared
    // sum divided by 64. The division truncates toward zero.
    const int64_t scaledMean = int32_t(uint32_t(sourceSum) - uint32_t(predictionSum)) / 8;
    mean = int32_t(scaledMean);
    // With errors half 0 and half 4, the sum is 128 and the scaled mean 16, so (512 - 256) >> 6 =
    // 4. The lower bound of 0 is needed because a sourceSum that does not match the block can make
    // the square exceed the squared errors.
    variance = int32_t(std::max<int64_t>(squaredErrors - scaledMean * scaledMean, 0) >> 6);
}

// Works on 8x8 blocks in raster order, two to a band of eight rows. The caller supplies the source
// sum of each block, so only the prediction has to be summed here.
template <int Height, HalfPel Position>
ZynStatus ownVarMeanDiff16xH_8u32s_C1R(Rows<const uint8_t> source, Rows<const uint8_t> reference,
                                       const int32_t* sourceSums, int32_t* variances, int32_t* means) {
    // The predictor lives outside the band loop because the second band continues from the rows
    // the first has consumed.
    HalfPelPredictor<16, Position> predictor(reference, zynRoundTiesUp);
#pragma GCC unroll 1
    // Height 16 gives left = 0 and 2, hence four blocks; Height 8 gives one pass and two blocks.
    for (int left = 0; left < Height / 4; left += 2) {
        __m128i sums = zero(), leftSquares = zero(), rightSquares = zero();
#pragma GCC unroll 4
        for (int y = 0; y < 8; ++y) {
            const __m128i predicted = predictor.nextRow();
            const Halves errors = subtractBytes(load<16>(source.next()), predicted);
            sums = addSad(sums, predicted, zero());
            leftSquares = addSquares(leftSquares, errors.low);
            rightSquares = addSquares(rightSquares, errors.high);
        }
        const int right = left + 1;
        writeErrorStatistics(sourceSums[left], _mm_cvtsi128_si32(sums), sumLanes32(leftSquares), variances[left],
                             means[left]);
        // The SAD keeps the right block's sum in the upper 64-bit half, which begins at lane 2.
        writeErrorStatistics(sourceSums[right], _mm_extract_epi32(sums, 2), sumLanes32(rightSquares), variances[right],
                             means[right]);
    }
    return zynStatusOk;
}

template <int Height>
constexpr auto kDifferenceKernels = oneWayTable([](auto position) {
    return &ownVarMeanDiff16xH_8u32s_C1R<Height, position>;
});

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniVariance16x16_8u32s(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar) {
    if (anyNull(pSrc, pVar)) return zynStatusNullPointer;
    // The value stored is not divided by 256, so it is 256 times the variance. With half the
    // samples 0 and half 10, the sum is 1280 and the squares 12800, which gives 12800 - 6400 =
    // 6400 = 256 * 25. The squared sum can pass 2^32, hence the 64-bit product.
    const Moments block = momentsOf<16>(Rows<const uint8_t>{pSrc, srcStep});
    *pVar = int32_t(block.squares - (int64_t{block.sum} * block.sum >> 8));
    return zynStatusOk;
}

ZynStatus zyniVarSum8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum) {
    return ownVarSum8x8_C1R<uint8_t>({pSrc, srcStep}, pVar, pSum);
}

// pSum receives the sum of the 64 samples, not their mean, exactly as in zyniVarSum8x8_8u32s_C1R.
ZynStatus zyniVarMean8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum) {
    return ownVarSum8x8_C1R<uint8_t>({pSrc, srcStep}, pVar, pSum);
}

ZynStatus zyniVarSum8x8_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum) {
    return ownVarSum8x8_C1R<int16_t>({pSrc, srcStep}, pVar, pSum);
}

ZynStatus zyniVarMean8x8_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum) {
    return ownVarSum8x8_C1R<int16_t>({pSrc, srcStep}, pVar, pSum);
}

ZynStatus zyniVarMeanDiff16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                         const int32_t* pSrcSum, int32_t* pVar, int32_t* pMean,
                                         ZynMCPredictionType mcType) {
    if (anyNull(pSrc, pRef, pSrcSum, pVar, pMean)) return zynStatusNullPointer;
    // A type with bits outside the mask is refused before it can become a table index.
    if (mcType & ~zynMCHalfPelHorVer) return zynStatusBadArgument;
    // pSrcSum must hold four sums, and pVar and pMean receive four values each. What goes to pMean
    // is eight times the mean error.
    return kDifferenceKernels<16>[oneWaySlot(mcType)]({pSrc, srcStep}, {pRef, refStep}, pSrcSum, pVar, pMean);
}

ZynStatus zyniVarMeanDiff16x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                        const int32_t* pSrcSum, int32_t* pVar, int32_t* pMean,
                                        ZynMCPredictionType mcType) {
    if (anyNull(pSrc, pRef, pSrcSum, pVar, pMean)) return zynStatusNullPointer;
    return kDifferenceKernels<8>[oneWaySlot(mcType)]({pSrc, srcStep}, {pRef, refStep}, pSrcSum, pVar, pMean);
}
