// Walks two predictions and stores Combine(first, second, constants...) of each 16 bytes. Every sample is loaded once,
// before its place is written, so the destination may be one of the sources.
#pragma once

#include "core/simd.h"
#include "h264/inter/block_sizes.h"
#include "zynvc/h264/inter.h"

namespace zyn::h264 {

template <class Sample>
struct Blocks {
    Rows<const Sample> first, second;
    Rows<Sample> destination;

    ZYN_INLINE bool anyNull() const { return zyn::anyNull(first.first, second.first, destination.first); }
    ZYN_INLINE Blocks at(ptrdiff_t x, ptrdiff_t y) const {
        return {first.at(x, y), second.at(x, y), destination.at(x, y)};
    }
};

ZYN_INLINE Blocks<uint16_t> blocksOf(const ZynBiPredictionParams16u& params) {
    return {rowsOfSamples(params.pSrc1, params.src1Step), rowsOfSamples(params.pSrc2, params.src2Step),
            rowsOfSamples(params.pDst, params.dstStep)};
}

// Hands blocks to a function that is not inlined. Passed as they are, they would live in memory on the usual path too.
template <class Sample>
ZYN_INLINE Blocks<Sample> copyOf(const Blocks<Sample>& blocks) {
    const auto& [first, second, destination] = blocks;
    return {{first.first, first.step}, {second.first, second.step}, {destination.first, destination.step}};
}

// `Count` rows of `Bytes` bytes that share a vector.
template <auto Combine, int Bytes, int Count, class Sample, class... Constants>
ZYN_INLINE void combineStrip(const Blocks<Sample>& blocks, Constants... constants) {
    const __m128i first = loadPacked<Bytes, Count>(blocks.first), second = loadPacked<Bytes, Count>(blocks.second);
    storePacked<Bytes, Count>(blocks.destination, Combine(first, second, constants...));
}

// The blocks and the constants come one by one, which keeps them all in registers.
template <auto Combine, int Width, int Height, class Sample, class... Constants>
ZynStatus combineBlock(const Sample* first, const Sample* second, Sample* destination, ptrdiff_t firstStep,
                       ptrdiff_t secondStep, ptrdiff_t destinationStep, Constants... constants) {
    constexpr int kColumns = std::min<int>(Width, 16 / sizeof(Sample)), kBytes = kColumns * sizeof(Sample);
    // Without constants the work is one instruction, and filling the vector would cost more than it saves.
    constexpr int kRows = sizeof...(Constants) == 0 ? 1 : std::min({16 / kBytes, 4, Height});
    Blocks<Sample> blocks{{first, firstStep}, {second, secondStep}, {destination, destinationStep}};
    ZYN_UNROLL
    for (int y = 0; y < Height; y += kRows) {
        ZYN_UNROLL
        for (int x = 0; x < Width; x += kColumns) combineStrip<Combine, kBytes, kRows>(blocks.at(x, 0), constants...);
        blocks = blocks.at(0, kRows);
    }
    return zynStatusOk;
}

// A kernel for each of kBlockSizes.
template <auto Combine, class Sample, class... Constants>
constexpr auto combiningKernels() {
    return generateTable<kBlockSizes.size()>([](auto slot) {
        return &combineBlock<Combine, kBlockSizes[slot].width, kBlockSizes[slot].height, Sample, Constants...>;
    });
}

// `size` passes isBlockSize().
template <class Kernels, class Sample, class... Constants>
ZYN_INLINE ZynStatus combineWith(const Kernels& kernels, const Blocks<Sample>& blocks, ZynSize size,
                                 Constants... constants) {
    const auto& [first, second, destination] = blocks;
    return kernels[slotOfSize(size)](first.first, second.first, destination.first, first.step, second.step,
                                     destination.step, constants...);
}

// Each row in whole vectors, and what is left of it in ever narrower pieces.
template <auto Combine, class Sample, class... Constants>
ZYN_INLINE ZynStatus combineAnySize(Blocks<Sample> blocks, ZynSize size, Constants... constants) {
    for (int32_t y = 0; y < size.height && size.width > 0; ++y, blocks = blocks.at(0, 1)) {
        int32_t x = 0;
        const auto combinePieces = [&](auto bytes) {
            constexpr int kColumns = bytes / sizeof(Sample);
            for (; size.width - x >= kColumns; x += kColumns)
                combineStrip<Combine, bytes, 1>(blocks.at(x, 0), constants...);
        };
        combinePieces(Constant<16>{});
        combinePieces(Constant<8>{});
        combinePieces(Constant<4>{});
        combinePieces(Constant<2>{});
        if constexpr (sizeof(Sample) == 1) combinePieces(Constant<1>{});
    }
    return zynStatusOk;
}

}  // namespace zyn::h264
