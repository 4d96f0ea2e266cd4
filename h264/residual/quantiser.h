// What the forward quantisers share: level = sign(c) * ((|c| * factor + offset) >> shift), and the census of a block.
#pragma once

#include <bit>

#include "h264/residual/coefficient_block.h"
#include "zynvc/h264/transform.h"

namespace zyn::h264 {

// The shifts that go with the built-in factors at QP 0. A ZynH264QuantScale has been divided by weights around 16.
inline constexpr int kQuantShift4x4 = 15, kQuantShiftDc = 16, kQuantShift8x8 = 16, kWeightBits = 4;

class Quantiser {
public:
    ZYN_INLINE Quantiser(int shift, int32_t offset) : shift_(_mm_cvtsi32_si128(shift)), offset_(splat32(offset)) {}

    // The offset is a third of a step for intra blocks and a sixth for inter blocks.
    ZYN_INLINE static Quantiser exact(int shift, bool isIntra) {
        return {shift, isIntra ? ownH264QuantRound[shift].intra : ownH264QuantRound[shift].inter};
    }

    // The same offsets to 11 bits.
    ZYN_INLINE static Quantiser coarse(int shift, bool isIntra) {
        return {shift, (isIntra ? 682 : 342) << (shift - 11)};
    }

    // Unsigned 16-bit lanes to 32-bit ones. With magnitudes up to 2^15 nothing overflows.
    ZYN_INLINE Halves magnitudes16(__m128i magnitudes, __m128i factors) const {
        const Halves products =
            interleave16(_mm_mullo_epi16(magnitudes, factors), _mm_mulhi_epu16(magnitudes, factors));
        return {roundDown(products.low), roundDown(products.high)};
    }

    // Eight 16-bit coefficients to levels that saturate, or that keep their low 16 bits.
    ZYN_INLINE __m128i saturating16(__m128i c, __m128i factors) const {
        const Halves levels = magnitudes16(_mm_abs_epi16(c), factors), signs = interleave16(c, c);
        return pack16s({_mm_sign_epi32(levels.low, signs.low), _mm_sign_epi32(levels.high, signs.high)});
    }

    ZYN_INLINE __m128i wrapping16(__m128i c, __m128i factors) const {
        return _mm_sign_epi16(truncate16(magnitudes16(_mm_abs_epi16(c), factors)), c);
    }

    // Four 32-bit coefficients, in unsigned arithmetic of 32 or of 64 bits.
    ZYN_INLINE __m128i wrapping32(__m128i c, __m128i factors) const {
        return _mm_sign_epi32(roundDown(_mm_mullo_epi32(_mm_abs_epi32(c), factors)), c);
    }

    ZYN_INLINE __m128i wide32(__m128i c, __m128i factors) const {
        const __m128i magnitudes = _mm_abs_epi32(c), offset = _mm_srli_epi64(offset_, 32);
        const __m128i even = _mm_add_epi64(_mm_mul_epu32(magnitudes, factors), offset);
        const __m128i odd =
            _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(magnitudes, 32), _mm_srli_epi64(factors, 32)), offset);
        const __m128i levels =
            _mm_blend_epi16(_mm_srl_epi64(even, shift_), _mm_slli_epi64(_mm_srl_epi64(odd, shift_), 32), 0xCC);
        return _mm_sign_epi32(levels, c);
    }

private:
    ZYN_INLINE __m128i roundDown(__m128i products) const {
        return _mm_srl_epi32(_mm_add_epi32(products, offset_), shift_);
    }

    __m128i shift_, offset_;
};

// The shift and the factors for a QP: those of `quantScale`, or without one the built-in ones.
struct QuantStep {
    ZYN_INLINE QuantStep(int baseShift, int qp, const ZynH264QuantScale* quantScale)
        : shift(baseShift + ownH264QPDivMod6[qp].div6 - (quantScale ? kWeightBits : 0)),
          factors(quantScale ? quantScale : ownH264QuantCoef4x4[ownH264QPDivMod6[qp].mod6].data()) {}

    int shift;
    const int16_t* factors;
};

// A count that also tells whether the DC is coded.
ZYN_INLINE int negatedIf(bool condition, int count) { return (count ^ -int{condition}) + condition; }

// Counts the non-zero levels of a block and finds the last of them in scan order, 16 levels at a time.
class Census {
public:
    // Saturation keeps a level non-zero, so all the work is in bytes.
    ZYN_INLINE void add(const Vectors<2>& levels, const int16_t* scanIndex) {
        const __m128i isZero = _mm_cmpeq_epi8(_mm_packs_epi16(levels[0], levels[1]), zero());
        const __m128i indices = pack8u({load<16>(scanIndex), load<16>(scanIndex + 8)});
        const __m128i coded = _mm_andnot_si128(isZero, indices);
        last_ = size_ == 0 ? coded : _mm_max_epu8(last_, coded);
        zeros_ |= uint64_t{uint32_t(_mm_movemask_epi8(isZero))} << size_;
        size_ += 16;
    }

    ZYN_INLINE void add(const Vectors<4>& levels, const int16_t* scanIndex) { add(narrowBlock(levels), scanIndex); }

    ZYN_INLINE int count() const { return size_ - std::popcount(zeros_); }
    ZYN_INLINE int signedCount() const { return negatedIf(!(zeros_ & 1), count()); }

    // The only search across lanes is for a 16-bit minimum.
    ZYN_INLINE int last() const {
        const __m128i inverted = invert(last_);
        return uint8_t(~_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu8(inverted, _mm_srli_epi16(inverted, 8)))));
    }

    ZYN_INLINE ZynStatus report(int shownCount, int32_t* numLevels, int32_t* lastPos) const {
        *numLevels = shownCount;
        *lastPos = last();
        return zynStatusOk;
    }

private:
    __m128i last_ = zero();
    uint64_t zeros_ = 0;
    int size_ = 0;
};

template <class Level, size_t Count>
ZYN_INLINE Census storeLevels(Level* block, const Vectors<Count>& levels, const int16_t* scanIndex) {
    storeBlock(block, levels);
    Census census;
    census.add(levels, scanIndex);
    return census;
}

// Whether a 16-bit level is beyond what a level_prefix of 15, the limit outside the High profiles, can always code.
ZYN_INLINE bool exceedsLevelLimit(__m128i levels) {
    constexpr int kLargestLevel = 2063;
    return anyAbove16u(_mm_abs_epi16(levels), splat16(kLargestLevel));
}

// Stores 16 levels eight at a time, up to the first eight that break the limit.
ZYN_INLINE ZynStatus storeLimitedLevels(const Vectors<2>& levels, int16_t* block, const int16_t* scanIndex,
                                        int8_t* numLevels, uint8_t* lastPos) {
    ZYN_UNROLL
    for (int i = 0; i < 2; ++i) {
        if (exceedsLevelLimit(levels[i])) return zynStatusLevelOverflow;
        store<16>(block + 8 * i, levels[i]);
    }
    Census census;
    census.add(levels, scanIndex);
    *numLevels = int8_t(census.signedCount());
    *lastPos = uint8_t(census.last() & 127);
    return zynStatusOk;
}

}  // namespace zyn::h264
