// Two 8x8 blocks as the two channels of one interleaved block.
#pragma once

#include "core/samples.h"

namespace zyn::dct {

// The samples of one channel, row after row.
template <class Sample>
struct ChannelBlock {
    alignas(16) std::array<Sample, 64> samples;

    ZYN_INLINE Rows<Sample> rows() { return rowsOfSamples(samples.data(), 8); }
};

template <class Sample>
ZYN_INLINE void fillBlock(Rows<Sample> block, int value) {
    const __m128i row = splatSample<Sample>(value);
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) store<8 * sizeof(Sample)>(block.next(), row);
}

template <class Sample>
ZYN_INLINE void interleaveBlocks(Rows<Sample> first, Rows<Sample> second, Rows<Sample> both) {
    ZYN_UNROLL
    for (int y = 0; y < 8; ++y) {
        Sample* row = both.next();
        if constexpr (sizeof(Sample) == 1) {
            store<16>(row, _mm_unpacklo_epi8(load<8>(first[y]), load<8>(second[y])));
        } else {
            const Halves pairs = interleave16(load<16>(first[y]), load<16>(second[y]));
            storeBlock<2>(row, {pairs.low, pairs.high});
        }
    }
}

}  // namespace zyn::dct
