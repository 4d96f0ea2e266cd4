// The forward quantisers of MPEG-4 and H.263.
#include <bit>
#include <optional>

#include "core/simd.h"
#include "mpeg4/quantiser.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

constexpr int kLargestLevel_MPEG4 = 2047, kLargestLevel_H263 = 127;

// From this QP on, the levels of 12-bit coefficients fit H.263's escape without a limit.
constexpr int kUnlimitedQp_H263 = 8;

// The high half of a product with entry QP is the quotient by 2 * QP, or one more. For QP 1 it is exact.
constexpr auto ownQuantReciprocal_16s = tabulate<uint16_t, 32>([](int qp) { return qp ? 32768 / qp + 1 : 0; });

// The level of an intra block's DC, where that has a rule of its own.
using DcLevel = std::optional<int>;

// Replaces each row by rule(magnitudes 0..32768, row) with the signs restored, and counts the levels that are not 0.
template <class Rule>
ZYN_INLINE int32_t quantiseBlock(int16_t* block, DcLevel dc, Rule rule) {
    Vectors<8> levels;
    ZYN_UNROLL
    for (int row = 0; row < 8; ++row) {
        const __m128i coefficients = load<16>(block + 8 * row);
        levels[row] = _mm_sign_epi16(rule(_mm_abs_epi16(coefficients), row), coefficients);
        if (row == 0 && dc) levels[0] = _mm_insert_epi16(levels[0], int16_t(*dc), 0);
        store<16>(block + 8 * row, levels[row]);
    }
    return std::popcount(nonZeroMask16(levels));
}

template <int Largest, class Rule>
ZYN_INLINE auto limitedTo(Rule rule) {
    return [=](__m128i magnitudes, int row) { return _mm_min_epu16(rule(magnitudes, row), splat16(Largest)); };
}

ZYN_INLINE auto plainRule(int qp) {
    return [reciprocal = splat16(ownQuantReciprocal_16s[qp])](__m128i magnitudes, int /*row*/) {
        return _mm_mulhi_epu16(magnitudes, reciprocal);
    };
}

template <class Rule>
ZYN_INLINE auto withDeadZone(int qp, Rule rule) {
    return [=, deadZone = splat16(qp / 2)](__m128i magnitudes, int row) {
        return rule(_mm_subs_epu16(magnitudes, deadZone), row);
    };
}

// Truncates scale(four magnitudes, the first one's position), in single precision.
template <class Scale>
ZYN_INLINE auto floatRule(Scale scale) {
    return limitedTo<kLargestLevel_MPEG4>([=](__m128i magnitudes, int row) {
        const Halves wide = widen16u(magnitudes);
        return pack16s({_mm_cvttps_epi32(scale(_mm_cvtepi32_ps(wide.low), 8 * row)),
                        _mm_cvttps_epi32(scale(_mm_cvtepi32_ps(wide.high), 8 * row + 4))});
    });
}

template <bool Intra>
ZYN_INLINE int32_t ownQuantUniform_MPEG4_16s_C1I(int16_t* block, const ZynQuantSpec_MPEG4& spec, int qp, DcLevel dc) {
    const auto quantise = [&](auto rule) {
        return Intra ? quantiseBlock(block, dc, rule) : quantiseBlock(block, dc, withDeadZone(qp, rule));
    };
    if (spec.bitsPerPixel <= kHighestFixedPointDepth) [[likely]]
        return quantise(plainRule(qp));

    // The excess over a half makes the truncated product the exact quotient.
    const __m128 scale = _mm_set1_ps(float(0.5000001 / qp));
    return quantise(floatRule([=](__m128 magnitudes, int) { return _mm_mul_ps(magnitudes, scale); }));
}

template <bool Intra>
ZYN_INLINE int32_t ownQuantMatrix_MPEG4_16s_C1I(int16_t* block, const ZynQuantSpec_MPEG4& spec, int qp, DcLevel dc) {
    if (spec.bitsPerPixel <= kHighestFixedPointDepth) [[likely]] {
        // The sums wrap only for magnitudes above 4088.
        const __m128i rounding = splat16((3 * qp + 2) >> 2);
        const auto rule = [&, divide = plainRule(qp)](__m128i magnitudes, int row) {
            const __m128i scaled = _mm_add_epi16(_mm_slli_epi16(magnitudes, 4), load<16>(spec.step + 8 * row));
            const __m128i weighted = _mm_mulhi_epu16(scaled, load<16>(spec.reciprocal + 8 * row));
            return divide(Intra ? _mm_add_epi16(weighted, rounding) : weighted, row);
        };
        return quantiseBlock(block, dc, limitedTo<kLargestLevel_MPEG4>(rule));
    }

    // Inter levels are exact quotients, thanks to the excess over 8; intra levels are rounded.
    const __m128 scale = _mm_set1_ps(float((Intra ? 8.0 : 8.00001) / qp));
    return quantiseBlock(block, dc, floatRule([&](__m128 magnitudes, int position) {
                             const __m128 quotients =
                                 _mm_mul_ps(_mm_mul_ps(magnitudes, scale), _mm_loadu_ps(spec.inverse + position));
                             return Intra ? _mm_add_ps(quotients, _mm_set1_ps(0.501f)) : quotients;
                         }));
}

