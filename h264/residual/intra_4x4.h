// Intra 4x4 prediction (ITU-T H.264, 8.3.1.2). Modes change from block to block in a way that no branch predictor
// follows, so the eight directional modes are one piece of code: each sample is the low-pass filter of three
// neighbours, which byte shuffles pick by mode.
#pragma once

#include "h264/residual/block_layout.h"
#include "h264/residual/intra_dc.h"

namespace zyn::h264 {

namespace intra4x4 {

// The groups of neighbours that each mode reads.
inline constexpr std::array<uint8_t, kLumaIntraModes> kReads = {
    zynH264HasTop,                       // vertical
    zynH264HasLeft,                      // horizontal
    zynH264HasTop | zynH264HasLeft,      // DC
    zynH264HasTop | zynH264HasTopRight,  // diagonal down-left
    kTopLeftAndCorner,                   // diagonal down-right
    kTopLeftAndCorner,                   // vertical-right
    kTopLeftAndCorner,                   // horizontal-down
    zynH264HasTop | zynH264HasTopRight,  // vertical-left
    zynH264HasLeft,                      // horizontal-up
};

// The groups that a mode has no rule for doing without.
inline constexpr auto kNeeds = tabulate<uint8_t, kLumaIntraModes>(
    [](int mode) { return mode == zynH264LumaDC ? 0 : kReads[mode] & ~zynH264HasTopRight; });

// Neighbours are numbered along the edge: the left ones -4..-1 from the bottom up, the corner 0, those above 1..8.
using Taps = std::array<int, 3>;

constexpr Taps tapsOf(int mode, int x, int y) {
    const auto averaged = [](int first) { return Taps{first, first + 1, first}; };
    const auto filtered = [](int centre) { return Taps{centre - 1, centre, centre + 1}; };
    const auto mirrorOf = [&](int twin) {
        const Taps taps = tapsOf(twin, y, x);
        return Taps{-taps[0], -taps[1], -taps[2]};
    };
    switch (mode) {
        case zynH264LumaHorizontal: return mirrorOf(zynH264LumaVertical);
        case zynH264LumaDiagonalDownLeft: return filtered(2 + x + y);
        case zynH264LumaDiagonalDownRight: return filtered(x - y);
        case zynH264LumaVerticalRight:
            if (2 * x - y < -1) return filtered(1 - y);
            return y % 2 ? filtered(x - y / 2) : averaged(x - y / 2);
        case zynH264LumaHorizontalDown: return mirrorOf(zynH264LumaVerticalRight);
        case zynH264LumaVerticalLeft: return y % 2 ? filtered(2 + x + y / 2) : averaged(1 + x + y / 2);
        case zynH264LumaHorizontalUp: return mirrorOf(zynH264LumaVerticalLeft);
        default: return {1 + x, 1 + x, 1 + x};
    }
}

// In registers the eight samples above come first, then the left ones from the top down, then the corner.
constexpr int slotOf(int neighbour) { return neighbour > 0 ? neighbour - 1 : neighbour < 0 ? 7 - neighbour : 12; }

// For each tap, each vector of the block and each vector of neighbours, the shuffle that takes what the latter holds.
template <class Sample>
struct alignas(16) Shuffles {
    int8_t bytes[3][sizeof(Sample)][sizeof(Sample)][16];
};

// The first nine serve blocks without a top-right group. A tap past either end of the edge takes its last sample.
template <class Sample>
inline constexpr auto kShuffles = tabulate<Shuffles<Sample>, 2 * kLumaIntraModes>([](int slot) {
    constexpr int kSize = sizeof(Sample);
    const int mode = slot % kLumaIntraModes, last = slot < kLumaIntraModes ? 4 : 8;
    Shuffles<Sample> shuffles{};
    for (int tap = 0; tap < 3; ++tap)
        for (int to = 0; to < 16 * kSize; ++to) {
            const int neighbour = std::clamp(tapsOf(mode, to / kSize % 4, to / kSize / 4)[tap], -4, last);
            const int from = slotOf(neighbour) * kSize + to % kSize;
            for (int source = 0; source < kSize; ++source)
                shuffles.bytes[tap][to / 16][source][to % 16] = int8_t(from / 16 == source ? from % 16 : -1);
        }
    return shuffles;
});

// `ifSet` or `ifClear` by one bit of `bits`, without a branch.
template <int Bit, class Value>
ZYN_INLINE Value choose(int bits, Value ifSet, Value ifClear) {
    const Value choices[] = {ifClear, ifSet};
    return choices[unsigned(bits) / Bit % 2];
}

// Groups outside `groups` are not read from the picture, and hold the middle of the range.
template <class Sample>
ZYN_INLINE Block<Sample, 16> loadNeighbours(Rows<const Sample> block, int groups, Sample middle) {
    const Sample substitutes[4] = {middle, middle, middle, middle};
    const Sample* above = block[-1];
    const __m128i top = loadPair<4 * sizeof(Sample)>(choose<zynH264HasTop>(groups, above, substitutes),
                                                     choose<zynH264HasTopRight>(groups, above + 4, substitutes));
    const Rows<const Sample> left{choose<zynH264HasLeft>(groups, block.first - 1, substitutes),
                                  block.step * (unsigned(groups) / zynH264HasLeft % 2)};
    const Sample corner = *choose<zynH264HasTopLeft>(groups, above - 1, substitutes);
    const __m128i side = insertSample<sizeof(Sample), 4>(loadColumn<sizeof(Sample)>(left), corner);
    if constexpr (sizeof(Sample) == 1)
        return {_mm_unpacklo_epi64(top, side)};
    else
        return {top, side};
}

template <size_t Count>
ZYN_INLINE __m128i pick(const Vectors<Count>& neighbours, const int8_t (&shuffles)[Count][16]) {
    const __m128i first = _mm_shuffle_epi8(neighbours[0], load<16>(shuffles[0]));
    if constexpr (Count == 1)
        return first;
    else
        return _mm_or_si128(first, _mm_shuffle_epi8(neighbours[1], load<16>(shuffles[1])));
}

}  // namespace intra4x4

// The groups that a mode needs, and has to take the middle of the range for.
ZYN_INLINE int lackingNeighbours(size_t mode, ZynH264IntraAvailability availability) {
    return intra4x4::kNeeds[mode] & ~availability;
}

// Returns the prediction in raster order. Reads only groups that are available and that the mode uses.
template <class Sample>
ZYN_INLINE Block<Sample, 16> ownPredictIntra4x4_H264_C1R(Rows<const Sample> block, size_t mode,
                                                         ZynH264IntraAvailability availability,
                                                         SampleRange<Sample> range) {
    using namespace intra4x4;
    Block<Sample, 16> prediction;
    if (mode == zynH264LumaDC) {
        prediction.fill(splatSample<Sample>(meanOfNeighbours<4>(block, availability, range)));
        return prediction;
    }
    const int groups = kReads[mode] & availability;
    const Block<Sample, 16> neighbours = loadNeighbours(block, groups, range.middle);
    const auto& taps = kShuffles<Sample>[mode + kLumaIntraModes * (unsigned(groups) / zynH264HasTopRight)].bytes;
    ZYN_UNROLL
    for (size_t i = 0; i < prediction.size(); ++i)
        prediction[i] =
            lowPass<Sample>(pick(neighbours, taps[0][i]), pick(neighbours, taps[1][i]), pick(neighbours, taps[2][i]));
    return prediction;
}

}  // namespace zyn::h264
