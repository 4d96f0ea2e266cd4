// The kernels that subtract a motion-compensated prediction from a block. `rounding` is 0 or 1.
#pragma once

#include "me/differences.h"
#include "me/get_diff_forms.h"
#include "me/prediction.h"

namespace zyn {

// Walks the block one row at a time, with the predictor supplying each interpolated row in step
// with the current one. Position and KeepsPrediction are template arguments, so neither is tested
// inside the loop.
template <int Width, int Height, HalfPel Position, bool KeepsPrediction>
ZynStatus ownGetDiff_8u16s_C1(Rows<const uint8_t> reference, Rows<const uint8_t> current, Rows<int16_t> differences,
                              Rows<int16_t> prediction, ZynRoundingControl rounding) {
    HalfPelPredictor<Width, Position> predictor(reference, rounding);
#pragma GCC unroll 4
    for (int y = 0; y < Height; ++y) {
        const __m128i predicted = predictor.nextRow();
        // The bytes are subtracted in 16-bit lanes, so 10 - 250 is stored as -240 and does not
        // wrap. For a width of 8 only the low half is written.
        storeWords<Width>(differences.next(), subtractBytes(load<Width>(current.next()), predicted));
        if constexpr (KeepsPrediction) storeWords<Width>(prediction.next(), widen(predicted));
    }
    return zynStatusOk;
}

// Differs from the one-way kernel in its predictor, which draws on both references and still
// yields one row for each call.
template <int Width, int Height, HalfPel Forward, HalfPel Backward>
ZynStatus ownGetDiffB_8u16s_C1(Rows<const uint8_t> forward, Rows<const uint8_t> backward, Rows<const uint8_t> current,
                               Rows<int16_t> differences, ZynRoundingControl rounding) {
    TwoWayPredictor<Width, Forward, Backward> predictor(forward, backward, rounding);
#pragma GCC unroll 2
    for (int y = 0; y < Height; ++y)
        storeWords<Width>(differences.next(), subtractBytes(load<Width>(current.next()), predictor.nextRow()));
    return zynStatusOk;
}

// The loop that one-way and two-way pairs share; they differ only in the predictor that they pass
// in.
template <int Height, class Predictor>
ZYN_INLINE ZynStatus subtractPairs(Predictor predictor, Rows<const uint8_t> current, Rows<int16_t> differencesU,
                                   Rows<int16_t> differencesV) {
#pragma GCC unroll 2
    for (int y = 0; y < Height; ++y) {
        const __m128i pairs = load<16>(current.next()), predicted = predictor.nextRow();
        // Bytes 0, 2, 4 and so on belong to U, and the odd ones to V. Both sides are widened
        // before the subtraction, which leaves room for the sign.
        store<16>(differencesU.next(), _mm_sub_epi16(channelOf(pairs, 0), channelOf(predicted, 0)));
        store<16>(differencesV.next(), _mm_sub_epi16(channelOf(pairs, 1), channelOf(predicted, 1)));
    }
    return zynStatusOk;
}

// The width of 16 is in bytes, for eight pairs.
template <int Height, HalfPel Position>
ZynStatus ownGetDiff8xH_8u16s_C2P2(Rows<const uint8_t> reference, Rows<const uint8_t> current,
                                   Rows<int16_t> differencesU, Rows<int16_t> differencesV,
                                   ZynRoundingControl rounding) {
    return subtractPairs<Height>(HalfPelPredictor<16, Position, 2>(reference, rounding), current, differencesU,
                                 differencesV);
}

template <int Height, HalfPel Forward, HalfPel Backward>
ZynStatus ownGetDiff8xHB_8u16s_C2P2(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                    Rows<const uint8_t> current, Rows<int16_t> differencesU, Rows<int16_t> differencesV,
                                    ZynRoundingControl rounding) {
    return subtractPairs<Height>(TwoWayPredictor<16, Forward, Backward, 2>(forward, backward, rounding), current,
                                 differencesU, differencesV);
}

// Of the four slots of a position, only the second gets the kernel that stores the prediction. The
// third and fourth repeat the first, and oneWayDiffSlot() never yields them.
template <int Width, int Height>
inline constexpr auto ownGetDiffTable = generateTable<16>([](auto slot) {
    constexpr ZynMCPredictionType kType = typeOfOneWayDiffSlot(slot);
    return &ownGetDiff_8u16s_C1<Width, Height, halfPelOfType(kType), slot == oneWayDiffSlot(kType, true)>;
});

template <int Width, int Height>
inline constexpr auto ownGetDiffBTable = twoWayTable([](auto forward, auto backward) {
    return &ownGetDiffB_8u16s_C1<Width, Height, forward, backward>;
});

// Built in the order of oneWaySlot(), which callers must use as the index.
template <int Height>
inline constexpr auto ownGetDiff8xHC2P2Table = oneWayTable([](auto position) {
    return &ownGetDiff8xH_8u16s_C2P2<Height, position>;
});

// Indexed by twoWaySlot(), with the forward position as the first template argument.
template <int Height>
inline constexpr auto ownGetDiff8xHBC2P2Table = twoWayTable([](auto forward, auto backward) {
    return &ownGetDiff8xHB_8u16s_C2P2<Height, forward, backward>;
});

}  // namespace zyn