ZYN_INLINE int dcLevel_MPEG4(int dc, int scaler) {
    const auto quotient = int(unsigned(std::abs(dc) + scaler / 2) / unsigned(scaler));
    const int magnitude = std::min(quotient, kLargestLevel_MPEG4);
    return dc < 0 ? -magnitude : magnitude;
}

template <bool Intra>
ZYN_INLINE ZynStatus quantise_MPEG4(int16_t* block, const uint8_t* buffer, int qp, int32_t* count, bool chroma) {
    if (anyNull(block, buffer, count)) return zynStatusNullPointer;
    const auto* spec = findRecord<ZynQuantSpec_MPEG4>(buffer, Intra ? kForwardIntraTag : kForwardInterTag);
    if (const ZynStatus status = checkQuantiser(spec, qp)) return status;
    const DcLevel dc = Intra ? DcLevel(dcLevel_MPEG4(block[0], dcScaler(qp, chroma))) : std::nullopt;
    *count = spec->matrixPresent ? ownQuantMatrix_MPEG4_16s_C1I<Intra>(block, *spec, qp, dc)
                                 : ownQuantUniform_MPEG4_16s_C1I<Intra>(block, *spec, qp, dc);
    return zynStatusOk;
}

template <class Rule>
ZYN_INLINE int32_t quantise_H263(int16_t* block, DcLevel dc, bool limited, Rule rule) {
    return limited ? quantiseBlock(block, dc, limitedTo<kLargestLevel_H263>(rule)) : quantiseBlock(block, dc, rule);
}

ZYN_INLINE int32_t ownQuantInter_H263_16s_C1I(int16_t* block, int qp, bool limited) {
    return quantise_H263(block, std::nullopt, limited, withDeadZone(qp, plainRule(qp)));
}

// INTRADC has no codes for the levels 0 and 255.
ZYN_INLINE int32_t ownQuantIntraAC_H263_16s_C1I(int16_t* block, int qp, bool limited) {
    const int dc = (block[0] + 4) >> 3;
    return quantise_H263(block, dc + (dc == 0) - (dc == 255), limited, plainRule(qp));
}

// The rounded magnitude saturates as a signed value, except at QP 1, which halves -32768 like any other.
ZYN_INLINE int32_t ownQuantAdvIntra_H263_16s_C1I(int16_t* block, int qp, bool limited) {
    const __m128i rounding = splat16(3 * qp >> 2), largest = splat16(qp == 1 ? 32768 : 32767);
    return quantise_H263(block, std::nullopt, limited, [&, divide = plainRule(qp)](__m128i magnitudes, int row) {
        return divide(_mm_min_epu16(_mm_add_epi16(magnitudes, rounding), largest), row);
    });
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniQuantInter_MPEG4_16s_C1I(int16_t* pSrcDst, const uint8_t* pSpec, int32_t QP, int32_t* pCount) {
    return quantise_MPEG4<false>(pSrcDst, pSpec, QP, pCount, false);
}

ZynStatus zyniQuantIntra_MPEG4_16s_C1I(int16_t* pSrcDst, const uint8_t* pSpec, int32_t QP, int32_t* pCount,
                                       ZynBlockType blockType) {
    return quantise_MPEG4<true>(pSrcDst, pSpec, QP, pCount, blockType != zynBlockLuma);
}

ZynStatus zyniQuantInter_H263_16s_C1I(int16_t* pSrcDst, int32_t QP, int32_t* pCount, int32_t modQuantFlag) {
    if (anyNull(pSrcDst, pCount)) return zynStatusNullPointer;
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    *pCount = ownQuantInter_H263_16s_C1I(pSrcDst, QP, !modQuantFlag && QP < kUnlimitedQp_H263);
    return zynStatusOk;
}

ZynStatus zyniQuantIntra_H263_16s_C1I(int16_t* pSrcDst, int32_t QP, int32_t* pCount, int32_t advIntraFlag,
                                      int32_t modQuantFlag) {
    if (anyNull(pSrcDst, pCount)) return zynStatusNullPointer;
    if (outside(QP, 1, kLargestQp_H263)) return zynStatusQuantError;
    *pCount = advIntraFlag ? ownQuantAdvIntra_H263_16s_C1I(pSrcDst, QP, !modQuantFlag)
                           : ownQuantIntraAC_H263_16s_C1I(pSrcDst, QP, !modQuantFlag && QP < kUnlimitedQp_H263);
    return zynStatusOk;
}
