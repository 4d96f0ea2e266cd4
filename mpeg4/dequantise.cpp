// The inverse quantisers of MPEG-4 and H.263.
#include <bit>
#include <optional>

#include "core/simd.h"
#include "mpeg4/intra_dc.h"
#include "mpeg4/quantiser.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// Up to this QP, 2 * QP times a 12-bit level fits a lane.
constexpr int kLargestWrappingQp = 8;

// Up to this QP, QP times a weight fits a lane.
constexpr int kLargestLaneQp = 128;

// The dequantised DC of an intra block, where that has a rule of its own.
using Dc = std::optional<int16_t>;

// Replaces the rows up to the one that holds `lastIndex` by rule(levels, row). Bit 0 of the result is the parity of
// all that it wrote.
template <class Rule>
ZYN_INLINE int dequantiseRows(int16_t* block, int lastIndex, Dc dc, Rule rule) {
    // Bit 0 of each lane gathers the parity of one column; the other bits are not used.
    __m128i parities = zero();
    ZYN_UNROLL
    for (int row = 0; row < 8; ++row) {
        // Rows are done whole: a lastIndex of 9 covers positions 0 to 15. A negative one covers
        // none, and the result is then 0.
        if (8 * row > lastIndex) break;
        __m128i coefficients = rule(load<16>(block + 8 * row), row);
        // The DC goes in after the rule and its clipping but before the parity is taken, so it
        // must arrive already clipped and still counts towards the mismatch control.
        if (row == 0 && dc) coefficients = _mm_insert_epi16(coefficients, *dc, 0);
        store<16>(block + 8 * row, coefficients);
        parities = _mm_xor_si128(parities, coefficients);
    }
    // The shift moves bit 0 of each lane to its sign and clears the lane's low byte, so each odd
    // column adds exactly one bit to the mask. The number of odd columns has the parity of the
    // whole sum.
    return std::popcount(unsigned(_mm_movemask_epi8(_mm_slli_epi16(parities, 15))));
}

// Wraps a rule in a clamp. The limits are loaded once, when the wrapper is made, and not for every
// row.
template <class Rule>
ZYN_INLINE auto clippedTo(const ClipRange& range, Rule rule) {
    return [=, lowest = load<16>(range.lowest.data()), highest = load<16>(range.highest.data())](
               __m128i levels, int row) { return clamp16s(rule(levels, row), lowest, highest); };
}

// How a lane treats a product that is too large for 16 bits.
enum class Product { wraps, saturates };

// Gives 2 * QP * level plus an offset that takes the sign of the level. A level of 0 has an offset
// of 0 and so stays 0, which makes it harmless to process a row beyond lastIndex.
template <Product Overflow>
ZYN_INLINE auto uniformRule(int qp) {
    return [step = splat16(2 * qp), offset = splat16(oddQp(qp))](__m128i levels, int /*row*/) {
        const __m128i product =
            Overflow == Product::wraps ? _mm_mullo_epi16(levels, step) : multiplySaturated16s(levels, step);
        // This sum saturates for both kinds of product: at QP 8 a level of -2048 already gives
        // -32768, and the offset would wrap it to a positive value.
        return _mm_adds_epi16(product, _mm_sign_epi16(offset, levels));
    };
}

ZYN_INLINE void ownQuantInvUniform_MPEG4_16s_C1I(int16_t* block, int lastIndex, const ClipRange& range, int qp, Dc dc) {
    // 2 * 8 * 2047 = 32752 still fits, while QP 9 would give 36846. Small QPs can therefore use
    // the plain multiplication.
    if (qp <= kLargestWrappingQp)
        dequantiseRows(block, lastIndex, dc, clippedTo(range, uniformRule<Product::wraps>(qp)));
    else
        dequantiseRows(block, lastIndex, dc, clippedTo(range, uniformRule<Product::saturates>(qp)));
}

