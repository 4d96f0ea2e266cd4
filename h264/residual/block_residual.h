// From the coefficients of one block to its residual. residual(block) returns it in raster order, and
// residual(block, dc) does the same with a DC value, already scaled, in the place of the first coefficient.
#pragma once

#include "h264/residual/dequantisers.h"

namespace zyn::h264 {

// What a block of the caller's holds once it has been consumed.
enum class Leaves {
    levels,
    levelsAndDc,  // the DC value replaces the first level
    residual,
    residualOrLoneDc,  // a block without AC levels holds its scaled DC and zeros
};

// Takes the next block from a coefficient buffer.
template <int Count, class Coeff>
ZYN_INLINE Coeff* takeBlock(Coeff*& cursor) {
    return std::exchange(cursor, cursor + Count);
}

ZYN_INLINE bool isBypassed(uint32_t transformBypass, int32_t qp) {
    return __builtin_expect(transformBypass != 0 && qp == 0, false);
}

ZYN_INLINE __m128i withFirst(__m128i v, int16_t value) { return _mm_insert_epi16(v, value, 0); }
ZYN_INLINE __m128i withFirst(__m128i v, int32_t value) { return _mm_insert_epi32(v, value, 0); }

template <class Coeff, size_t Count>
ZYN_INLINE bool hasAcLevels(const Vectors<Count>& levels) {
    __m128i any = _mm_srli_si128(levels[0], sizeof(Coeff));
    ZYN_UNROLL
    for (size_t i = 1; i < Count; ++i) any = _mm_or_si128(any, levels[i]);
    return !_mm_testz_si128(any, any);
}

// (dc + 32) >> 6, the residual of a block without AC levels. Beside a saturating transform the sum wraps.
template <class Lanes>
ZYN_INLINE __m128i residualOfDc(__m128i dc) {
    if constexpr (std::is_same_v<Lanes, Wrapping32>) return roundResidual32(dc);
    if constexpr (std::is_same_v<Lanes, Wrapping16>) return roundShift16<6>(dc);
    if constexpr (std::is_same_v<Lanes, Saturating16>) return _mm_srai_epi16(_mm_add_epi16(dc, splat16(32)), 6);
}

template <class BlockLanes, int Side, Leaves Left,
          class Dequantiser = ScaledDequantiser<typename BlockLanes::Value, Side>>
class TransformedResidual {
public:
    using Lanes = BlockLanes;
    using Coeff = typename Lanes::Value;
    using Values = Block<Coeff, Side * Side>;
    static constexpr int kSide = Side;

    template <class... Scaling>
    ZYN_INLINE explicit TransformedResidual(Scaling... scaling) : dequantise_(scaling...) {}

    template <class... Dc>
    ZYN_INLINE Values operator()(Coeff* block, Dc... dc) const {
        const Values levels = loadBlock<std::tuple_size_v<Values>>(block);
        Values values;
        values[0] = dequantise_(levels[0], 0);
        ((values[0] = withFirst(values[0], dc)), ...);
        if constexpr (Left == Leaves::residualOrLoneDc) {
            if (!hasAcLevels<Coeff>(levels)) {
                store<16>(block, values[0]);
                values.fill(residualOfDc<Lanes>(_mm_shuffle_epi32(values[0], 0)));
                return values;
            }
        }
        ZYN_UNROLL
        for (size_t i = 1; i < values.size(); ++i) values[i] = dequantise_(levels[i], i);
        values = transform(values);
        if constexpr (Left != Leaves::levels) storeBlock(block, values);
        return values;
    }

private:
    static ZYN_INLINE Values transform(Values values) {
        if constexpr (Side == 4) {
            return inverseTransform4x4<Lanes>(values);
        } else {
            values = inverseTransform8x8<Lanes>(values);
            ZYN_UNROLL
            for (__m128i& v : values) v = sizeof(Coeff) == 2 ? roundShift16<6>(v) : roundResidual32(v);
            return values;
        }
    }

    Dequantiser dequantise_;
};

template <Leaves Left>
using FlatResidual = TransformedResidual<Saturating16, 4, Left, FlatDequantiser>;

// Lossless coding: the coefficients are the residual.
template <class Coeff, int Side, Leaves Left = Leaves::levels>
struct BypassResidual {
    using Values = Block<Coeff, Side * Side>;
    static constexpr int kSide = Side;

    template <class... Dc>
    ZYN_INLINE Values operator()(Coeff* block, Dc... dc) const {
        Values values = loadBlock<std::tuple_size_v<Values>>(block);
        ((values[0] = withFirst(values[0], dc)), ...);
        if constexpr (Left == Leaves::levelsAndDc) store<16>(block, values[0]);
        ZYN_UNROLL
        for (__m128i& v : values) v = negatable(v);
        return values;
    }

    // SampleRange negates a 32-bit residual.
    static ZYN_INLINE __m128i negatable(__m128i v) {
        return sizeof(Coeff) == 4 ? _mm_max_epi32(v, splat32(-INT32_MAX)) : v;
    }
};

}  // namespace zyn::h264
