// Prediction errors of interleaved pairs, in nothing beyond SSE2.
#include "me/diff_builds/diff_builds.h"
#include "me/differences.h"

namespace zyn {
namespace {

// Yields the prediction of one channel of row y, as 16-bit lanes. No sum saturates with a `rounding` of 0 or 1.
template <ZynMCPredictionType Type>
auto predictorOf(Rows<const uint8_t> reference, ZynRoundingControl rounding) {
    // `tie` is what gets added before halving: 1 for a `rounding` of 0, and 0 for a `rounding` of
    // 1.
    return [=, tie = _mm_subs_epi16(splat16(1), splat16(rounding))](int channel, int y) {
        // Loads eight pairs, `right` pairs along and `down` rows below, and keeps one channel. A
        // step to the right is two bytes, so that it lands on the same channel.
        const auto samples = [&](int right, int down) {
            return channelOf(load<16>(reference[y + down] + 2 * right), channel);
        };
        __m128i sum = samples(0, 0);
        // Returns before `tie` is added, so `rounding` does not affect full-pel predictions.
        if constexpr (Type == zynMCFullPel) return sum;
        // The type is tested as bits: the diagonal type has both set, so it collects the right and
        // the lower sample here and adds the fourth one below.
        if constexpr ((Type & zynMCHalfPelHor) != 0) sum = _mm_add_epi16(sum, samples(1, 0));
        if constexpr ((Type & zynMCHalfPelVer) != 0) sum = _mm_add_epi16(sum, samples(0, 1));
        // Dividing by four needs a bias of 2 - rounding. `tie` supplies 1 - rounding, and the
        // extra one makes up the rest: samples 1, 2, 3 and 4 give 12 >> 2 = 3, or 11 >> 2 = 2 with
        // a `rounding` of 1.
        if constexpr (Type == zynMCHalfPelHorVer) sum = _mm_add_epi16(sum, _mm_add_epi16(samples(1, 1), splat16(1)));
        return _mm_srai_epi16(_mm_adds_epi16(sum, tie), Type == zynMCHalfPelHorVer ? 2 : 1);
    };
}

// Calls `predict` for channel 0 and channel 1 of each row and writes eight 16-bit differences to
// each output. Both predictions are computed before either store.
template <int Height, class Predictor>
ZYN_INLINE ZynStatus subtractPrediction(Predictor predict, Rows<const uint8_t> current, Rows<int16_t> differencesU,
                                        Rows<int16_t> differencesV) {
#pragma GCC unroll 1
    for (int y = 0; y < Height; ++y) {
        const __m128i pairs = load<16>(current[y]), u = predict(0, y), v = predict(1, y);
        store<16>(differencesU[y], _mm_subs_epi16(channelOf(pairs, 0), u));
        store<16>(differencesV[y], _mm_subs_epi16(channelOf(pairs, 1), v));
    }
    return zynStatusOk;
}

// Builds a predictor per direction, then hands over a lambda that averages them. It captures them
// by reference, which holds because it is used up within this call.
template <int Height, int Slot>
ZynStatus ownGetDiffSse2_8xHB_8u16s_C2P2(Rows<const uint8_t> forward, Rows<const uint8_t> backward,
                                         Rows<const uint8_t> current, Rows<int16_t> differencesU,
                                         Rows<int16_t> differencesV, ZynRoundingControl rounding) {
    const auto first = predictorOf<forwardTypeOfSlot(Slot)>(forward, rounding);
    const auto second = predictorOf<backwardTypeOfSlot(Slot)>(backward, rounding);
    // pavgw computes (a + b + 1) >> 1, so halves round up here whatever `rounding` is, as in the
    // scalar kernels.
    return subtractPrediction<Height>(
        [&](int channel, int y) { return _mm_avg_epu16(first(channel, y), second(channel, y)); }, current, differencesU,
        differencesV);
}

}  // namespace

constexpr std::array<TwoWayPairsDiffKernel*, 32> ownGetDiffB_8u16s_C2P2_Sse2Table = generateTable<32>([](auto entry) {
    // The first sixteen entries are 8x4 and the rest 8x8: entry 21 is the 8x8 kernel for slot 5.
    constexpr int kHeight = entry < 16 ? 4 : 8;
    return &ownGetDiffSse2_8xHB_8u16s_C2P2<kHeight, entry % 16>;
});

// Has external linkage, unlike the two-way kernels above, because the table that lists it is built
// in another file.
template <int Height, ZynMCPredictionType Type>
ZynStatus ownGetDiffSse2_8xH_8u16s_C2P2(Rows<const uint8_t> reference, Rows<const uint8_t> current,
                                        Rows<int16_t> differencesU, Rows<int16_t> differencesV,
                                        ZynRoundingControl rounding) {
    return subtractPrediction<Height>(predictorOf<Type>(reference, rounding), current, differencesU, differencesV);
}

// These eight instantiations cover both heights and all four types, which is what runs 1 and 2 of
// that table refer to.
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<4, zynMCFullPel>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<4, zynMCHalfPelVer>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<4, zynMCHalfPelHor>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<4, zynMCHalfPelHorVer>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<8, zynMCFullPel>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<8, zynMCHalfPelVer>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<8, zynMCHalfPelHor>;
template OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2<8, zynMCHalfPelHorVer>;

}  // namespace zyn
