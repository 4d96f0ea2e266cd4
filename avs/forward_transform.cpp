// The forward transform and the quantiser.
#include "avs/transform.h"
#include "core/scan.h"
#include "core/shuffle.h"
#include "zynvc/avs.h"

namespace zyn::avs {
namespace {

// Evens out the norms of the basis functions, in units of 2^-16. The pattern repeats after four frequencies.
constexpr int32_t kNormalisation[4][4] = {{32768, 37958, 36158, 37958},
                                          {37958, 43969, 41884, 43969},
                                          {36158, 41884, 39898, 41884},
                                          {37958, 43969, 41884, 43969}};

// By QP. These and the rounding offsets, 0.16 and 0.08 of a step, are in units of 2^-kFactorBits.
constexpr int kFactorBits = 19;
constexpr uint16_t kFactors[64] = {16384, 14888, 13777, 12634, 11585, 10624, 9684, 8885, 8151, 7512, 6889, 6317, 5813,
                                   5312,  4871,  4479,  4096,  3756,  3444,  3152, 2896, 2652, 2439, 2233, 2045, 1878,
                                   1722,  1581,  1447,  1327,  1218,  1117,  1024, 939,  861,  790,  724,  664,  609,
                                   559,   512,   469,   431,   395,   362,   332,  304,  279,  256,  235,  215,  197,
                                   181,   166,   152,   140,   128,   117,   108,  99,   91,   83,   76,   70};
constexpr int32_t kIntraRounding = 84560, kInterRounding = 42280;

// For residuals within -255..255 the results lie within -16320..16320, so that two of them still add up in 16 bits.
ZYN_INLINE Vectors<8> transformColumns(const Vectors<8>& rows) {
    Vectors<8> frequencies{};
    ZYN_UNROLL
    for (size_t y = 0; y < 4; ++y) {
        const Vectors<2> folded{_mm_add_epi16(rows[y], rows[7 - y]), _mm_sub_epi16(rows[y], rows[7 - y])};
        ZYN_UNROLL
        for (size_t k = 0; k < 8; ++k)
            frequencies[k] = _mm_add_epi16(frequencies[k], _mm_mullo_epi16(folded[k % 2], splat16(kBasis[k][y])));
    }
    return frequencies;
}

// Four frequencies from `First` on. `folded` holds the sums and the differences of mirrored positions, in pairs:
// sums 0 and 1, differences 0 and 1, sums 2 and 3, differences 2 and 3.
template <int First>
ZYN_INLINE __m128i fourFrequencies(__m128i folded) {
    static constexpr auto kWeights =
        tabulate<int16_t, 16>([](int i) { return kBasis[First + i % 8 / 2][i / 8 * 2 + i % 2]; });
    const Halves twice = interleave64(folded, folded);
    const __m128i sums = _mm_add_epi32(_mm_madd_epi16(twice.low, load<16>(&kWeights[0])),
                                       _mm_madd_epi16(twice.high, load<16>(&kWeights[8])));
    return roundShift32<3>(sums);
}

ZYN_INLINE Halves transformRow(__m128i row) {
    const __m128i mirrored = reverse16(row);
    const __m128i folded = _mm_unpacklo_epi32(_mm_add_epi16(row, mirrored), _mm_sub_epi16(row, mirrored));
    return {fourFrequencies<0>(folded), fourFrequencies<4>(folded)};
}

// The product with the normalisation needs all 32 bits, unsigned.
ZYN_INLINE __m128i quantise(__m128i coefficients, __m128i normalisation, __m128i factor, __m128i rounding) {
    const __m128i normalised = _mm_srli_epi32(_mm_mullo_epi32(_mm_abs_epi32(coefficients), normalisation), 16);
    const __m128i magnitude = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(normalised, factor), rounding), kFactorBits);
    return _mm_sign_epi32(magnitude, coefficients);
}

// For each coefficient, the number of zigzag positions that follow it.
constexpr auto kPositionsAfter = tabulate<uint16_t, 64>([](int i) { return 63 - inverseOf(ownScanZigzag_8u)[i]; });

}  // namespace

int32_t ownTransformQuant8x8Fwd_AVS_16s_C1(const int16_t* residual, int16_t* levels, int32_t qp, bool intra) {
    const __m128i factor = splat32(kFactors[qp]), rounding = splat32(intra ? kIntraRounding : kInterRounding);
    const Vectors<8> rows = transformColumns(loadBlock<8>(residual));
    __m128i trailingZeros = splat16(64);
    ZYN_UNROLL
    for (size_t k = 0; k < 8; ++k) {
        const Halves coefficients = transformRow(rows[k]);
        const __m128i normalisation = load<16>(kNormalisation[k % 4]);
        const __m128i row = pack16s({quantise(coefficients.low, normalisation, factor, rounding),
                                     quantise(coefficients.high, normalisation, factor, rounding)});
        store<16>(levels + 8 * k, row);
        const __m128i afterLevels = _mm_or_si128(load<16>(&kPositionsAfter[8 * k]), _mm_cmpeq_epi16(row, zero()));
        trailingZeros = _mm_min_epu16(trailingZeros, afterLevels);
    }
    return 64 - _mm_extract_epi16(_mm_minpos_epu16(trailingZeros), 0);
}

}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniTransformQuant8x8Fwd_AVS_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumCoeffs, int32_t QP,
                                              int32_t isIntra) {
    if (anyNull(pSrc, pDst, pNumCoeffs)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestLumaQp)) return zynStatusBadArgument;
    *pNumCoeffs = ownTransformQuant8x8Fwd_AVS_16s_C1(pSrc, pDst, QP, isIntra != 0);
    return zynStatusOk;
}
