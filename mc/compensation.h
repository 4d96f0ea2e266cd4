// What one-way and two-way motion compensation share: the formats of a block, and the addition of its residual.
#pragma once

#include <optional>

#include "mc/half_pel.h"

namespace zyn {

// One value for each destination byte, in the same order.
template <int Width>
struct PackedResidual {
    Rows<const int16_t> rows;

    ZYN_INLINE bool isNull() const { return anyNull(rows.first); }

    ZYN_INLINE Halves nextRow() {
        const int16_t* row = rows.next();
        if constexpr (Width == 16)
            return {load<16>(row), load<16>(row + 8)};
        else
            return {load<2 * Width>(row), zero()};
    }
};

// Eight values a row for each of two interleaved channels.
struct TwoPlaneResidual {
    const int16_t *u, *v;
    ptrdiff_t step;

    ZYN_INLINE bool isNull() const { return anyNull(u, v); }

    ZYN_INLINE Halves nextRow() {
        const auto next = [&](const int16_t*& row) { return std::exchange(row, Rows<const int16_t>{row, step}[1]); };
        return interleave16(load<16>(next(u)), load<16>(next(v)));
    }
};

// The formats. Their exports differ in what they make of a rounding control other than 0 and 1.

template <int Width>
struct Planar {
    using Residual = PackedResidual<Width>;
    static constexpr int kWidth = Width, kDistance = 1;
    static constexpr bool kSubtractsRounding = Width < 8;
    static constexpr ZynRoundingControl fourSampleRounding(ZynRoundingControl given) { return given & 1; }
};

struct Interleaved : Planar<16> {
    static constexpr int kDistance = 2;
};

struct InterleavedFromPlanes : Interleaved {
    using Residual = TwoPlaneResidual;
    static constexpr ZynRoundingControl fourSampleRounding(ZynRoundingControl given) { return given != 0; }
};

// A prediction is never negative, so the saturating sum clamps like the exact one.
template <int Width>
ZYN_INLINE void storeSum(uint8_t* row, Halves prediction, Halves residual) {
    const Halves sum = {_mm_adds_epi16(prediction.low, residual.low), _mm_adds_epi16(prediction.high, residual.high)};
    store<Width>(row, Width == 16 ? pack8u(sum) : pack8u(sum.low));
}

struct Reference {
    Rows<const uint8_t> rows;
    ZynMCPredictionType type;
};

// Compensation with `rounding` subtracted as given, which can take a prediction far outside 0..255.
[[gnu::cold]] ZynStatus compensateAnyRounding(Reference forward, std::optional<Reference> backward,
                                              Rows<const int16_t> residual, Rows<uint8_t> destination, ZynSize size,
                                              int32_t rounding);

}  // namespace zyn
