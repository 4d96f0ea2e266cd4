// Prediction errors, one sample at a time.
#include "me/diff_builds/diff_builds.h"

namespace zyn {
namespace {

// Yields the prediction of byte x of row y. The sums are wide enough for any `rounding`.
template <ZynMCPredictionType Type, int Channels>
auto predictorOf(Rows<const uint8_t> reference, int64_t rounding) {
    // Captures by value, so the predictor outlives the call that made it; the pixels must still be
    // there when it runs.
    return [=](int x, int y) -> int64_t {
        const uint8_t* row = reference[y] + x;
        // The right neighbour of the same channel lies `Channels` bytes on. This case reads one
        // row and one sample beyond the block. For samples 1, 2, 3 and 4, a `rounding` of 0 gives
        // 12 / 4 = 3 and a `rounding` of 1 gives 11 / 4 = 2.
        if constexpr (Type == zynMCHalfPelHorVer) {
            const uint8_t* below = reference[y + 1] + x;
            return (row[0] + row[Channels] + below[0] + below[Channels] + 2 - rounding) / 4;
        }
        // Samples 10 and 11 average to 11 with a `rounding` of 0 and to 10 with 1.
        if constexpr (Type == zynMCHalfPelHor) return (row[0] + row[Channels] + 1 - rounding) / 2;
        if constexpr (Type == zynMCHalfPelVer) return (row[0] + reference[y + 1][x] + 1 - rounding) / 2;
        // A full-pel prediction is the sample itself, so `rounding` has no effect on it.
        return row[0];
    };
}

// Averages the forward and backward predictions, each with its own half-pel type. `rounding` acts
// within each direction, but this last average rounds halves up whatever its value: 10 and 11 give
// 11.
template <int Slot, int Channels>
auto twoWayPredictorOf(Rows<const uint8_t> forward, Rows<const uint8_t> backward, int64_t rounding) {
    return [first = predictorOf<forwardTypeOfSlot(Slot), Channels>(forward, rounding),
            second = predictorOf<backwardTypeOfSlot(Slot), Channels>(backward, rounding)](int x, int y) {
        return (first(x, y) + second(x, y) + 1) >> 1;
    };
}

// Of one channel, `second` optionally receives the prediction; of two, the second channel's differences.
template <int Width, int Height, int Channels, class Predictor>
ZYN_INLINE ZynStatus subtractPrediction(Predictor predict, Rows<const uint8_t> current, Rows<int16_t> first,
                                        Rows<int16_t> second) {
#pragma GCC unroll 1
    for (int y = 0; y < Height; ++y) {
#pragma GCC unroll 2
        // Counts bytes, not pixels: a row of eight pairs takes sixteen steps.
        for (int x = 0; x < Width * Channels; ++x) {
            const int64_t predicted = predict(x, y);
            // With one channel a null `second` means that the caller does not want the prediction.
            if (Channels == 1 && second.first) writeUnaligned(second[y] + x, int16_t(predicted));
            // The remainder picks the channel and the quotient the column: of pairs, byte 5 goes
            // to column 2 of `second`. With one channel the remainder is 0, so differences go to
            // `first`.
            writeUnaligned((x % Channels ? second : first)[y] + x / Channels, int16_t(current[y][x] - predicted));
        }
    }
    return zynStatusOk;
}

// `prediction` may be null, in which case just the differences are written.
template <int Width, int Height, ZynMCPredictionType Type>
ZynStatus ownGetDiffScalar_8u16s_C1(Rows<const uint8_t> reference, Rows<const uint8_t> current,
                                    Rows<int16_t> differences, Rows<int16_t> prediction, ZynRoundingControl rounding) {
    return subtractPrediction<Width, Height, 1>(predictorOf<Type, 1>(reference, rounding), current, differences,
                                                prediction);
}

// Passes an empty `second`, so the two-way kernels of one channel never output their prediction.
template <int Width, int Height, int Slot>
ZynStatus ownGetDiffScalarB_8u16s_C1(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                     Rows<const uint8_t> current, Rows<int16_t> differences,
                                     ZynRoundingControl rounding) {
    return subtractPrediction<Width, Height, 1>(twoWayPredictorOf<Slot, 1>(forward, backward, rounding), current,
                                                differences, {});
}

// Here both outputs are required: `second` carries the V differences and is not tested for null.
template <int Height, int Slot>
ZynStatus ownGetDiffScalar8xHB_8u16s_C2P2(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                          Rows<const uint8_t> current, Rows<int16_t> differencesU,
                                          Rows<int16_t> differencesV, ZynRoundingControl rounding) {
    return subtractPrediction<8, Height, 2>(twoWayPredictorOf<Slot, 2>(forward, backward, rounding), current,
                                            differencesU, differencesV);
}

// The slot arrives as a compile-time constant, which lets it serve as a template argument.
template <int Height>
constexpr auto kTwoWayPairs = generateTable<16>([](auto slot) {
    return &ownGetDiffScalar8xHB_8u16s_C2P2<Height, slot>;
});

// The initialisers follow the member order of `OneChannel`: two-way first, then one-way. There are
// sixteen one-way slots but four prediction types, so several slots hold the same kernel.
template <int Width, int Height>
constexpr ScalarDiffTable::OneChannel kOneChannel = {
    generateTable<16>([](auto slot) { return &ownGetDiffScalarB_8u16s_C1<Width, Height, slot>; }),
    generateTable<16>([](auto slot) { return &ownGetDiffScalar_8u16s_C1<Width, Height, typeOfOneWayDiffSlot(slot)>; })};

}  // namespace

// The sizes must stay in the order that the comments in ScalarDiffTable give, as they are found by
// position alone.
constexpr ScalarDiffTable ownGetDiffScalarTable = {
    {kTwoWayPairs<4>, kTwoWayPairs<8>},
    {kOneChannel<8, 4>, kOneChannel<8, 8>, kOneChannel<8, 16>, kOneChannel<16, 8>, kOneChannel<16, 16>}};

// Stands outside the unnamed namespace because the table of pair kernels, in another file, takes
// its address.
template <int Height, ZynMCPredictionType Type>
ZynStatus ownGetDiffScalar8xH_8u16s_C2P2(Rows<const uint8_t> reference, Rows<const uint8_t> current,
                                         Rows<int16_t> differencesU, Rows<int16_t> differencesV,
                                         ZynRoundingControl rounding) {
    return subtractPrediction<8, Height, 2>(predictorOf<Type, 2>(reference, rounding), current, differencesU,
                                            differencesV);
}

// That table sees just the declaration of the template, so each height and type it names has to be
// instantiated here or the program will not link.
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<4, zynMCFullPel>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<4, zynMCHalfPelVer>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<4, zynMCHalfPelHor>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<4, zynMCHalfPelHorVer>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<8, zynMCFullPel>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<8, zynMCHalfPelVer>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<8, zynMCHalfPelHor>;
template OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2<8, zynMCHalfPelHorVer>;

}  // namespace zyn