// The weighted rule where lanes would overflow. It stops at `lastIndex` itself, not at the end of its row.
[[gnu::noinline]] void dequantiseOneByOne(int16_t* block, int lastIndex, const ZynQuantInvSpec_MPEG4& spec, int qp,
                                          Dc dc) {
    const ClipRange& range = clipRange(spec);
    int parity = 0;
    for (int i = 0; i <= lastIndex; ++i) {
        // For intra blocks, which are known by their dc, this is 2c, so dividing by 16 below
        // equals c * weight * QP / 8.
        const int64_t level = block[i], halfSteps = 2 * level + (dc ? 0 : (level > 0) - (level < 0));
        // The division truncates towards zero by itself. Clamping in 64 bits has to come before
        // the value is narrowed.
        const int64_t value =
            std::clamp<int64_t>(halfSteps * spec.matrix[i] * qp / 16, range.lowest[0], range.highest[0]);
        block[i] = i == 0 && dc ? *dc : int16_t(value);
        // Takes the stored value, so that the DC and the clipping count as they do in
        // dequantiseRows.
        parity ^= block[i];
    }
    controlMismatch(block, parity);
}

// An intra level c becomes c * weight * QP / 8, an inter level (2c + sign(c)) * weight * QP / 16, both truncated.
template <bool Intra>
ZYN_INLINE void ownQuantInvMatrix_MPEG4_16s_C1I(int16_t* block, int lastIndex, const ZynQuantInvSpec_MPEG4& spec,
                                                int qp, Dc dc) {
    // 128 * 255 = 32640 is the largest product of QP and weight that fits a lane; 129 * 255 no
    // longer does.
    if (qp > kLargestLaneQp) [[unlikely]]
        return dequantiseOneByOne(block, lastIndex, spec, qp, dc);
    constexpr int kShift = Intra ? 3 : 4;
    const auto rule = [&, scale = splat16(qp)](__m128i levels, int row) {
        // An intra level is used as it is with a shift of 3; an inter level becomes 2c + sign(c),
        // with a shift of 4.
        const __m128i steps =
            Intra ? levels : _mm_add_epi16(_mm_add_epi16(levels, levels), _mm_sign_epi16(splat16(1), levels));
        // Each lane pair gives steps * weight * QP, plus the bias that truncates a negative value towards zero.
        const Halves terms = interleave16(steps, _mm_srli_epi16(levels, 15));
        // The bias is multiplied by 1 for negative levels and by 0 for others. An inter level -2
        // with weight 17 and QP 3 gives -5 * 51 = -255; adding 15 and shifting by 4 gives -15,
        // where the bare shift would give -16.
        const Halves factors =
            interleave16(_mm_mullo_epi16(load<16>(spec.matrix + 8 * row), scale), splat16((1 << kShift) - 1));
        return pack16s({_mm_srai_epi32(_mm_madd_epi16(terms.low, factors.low), kShift),
                        _mm_srai_epi32(_mm_madd_epi16(terms.high, factors.high), kShift)});
    };
    controlMismatch(block, dequantiseRows(block, lastIndex, dc, clippedTo(clipRange(spec), rule)));
}

// Sets no lower limit for lastIndex, so a negative value passes as a block without levels.
// check_H263 refuses it.
ZYN_INLINE ZynStatus check_MPEG4(const ZynQuantInvSpec_MPEG4* spec, int qp, int lastIndex) {
    if (const ZynStatus status = checkQuantiser(spec, qp)) return status;
    return outside(lastIndex, INT32_MIN, 63) ? zynStatusOutOfRange : zynStatusOk;
}

// Clipping is optional because modified quantisation goes without it. A dc is put in after the
// clamp and is not clipped in either case.
ZYN_INLINE void ownQuantInv_H263_16s_C1I(int16_t* block, int lastIndex, int qp, bool clipped, Dc dc) {
    constexpr ClipRange kRange = clipRangeOf(kLargestCoefficient_H263);
    if (clipped)
        dequantiseRows(block, lastIndex, dc, clippedTo(kRange, uniformRule<Product::wraps>(qp)));
    else
        dequantiseRows(block, lastIndex, dc, uniformRule<Product::wraps>(qp));
}

// Every level, the DC included, is just multiplied by 2 * QP, with neither offset nor clipping.
ZYN_INLINE void ownQuantInvAdvIntra_H263_16s_C1I(int16_t* block, int lastIndex, int qp) {
    dequantiseRows(block, lastIndex, std::nullopt,
                   [step = splat16(2 * qp)](__m128i levels, int) { return _mm_mullo_epi16(levels, step); });
}

