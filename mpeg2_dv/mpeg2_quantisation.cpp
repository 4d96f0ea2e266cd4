// MPEG-2 quantisation, and inverse quantisation after ITU-T H.262, 7.4.
#include <bit>

#include "core/shuffle.h"
#include "zynvc/mpeg2.h"

namespace zyn::mpeg2 {
namespace {

// Quantises 8x8 blocks in place and turns levels back into coefficients, one row of eight 16-bit
// lanes at a time. The entry points choose a kernel, mostly by whether weights are given, and the
// kernel passes its row function to converted. Forward kernels finish in storeLevels, which also
// counts the non-zero levels. Inverse kernels finish in storeWithMismatchControl, which may change
// the last coefficient by one.
constexpr int kLargestLevel = 2047;

// The reciprocals of the default intra matrix (ITU-T H.262, 6.3.11). Their six decimals are part of the results.
alignas(16) constexpr float ownDefaultIntraRecip_MPEG2_32f[64] = {
    0.125000f, 0.062500f, 0.052632f, 0.045455f, 0.038462f, 0.037037f, 0.034483f, 0.029412f,  //
    0.062500f, 0.062500f, 0.045455f, 0.041667f, 0.037037f, 0.034483f, 0.029412f, 0.027027f,  //
    0.052632f, 0.045455f, 0.038462f, 0.037037f, 0.034483f, 0.029412f, 0.029412f, 0.026316f,  //
    0.045455f, 0.045455f, 0.038462f, 0.037037f, 0.034483f, 0.029412f, 0.027027f, 0.025000f,  //
    0.045455f, 0.038462f, 0.037037f, 0.034483f, 0.031250f, 0.028571f, 0.025000f, 0.020833f,  //
    0.038462f, 0.037037f, 0.034483f, 0.031250f, 0.028571f, 0.025000f, 0.020833f, 0.017241f,  //
    0.038462f, 0.037037f, 0.034483f, 0.029412f, 0.026316f, 0.021739f, 0.017857f, 0.014493f,  //
    0.037037f, 0.034483f, 0.028571f, 0.026316f, 0.021739f, 0.017857f, 0.014493f, 0.012048f};

// The block with convert(row, index of its first coefficient) in place of each row. An intra DC stays as it is.
template <bool Intra, class Convert>
ZYN_INLINE Vectors<8> converted(const int16_t* block, Convert convert) {
    Vectors<8> rows;
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) rows[y] = convert(load<16>(block + 8 * y), 8 * y);
    // The block is not stored until all rows are converted, so this load still finds the original
    // DC.
    if constexpr (Intra) rows[0] = withFirstLane16(rows[0], load<16>(block));
    return rows;
}

// Forward: each kernel returns the number of non-zero levels.

template <bool Intra>
ZYN_INLINE int32_t storeLevels(int16_t* block, const Vectors<8>& levels) {
    storeBlock(block, levels);
    // The shift drops the bit of the DC, so an intra count covers indices 1..63 only, as
    // zyniPutIntraBlock takes it.
    return std::popcount(nonZeroMask16(levels) >> int{Intra});
}

template <bool Intra>
ZYN_INLINE int32_t ownQuantWeighted_MPEG2_16s_C1I(int16_t* block, int32_t scale, const float* reciprocals) {
    // The level is coefficient * 16 / scale * reciprocal, cut towards zero: 100 at scale 8 and
    // reciprocal 0.0625 gives 12.5, so 12, and -100 gives -12.
    const __m128 gain = _mm_set1_ps(16.0f / float(scale));
    const auto quantiseFour = [&](int first) {
        const __m128 coefficients = _mm_cvtepi32_ps(_mm_cvtepi16_epi32(load<8>(block + first)));
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_mul_ps(coefficients, gain), _mm_loadu_ps(reciprocals + first)));
    };
    const auto quantise = [&](__m128i, int first) {
        const __m128i levels = pack16s({quantiseFour(first), quantiseFour(first + 4)});
        return clamp16s(levels, splat16(-kLargestLevel), splat16(kLargestLevel));
    };
    return storeLevels<Intra>(block, converted<Intra>(block, quantise));
}

// `scale` is at least 2, so its reciprocal fits an unsigned lane.
ZYN_INLINE int32_t ownQuantUniform_MPEG2_16s_C1I(int16_t* block, int32_t scale) {
    // This is 65536 / scale, rounded. Scale 3 gives 21845, and a coefficient of 100 becomes
    // 2184500 >> 16 = 33. The levels follow this rounded reciprocal, not an exact division: 3 *
    // 21845 = 65535 yields 0.
    const __m128i reciprocal = splat16((scale / 2 + 65536) / scale);
    const auto quantise = [&](__m128i row, int) {
        // The magnitude of -32768 does not fit a signed lane and stays 0x8000. The unsigned
        // minimum brings it down to 32767.
        const __m128i magnitudes = _mm_min_epu16(_mm_abs_epi16(row), splat16(INT16_MAX));
        return _mm_sign_epi16(_mm_min_epi16(_mm_mulhi_epu16(magnitudes, reciprocal), splat16(kLargestLevel)), row);
    };
    return storeLevels<false>(block, converted<false>(block, quantise));
}

ZYN_INLINE int32_t ownCountNonZero8x8_16s(const int16_t* block) {
    return std::popcount(nonZeroMask16(loadBlock<8>(block)));
}

// Inverse: a saturated 16-bit product shifted by 4 lies within the standard's -2048..2047.

