// Scaling of levels (ITU-T H.264, 8.5.9 to 8.5.13). Results wrap to the width of the levels.
// A dequantiser is set up once for a macroblock; dequantise(levels, i) then scales a block's vectors from the `i`th on.
#pragma once

#include "h264/residual/inverse_transform.h"
#include "h264/residual/scale_tables.h"

namespace zyn::h264 {

// The QP / 6 at which a product with a level scale is not shifted.
inline constexpr int kUnitShift4x4 = 4, kUnitShift8x8 = 6, kUnitShiftDc = 6, kUnitShiftDc2x2 = 5;

// What a product with a level scale is shifted by. One of the two is 0.
struct ScaleShifts {
    int left, right;

    ZYN_INLINE ScaleShifts(uint32_t qp, int unitShift)
        : left(std::max(int(qp / 6) - unitShift, 0)), right(std::max(unitShift - int(qp / 6), 0)) {}

    // Of 32-bit products.
    ZYN_INLINE __m128i roundedRight(__m128i v) const {
        return _mm_srai_epi32(_mm_add_epi32(v, splat32((1 << right) >> 1)), right);
    }
    ZYN_INLINE __m128i apply(__m128i v) const { return _mm_slli_epi32(roundedRight(v), left); }
};

// The default scaling of 4x4 blocks of 8-bit pictures.
class FlatDequantiser {
public:
    ZYN_INLINE explicit FlatDequantiser(size_t qp) : factors_(loadBlock<2>(ownH264FlatDequant4x4[qp].data())) {}

    ZYN_INLINE Vectors<2> operator()(const Vectors<2>& levels) const {
        return {_mm_mullo_epi16(levels[0], factors_[0]), _mm_mullo_epi16(levels[1], factors_[1])};
    }

private:
    Vectors<2> factors_;
};

template <class Coeff, int Side>
class ScaledDequantiser;

// Stays in 16 bits by splitting each scale at the binary point: the fraction's product is the only one that rounds.
template <int Side>
class ScaledDequantiser<int16_t, Side> {
public:
    ZYN_INLINE ScaledDequantiser(const int16_t* levelScale, uint32_t qp) {
        const ScaleShifts shifts(qp, Side == 4 ? kUnitShift4x4 : kUnitShift8x8);
        ZYN_UNROLL
        for (size_t i = 0; i < wholes_.size(); ++i) {
            const __m128i scales = load<16>(levelScale + 8 * i);
            wholes_[i] = _mm_slli_epi16(_mm_srai_epi16(scales, shifts.right), shifts.left);
            fractions_[i] = _mm_srli_epi16(_mm_slli_epi16(scales, 16 - shifts.right), 1);
        }
    }

    template <size_t Count>
    ZYN_INLINE Vectors<Count> operator()(Vectors<Count> levels, size_t i = 0) const {
        ZYN_UNROLL
        for (__m128i& v : levels) {
            v = _mm_add_epi16(_mm_mullo_epi16(v, wholes_[i]), _mm_mulhrs_epi16(v, fractions_[i]));
            ++i;
        }
        return levels;
    }

private:
    Block<int16_t, Side * Side> wholes_, fractions_;
};

template <int Side>
class ScaledDequantiser<int32_t, Side> {
public:
    ZYN_INLINE ScaledDequantiser(const int16_t* levelScale, uint32_t qp)
        : shifts_(qp, Side == 4 ? kUnitShift4x4 : kUnitShift8x8) {
        ZYN_UNROLL
        for (size_t i = 0; i < factors_.size(); ++i)
            factors_[i] = _mm_slli_epi32(_mm_cvtepi16_epi32(load<8>(levelScale + 4 * i)), shifts_.left);
    }

    // The QPs of deep pictures are seldom low enough to shift right.
    template <size_t Count>
    ZYN_INLINE Vectors<Count> operator()(Vectors<Count> levels, size_t i = 0) const {
        ZYN_UNROLL
        for (__m128i& v : levels) v = _mm_mullo_epi32(v, factors_[i++]);
        if (shifts_.right != 0) [[unlikely]] {
            ZYN_UNROLL
            for (__m128i& v : levels) v = shifts_.roundedRight(v);
        }
        return levels;
    }

private:
    ScaleShifts shifts_;
    Block<int32_t, Side * Side> factors_;
};

// The low 16 bits of 32-bit lanes.
ZYN_INLINE __m128i truncate16(Halves longs) {
    return pack16u({_mm_blend_epi16(longs.low, zero(), 0xAA), _mm_blend_epi16(longs.high, zero(), 0xAA)});
}

// Scales a transformed luma or 4:2:2 chroma DC block of 32-bit values.
template <size_t Count>
ZYN_INLINE Vectors<Count> scaleDc32(Vectors<Count> values, int32_t scale, ScaleShifts shifts) {
    ZYN_UNROLL
    for (__m128i& v : values) v = shifts.apply(_mm_mullo_epi32(v, splat32(scale)));
    return values;
}

// The same for 16-bit values. `Narrow` brings the results back to that width.
template <__m128i (*Narrow)(Halves), size_t Count>
ZYN_INLINE Vectors<Count> scaleDc16(Vectors<Count> values, int16_t scale, ScaleShifts shifts) {
    ZYN_UNROLL
    for (__m128i& v : values) {
        const Halves products = multiplyWide16s(v, splat16(scale));
        v = Narrow({shifts.apply(products.low), shifts.apply(products.high)});
    }
    return values;
}

}  // namespace zyn::h264
