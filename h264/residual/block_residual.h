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

// A block with its DC value, if it is given one.
template <size_t Count>
ZYN_INLINE Vectors<Count> withDc(const Vectors<Count>& block) {
    return block;
}

template <size_t Count, class Coeff>
ZYN_INLINE Vectors<Count> withDc(Vectors<Count> block, Coeff dc) {
    block[0] = sizeof(Coeff) == 2 ? _mm_insert_epi16(block[0], int16_t(dc), 0) : _mm_insert_epi32(block[0], dc, 0);
    return block;
}

template <class Coeff, size_t Count>
ZYN_INLINE bool hasAcLevels(const Vectors<Count>& levels) {
    __m128i any = _mm_srli_si128(levels[0], sizeof(Coeff));
    ZYN_UNROLL
    for (size_t i = 1; i < Count; ++i) any = _mm_or_si128(any, levels[i]);
    return !allZero(any);
}

// (dc + 32) >> 6, the residual of a block without AC levels. Beside a saturating transform the sum wraps.
template <class Lanes>
ZYN_INLINE __m128i residualOfDc(__m128i dc) {
    if constexpr (std::is_same_v<Lanes, Wrapping32>) return roundShift32<6>(dc);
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
        if constexpr (Left == Leaves::residualOrLoneDc) {
            if (!hasAcLevels<Coeff>(loadBlock<kVectors>(block))) {
                const __m128i first = withDc(dequantise_(loadBlock<1>(block)), dc...)[0];
                store<16>(block, first);
                Values values;
                values.fill(residualOfDc<Lanes>(_mm_shuffle_epi32(first, 0)));
                return values;
            }
        }
        if constexpr (kVectors == 16) {
            transformInPlace(block);
            return loadBlock<kVectors>(block);
        } else {
            const Values values = transform(withDc(dequantise_(loadBlock<kVectors>(block)), dc...));
            if constexpr (Left != Leaves::levels) storeBlock(block, values);
            return values;
        }
    }

private:
    static constexpr size_t kVectors = std::tuple_size_v<Values>;

    ZYN_INLINE static Values transform(Values values) {
        if constexpr (Side == 4) {
            return inverseTransform4x4<Lanes>(values);
        } else {
            values = inverseTransform8x8<Lanes>(values);
            ZYN_UNROLL
            for (__m128i& v : values) v = roundShift16<6>(v);
            return values;
        }
    }

    // An 8x8 block of 32-bit values would fill every register, so it goes four rows, then four columns, at a time.
    ZYN_INLINE void transformInPlace(int32_t* block) const {
        for (int y = 0; y < 8; y += 4)
            storeBlock(block + 8 * y, inverseRows8(dequantise_(loadBlock<8>(block + 8 * y), 2 * y)));
        for (int x = 0; x < 8; x += 4) {
            const Rows<int32_t> columns = rowsOfSamples(block + x, 8);
            Vectors<8> values = loadRows<16, 8>(columns);
            values[0] = _mm_add_epi32(values[0], splat32(32));  // reaches every output once
            values = inversePass8<Lanes>(values);
            ZYN_UNROLL
            for (__m128i& v : values) v = _mm_srai_epi32(v, 6);
            storeRows<16>(columns, values);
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
        Values values = withDc(loadBlock<std::tuple_size_v<Values>>(block), dc...);
        if constexpr (Left == Leaves::levelsAndDc) store<16>(block, values[0]);
        ZYN_UNROLL
        for (__m128i& v : values) v = negatable(v);
        return values;
    }

    // SampleRange negates a 32-bit residual.
    ZYN_INLINE static __m128i negatable(__m128i v) {
        return sizeof(Coeff) == 4 ? _mm_max_epi32(v, splat32(-INT32_MAX)) : v;
    }
};

}  // namespace zyn::h264