// v / 2^Shift, rounded up in the lanes where `signs` is negative and down in the others.
template <int Shift>
ZYN_INLINE __m128i shiftBySign(__m128i v, __m128i signs) {
    // Negative lanes first gain 2^Shift - 1, so that the shift rounds towards zero. With Shift 4,
    // -33 becomes -18 and then -2, where a plain shift would give -3.
    return _mm_srai_epi16(_mm_adds_epi16(v, _mm_srli_epi16(_mm_srai_epi16(signs, 15), 16 - Shift)), Shift);
}

// ITU-T H.262, 7.4.4: makes the sum odd. Only an intra DC far outside its range can saturate the partial sums.
ZYN_INLINE void storeWithMismatchControl(int16_t* block, Vectors<8> rows) {
    __m128i sums = rows[0];
    ZYN_UNROLL
    for (int y = 1; y < 8; ++y) sums = _mm_adds_epi16(sums, rows[y]);
    sums = _mm_adds_epi16(sums, _mm_slli_si128(sums, 8));
    // From here only the lowest bit of each lane matters, and for that bit exclusive or equals
    // addition. The two folds gather the parity of all 64 coefficients in lane 7.
    sums = _mm_xor_si128(sums, _mm_slli_epi64(sums, 32));
    sums = _mm_xor_si128(sums, _mm_slli_epi64(sums, 16));
    // An even sum flips the lowest bit of the last coefficient, so 4 becomes 5 and 5 becomes 4. A
    // block of zeros comes out with a last coefficient of 1.
    rows[7] = _mm_xor_si128(rows[7], _mm_andnot_si128(sums, _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 1)));
    storeBlock(block, rows);
}

ZYN_INLINE void ownQuantInvIntra_MPEG2_16s_C1I(int16_t* block, int32_t scale, const int16_t* weights) {
    const auto dequantise = [&](__m128i levels, int first) {
        // Only the low 16 bits of weight * scale are kept, so that product must fit a signed lane.
        const __m128i steps = _mm_mullo_epi16(load<16>(weights + first), splat16(scale));
        return shiftBySign<4>(multiplySaturated16s(levels, steps), levels);
    };
    storeWithMismatchControl(block, converted<true>(block, dequantise));
}

ZYN_INLINE void ownQuantInv_MPEG2_16s_C1I(int16_t* block, int32_t scale, const int16_t* weights) {
    const auto weighted = [&](__m128i levels, int first) {
        const __m128i steps = _mm_mullo_epi16(load<16>(weights + first), splat16(scale));
        const __m128i products = multiplySaturated16s(levels, steps);
        // Adding half a step away from zero gives (2 * level + sign) * step / 32 after the shift:
        // level 2 with step 128 gives (256 + 64) >> 4 = 20. The half lost from an odd step cannot
        // alter the result, and level 0 stays 0.
        const __m128i halfSteps = _mm_sign_epi16(_mm_srli_epi16(steps, 1), products);
        return shiftBySign<4>(_mm_adds_epi16(products, halfSteps), products);
    };
    const auto flat = [&](__m128i levels, int) {
        // This equals the weighted form with every weight 16: level 3 at scale 5 gives 7 * 5 >> 1
        // = 17. A shift by 1 leaves values far beyond 12 bits, hence the clamp.
        const __m128i halfSteps = _mm_adds_epi16(_mm_adds_epi16(levels, levels), _mm_sign_epi16(splat16(1), levels));
        const __m128i values = shiftBySign<1>(multiplySaturated16s(halfSteps, splat16(scale)), levels);
        return clamp16s(values, splat16(-kLargestLevel - 1), splat16(kLargestLevel));
    };
    if (weights)
        storeWithMismatchControl(block, converted<false>(block, weighted));
    else
        storeWithMismatchControl(block, converted<false>(block, flat));
}

}  // namespace
}  // namespace zyn::mpeg2

using namespace zyn;
using namespace zyn::mpeg2;

ZynStatus zyniQuantIntra_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const float* pRecipWeights, int32_t* pCount) {
    if (anyNull(pSrcDst, pCount)) return zynStatusNullPointer;
    if (QP == 0) return zynStatusDivByZero;
    *pCount = ownQuantWeighted_MPEG2_16s_C1I<true>(pSrcDst, QP,
                                                   pRecipWeights ? pRecipWeights : ownDefaultIntraRecip_MPEG2_32f);
    return zynStatusOk;
}

ZynStatus zyniQuant_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const float* pRecipWeights, int32_t* pCount) {
    if (anyNull(pSrcDst, pCount)) return zynStatusNullPointer;
    if (QP == 0) return zynStatusDivByZero;
    // At QP 1 the uniform reciprocal would be 65536, too large for its lane, so the block is left
    // unchanged and only counted.
    if (pRecipWeights)
        *pCount = ownQuantWeighted_MPEG2_16s_C1I<false>(pSrcDst, QP, pRecipWeights);
    else if (QP >= 2)
        *pCount = ownQuantUniform_MPEG2_16s_C1I(pSrcDst, QP);
    else
        *pCount = ownCountNonZero8x8_16s(pSrcDst);
    return zynStatusOk;
}

ZynStatus zyniQuantInvIntra_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const int16_t* pWeights) {
    if (anyNull(pSrcDst, pWeights)) return zynStatusNullPointer;
    ownQuantInvIntra_MPEG2_16s_C1I(pSrcDst, QP, pWeights);
    return zynStatusOk;
}

// Null weights are allowed here, unlike in the intra function, and select the flat kernel.
ZynStatus zyniQuantInv_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const int16_t* pWeights) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    ownQuantInv_MPEG2_16s_C1I(pSrcDst, QP, pWeights);
    return zynStatusOk;
}