ZYN_INLINE ZynStatus check_H263(const int16_t* block, int lastIndex, int qp) {
    if (anyNull(block)) return zynStatusNullPointer;
    if (outside(qp, 1, kLargestQp_H263)) return zynStatusQuantError;
    return outside(lastIndex, 0, 63) ? zynStatusOutOfRange : zynStatusOk;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniQuantInvInter_MPEG4_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, const uint8_t* pSpec, int32_t QP) {
    if (anyNull(pSrcDst, pSpec)) return zynStatusNullPointer;
    // The specification is a buffer in which the record is found by its tag, so the pointer goes
    // through check_MPEG4 before it is dereferenced.
    const auto* spec = findRecord<ZynQuantInvSpec_MPEG4>(pSpec, kInverseInterTag);
    if (const ZynStatus status = check_MPEG4(spec, QP, lastIndex)) return status;
    if (spec->matrixPresent)
        ownQuantInvMatrix_MPEG4_16s_C1I<false>(pSrcDst, lastIndex, *spec, QP, std::nullopt);
    else
        ownQuantInvUniform_MPEG4_16s_C1I(pSrcDst, lastIndex, clipRange(*spec), QP, std::nullopt);
    return zynStatusOk;
}

ZynStatus zyniQuantInvIntra_MPEG4_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, const uint8_t* pSpec, int32_t QP,
                                          ZynBlockType blockType) {
    if (anyNull(pSrcDst, pSpec)) return zynStatusNullPointer;
    const auto* spec = findRecord<ZynQuantInvSpec_MPEG4>(pSpec, kInverseIntraTag);
    if (const ZynStatus status = check_MPEG4(spec, QP, lastIndex)) return status;
    const ClipRange& range = clipRange(*spec);
    // Must be computed before the rows are rewritten, as it needs the level that is still in
    // pSrcDst[0]. It is clipped here because dequantiseRows inserts it behind the clamp.
    const auto dc = int16_t(
        std::clamp<int>(pSrcDst[0] * dcScaler(QP, blockType != zynBlockLuma), range.lowest[0], range.highest[0]));
    // With the DC alone, the general path is not needed even for the mismatch control: the sum is
    // the DC itself. An even DC such as 264 sets the last coefficient, taken to be 0 until now, to
    // 1; 265 leaves it.
    if (lastIndex <= 0) {
        pSrcDst[0] = dc;
        if (spec->matrixPresent && dc % 2 == 0) pSrcDst[63] = 1;
    } else if (spec->matrixPresent) {
        ownQuantInvMatrix_MPEG4_16s_C1I<true>(pSrcDst, lastIndex, *spec, QP, dc);
    } else {
        ownQuantInvUniform_MPEG4_16s_C1I(pSrcDst, lastIndex, range, QP, dc);
    }
    return zynStatusOk;
}

ZynStatus zyniQuantInvInter_H263_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, int32_t QP, int32_t modQuantFlag) {
    if (const ZynStatus status = check_H263(pSrcDst, lastIndex, QP)) return status;
    // Modified quantisation turns the clipping off.
    ownQuantInv_H263_16s_C1I(pSrcDst, lastIndex, QP, !modQuantFlag, std::nullopt);
    return zynStatusOk;
}

ZynStatus zyniQuantInvIntra_H263_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, int32_t QP, int32_t advIntraFlag,
                                         int32_t modQuantFlag) {
    if (const ZynStatus status = check_H263(pSrcDst, lastIndex, QP)) return status;
    // Read before the block is changed. The advanced intra branch does not use it, since there the
    // DC is scaled by 2 * QP like the other levels.
    const auto dc = int16_t(pSrcDst[0] * kIntraDcStep);
    if (advIntraFlag)
        ownQuantInvAdvIntra_H263_16s_C1I(pSrcDst, lastIndex, QP);
    else if (lastIndex == 0)
        pSrcDst[0] = dc;
    else
        ownQuantInv_H263_16s_C1I(pSrcDst, lastIndex, QP, !modQuantFlag, dc);
    return zynStatusOk;
}
