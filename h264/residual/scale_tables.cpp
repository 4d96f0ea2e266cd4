// Scale tables for the caller's scaling lists.
#include "h264/residual/scale_tables.h"

#include "core/simd.h"
#include "zynvc/h264/transform.h"

namespace zyn::h264 {
namespace {

// floor(factor / weight) in 16-bit lanes, and 0 for a weight of 0. A quotient below 2^15 that is not whole lies at
// least 1/255 from the next integer, which is more than a float's last place there: no rounding mode can reach it.
ZYN_INLINE __m128i divide(__m128i factors, __m128i weights) {
    const Halves dividends = widen16u(factors), divisors = widen16u(_mm_max_epi16(weights, splat16(1)));
    const auto quotient = [](__m128i a, __m128i b) {
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(b)));
    };
    return _mm_sign_epi16(pack16s({quotient(dividends.low, divisors.low), quotient(dividends.high, divisors.high)}),
                          weights);
}

// `list` comes in runs of eight weights.
template <size_t Size>
void generateScales(Rows<const uint8_t> list, const std::array<int16_t, Size>& normAdjust,
                    const std::array<int16_t, Size>& quantCoef, int16_t* levelScale, int16_t* quantScale) {
    for (size_t i = 0; i < Size; i += 8) {
        const __m128i weights = loadWidened<8>(list[i / 8]);
        store<16>(levelScale + i, _mm_mullo_epi16(weights, load<16>(&normAdjust[i])));
        store<16>(quantScale + i, divide(load<16>(&quantCoef[i]), weights));
    }
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniGenScaleLevel4x4_H264_8u16s_C1(const uint8_t* scalingList, ZynH264LevelScale* levelScale,
                                             ZynH264QuantScale* quantScale, int32_t qpRem) {
    if (anyNull(scalingList, levelScale, quantScale)) return zynStatusNullPointer;
    if (outside(qpRem, 0, 5)) return zynStatusOutOfRange;
    generateScales({scalingList, 8}, ownH264NormAdjust4x4[qpRem], ownH264QuantCoef4x4[qpRem], levelScale, quantScale);
    return zynStatusOk;
}

ZynStatus zyniGenScaleLevel8x8_H264_8u16s_D2(const uint8_t* scalingMatrix, int32_t scalingStep,
                                             ZynH264LevelScale* levelScale, ZynH264QuantScale* quantScale,
                                             int32_t qpRem) {
    if (anyNull(scalingMatrix, levelScale, quantScale)) return zynStatusNullPointer;
    if (outside(qpRem, 0, 5)) return zynStatusQuantError;
    generateScales({scalingMatrix, scalingStep}, ownH264NormAdjust8x8[qpRem], ownH264QuantCoef8x8[qpRem], levelScale,
                   quantScale);
    return zynStatusOk;
}
