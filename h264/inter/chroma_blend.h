// The bilinear blend of ITU-T H.264, 8.4.2.2.2.
//
// No kernel branches on the fraction, which a processor cannot foresee. Where a fraction is 0 the column or row beyond
// the block has weight 0 and may not exist, so the block's own samples are loaded in its place.
#pragma once

#include "core/simd.h"

namespace zyn::h264 {

// The weights of a sample and its right neighbour, repeated to fill 32 bits: a vector of them is a single load.
template <class Weight>
using WeightPairs = std::array<Weight, 4 / sizeof(Weight)>;

// For each fraction 8 * dy + dx, the weights of the upper and of the lower row. The four add up to 64.
template <class Weight>
static constexpr auto kChromaWeights = [] {
    std::array<std::array<WeightPairs<Weight>, 2>, 64> table{};
    for (int fraction = 0; fraction < 64; ++fraction) {
        const int dx = fraction % 8, dy = fraction / 8;
        for (size_t i = 0; i < table[0][0].size(); ++i) {
            const int across = i % 2 ? dx : 8 - dx;
            table[fraction][0][i] = Weight(across * (8 - dy));
            table[fraction][1][i] = Weight(across * dy);
        }
    }
    return table;
}();

template <class Weight>
struct ChromaWeights {
    __m128i upper, lower;

    ZYN_INLINE ChromaWeights(unsigned dx, unsigned dy)
        : upper(loadSplat32(&kChromaWeights<Weight>[8 * dy + dx][0])),
          lower(loadSplat32(&kChromaWeights<Weight>[8 * dy + dx][1])) {}
};

// Row `y`, the first below a block, or the block's last row where `dy` is 0. Computed, since a choice becomes a branch.
template <class Sample>
ZYN_INLINE Sample* rowBelowBlock(Rows<Sample> rows, int y, int dy) {
    return rows[y - 1 + ((dy + 7) >> 3)];
}

}  // namespace zyn::h264
