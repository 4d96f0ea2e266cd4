// Blocks of 16-bit or 32-bit coefficients, as the exports for single blocks take them.
#pragma once

#include "h264/residual/dequantisers.h"

namespace zyn::h264 {

// 16-bit coefficients belong to 8-bit pictures, and 32-bit ones to deeper pictures.
template <class Coeff>
inline constexpr int kLargestLumaQpOf = sizeof(Coeff) == 2 ? kLargestQp : kLargestHighQp;
template <class Coeff>
inline constexpr int kLargestChromaQpOf = sizeof(Coeff) == 2 ? kLargestChromaQp : kLargestHighChromaQp;

ZYN_INLINE const int16_t* levelScaleOrFlat(const int16_t* levelScale, int qp) {
    return levelScale ? levelScale : ownH264LevelScaleFlat4x4[ownH264QPDivMod6[qp].mod6].data();
}

// Four 16-bit values fill only the low half of their vector.
template <int Count, class Coeff>
ZYN_INLINE Block<Coeff, Count> loadCoefficients(const Coeff* from) {
    if constexpr (Count * sizeof(Coeff) == 8)
        return {load<8>(from)};
    else
        return loadBlock<Count * sizeof(Coeff) / 16>(from);
}

template <int Count, class Coeff>
ZYN_INLINE void storeCoefficients(Coeff* to, const Block<Coeff, Count>& block) {
    if constexpr (Count * sizeof(Coeff) == 8)
        store<8>(to, block[0]);
    else
        storeBlock(to, block);
}

// 16 values of 16 bits in 32-bit lanes.
template <Halves (*Widen)(__m128i) = widen16s>
ZYN_INLINE Vectors<4> loadWidenedBlock(const int16_t* from) {
    return {Widen(load<8>(from)).low, Widen(load<8>(from + 4)).low, Widen(load<8>(from + 8)).low,
            Widen(load<8>(from + 12)).low};
}

// A 4x4 block from 16 to 32 bits, and back with saturation.
ZYN_INLINE Vectors<4> widenBlock(const Vectors<2>& block) {
    const Halves upper = widen16s(block[0]), lower = widen16s(block[1]);
    return {upper.low, upper.high, lower.low, lower.high};
}

ZYN_INLINE Vectors<2> narrowBlock(const Vectors<4>& block) {
    return {pack16s({block[0], block[1]}), pack16s({block[2], block[3]})};
}

}  // namespace zyn::h264
