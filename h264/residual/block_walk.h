// The walks over the blocks of one plane of a macroblock, for any sample type and any way of forming a residual.
// Bit i of `coded` says that block i, in decoding order, is the next in the coefficient buffer.
#pragma once

#include <bit>

#include "h264/residual/block_residual.h"
#include "h264/residual/intra_4x4.h"
#include "h264/residual/intra_8x8.h"

namespace zyn::h264 {

// Inter luma: adds the residual of each coded block to the prediction in the picture.
template <class Sample, class Residual>
ZYN_INLINE void addCodedBlocks(CoeffOf<Sample>** cursor, Rows<Sample> macroblock, uint32_t coded,
                               const Residual& residual, SampleRange<Sample> range = {}) {
    constexpr int kSide = Residual::kSide;
    CoeffOf<Sample>* next = *cursor;
    for (; coded; coded &= coded - 1)
        addResidual<kSide>(BlockGrid<kSide>::block(macroblock, std::countr_zero(coded)),
                           residual(takeBlock<kSide * kSide>(next)), range);
    *cursor = next;
}

// Intra 4x4 and Intra 8x8: predicts and completes the first `count` blocks, each from those before it.
// An unknown mode ends the walk where it is met, and the cursor then stays where it was.
template <class Sample, class Residual>
ZYN_INLINE ZynStatus reconstructIntraBlocks(CoeffOf<Sample>** cursor, Rows<Sample> macroblock, const int32_t* modes,
                                            size_t count, uint32_t coded, uint32_t edgeFlags, const Residual& residual,
                                            SampleRange<Sample> range = {}) {
    constexpr int kSide = Residual::kSide;
    const uint8_t* availability = ownH264BlockNeighbourFlags<kSide>[edgeFlags & kEdgeFlags].ofBlock;
    CoeffOf<Sample>* next = *cursor;
    int lacking = 0;
    for (size_t i = 0; i < count; ++i, coded >>= 1) {
        const size_t mode = uint32_t(modes[i]);
        if (outside(mode, 0, kLumaIntraModes - 1)) return zynStatusOutOfRange;
        const Rows<Sample> block = BlockGrid<kSide>::block(macroblock, i);
        if constexpr (kSide == 4) {
            lacking |= lackingNeighbours(mode, availability[i]);
            Block<Sample, 16> samples = ownPredictIntra4x4_H264_C1R<Sample>(block, mode, availability[i], range);
            if (coded & 1) {
                const auto values = residual(takeBlock<16>(next));
                ZYN_UNROLL
                for (size_t k = 0; k < samples.size(); ++k)
                    samples[k] = range.add(samples[k], {values[2 * k], values[2 * k + 1]});
            }
            store4x4(block, samples);
        } else {
            kIntra8x8Predictors<Sample>[mode](block, availability[i], range);
            if (coded & 1) addResidual<8>(block, residual(takeBlock<64>(next)), range);
        }
    }
    *cursor = next;
    return lacking ? zynStatusWarnNoNeighbour : zynStatusOk;
}

// Intra 16x16 luma and chroma send the DC values of their 4x4 blocks apart, in raster order.

namespace separate_dc {

// All ones in the 16-bit lane of each of eight blocks, from raster index `first` on, that has no AC block.
template <class Grid>
ZYN_INLINE __m128i withoutAc(uint32_t coded, int first) {
    static constexpr auto kBits = tabulate<uint16_t, 16>([](int index) { return 1 << Grid::reordered(index); });
    return _mm_cmpeq_epi16(_mm_and_si128(splat16(int(coded)), load<16>(&kBits[first])), zero());
}

// The shuffle that repeats each value of a vector four times, from value `first` on.
template <class Sample>
ZYN_INLINE __m128i fourOfEach(int first) {
    static constexpr auto kShuffle = tabulate<int8_t, 80>(
        [](int byte) { return byte / (4 * sizeof(Sample)) * sizeof(Sample) + byte % sizeof(Sample); });
    return load<16>(&kShuffle[4 * sizeof(Sample) * first]);
}

// Adds to every block without AC levels the residual of its DC value. The other blocks get zero, which costs less than
// telling them apart.
template <class Grid, class Lanes, size_t Count>
ZYN_INLINE void ownAddDC4x4_H264(Rows<uint8_t> plane, const Vectors<Count>& dc, uint32_t coded, SampleRange<uint8_t>) {
    constexpr int kWidth = 4 * Grid::kColumns, kRowsPerVector = 16 / kWidth;
    const __m128i low = _mm_and_si128(residualOfDc<Lanes>(dc.front()), withoutAc<Grid>(coded, 0));
    const __m128i high = Count == 2 ? _mm_and_si128(residualOfDc<Lanes>(dc.back()), withoutAc<Grid>(coded, 8)) : low;
    const Correction all{pack8u({low, high}), pack8u({_mm_sub_epi16(zero(), low), _mm_sub_epi16(zero(), high)})};
    ZYN_UNROLL
    for (int first = 0; first < Grid::kCount; first += Grid::kColumns) {
        const __m128i four = fourOfEach<uint8_t>(first), spread = kWidth == 16 ? four : _mm_unpacklo_epi64(four, four);
        const __m128i up = _mm_shuffle_epi8(all.up, spread), down = _mm_shuffle_epi8(all.down, spread);
        ZYN_UNROLL
        for (int y = 0; y < 4; y += kRowsPerVector, plane = plane.at(0, kRowsPerVector))
            storePacked<kWidth>(plane, _mm_subs_epu8(_mm_adds_epu8(loadPacked<kWidth>(plane), up), down));
    }
}

// A block that is passed over, or whose DC is zero, keeps even samples above the maximum.
template <class Grid, class Lanes, size_t Count>
ZYN_INLINE void ownAddDC4x4_H264(Rows<uint16_t> plane, const Vectors<Count>& dc, uint32_t coded,
                                 SampleRange<uint16_t> range) {
    constexpr int kBlocksPerPass = std::min(Grid::kCount, 8);
    ZYN_UNROLL
    for (int first = 0; first < Grid::kCount; first += kBlocksPerPass) {
        const Halves values{dc[first / 4], dc[std::min<size_t>(first / 4 + 1, Count - 1)]};
        const __m128i changed =
            _mm_andnot_si128(_mm_cmpeq_epi16(pack16s(values), zero()), withoutAc<Grid>(coded, first));
        const Correction all = range.correctionOf({residualOfDc<Lanes>(values.low), residualOfDc<Lanes>(values.high)});
        const __m128i ups = _mm_and_si128(all.up, changed), downs = _mm_and_si128(all.down, changed);
        const __m128i ceilings = _mm_or_si128(splat16(range.maximum), _mm_cmpeq_epi16(changed, zero()));
        ZYN_UNROLL
        for (int pair = 0; pair < kBlocksPerPass; pair += 2) {
            const __m128i spread = fourOfEach<uint16_t>(pair), ceiling = _mm_shuffle_epi8(ceilings, spread);
            const Correction correction{_mm_shuffle_epi8(ups, spread), _mm_shuffle_epi8(downs, spread)};
            Rows<uint16_t> rows = plane.at(pair % Grid::kColumns * 4, (first + pair) / Grid::kColumns * 4);
            ZYN_UNROLL
            for (int y = 0; y < 4; ++y) {
                uint16_t* row = rows.next();
                store<16>(row, range.correct(load<16>(row), correction, ceiling));
            }
        }
    }
}

template <class Grid, class Sample, class Residual>
ZYN_INLINE void addAcBlocks(CoeffOf<Sample>** cursor, Rows<Sample> plane, const CoeffOf<Sample>* dc, uint32_t coded,
                            const Residual& residual, SampleRange<Sample> range) {
    static constexpr CoeffOf<Sample> ownZeroCoeffs[Grid::kCount] = {};
    if (!dc) dc = ownZeroCoeffs;
    CoeffOf<Sample>* next = *cursor;
    for (; coded; coded &= coded - 1) {
        const int index = std::countr_zero(coded);
        addResidual<4>(Grid::block(plane, index), residual(takeBlock<16>(next), dc[Grid::reordered(index)]), range);
    }
    *cursor = next;
}

}  // namespace separate_dc

// Adds the residual of a plane whose DC block is `dc`, or null if it is not coded. scaleDc() transforms and scales the
// DC block, which is left holding the result. A `Residual` is made of `scaling` if there are AC blocks.
template <class Grid, class Residual, class Sample, class ScaleDc, class... Scaling>
ZYN_INLINE void addResidualWithDc(CoeffOf<Sample>** cursor, Rows<Sample> plane, CoeffOf<Sample>* dc, uint32_t coded,
                                  SampleRange<Sample> range, ScaleDc scaleDc, Scaling... scaling) {
    using Values = Block<CoeffOf<Sample>, Grid::kCount>;
    constexpr int kBytes = std::min<int>(Grid::kCount * sizeof *dc, 16);
    if (dc) {
        const Rows<CoeffOf<Sample>> rows{dc, kBytes};
        const Values values = scaleDc(loadRows<kBytes, std::tuple_size_v<Values>>(rows));
        storeRows<kBytes>(rows, values);
        separate_dc::ownAddDC4x4_H264<Grid, typename Residual::Lanes>(plane, values, coded, range);
    }
    if (coded) separate_dc::addAcBlocks<Grid>(cursor, plane, dc, coded, Residual(scaling...), range);
}

// The same under bypass, where a DC value is the residual of its block's first sample alone.
template <class Grid, Leaves Left, class Sample>
[[gnu::noinline]] void addBypassedWithDc(CoeffOf<Sample>** cursor, Rows<Sample> plane, const CoeffOf<Sample>* dc,
                                         uint32_t coded, SampleRange<Sample> range) {
    using Residual = BypassResidual<CoeffOf<Sample>, 4, Left>;
    for (uint32_t lone = dc ? Grid::kAll & ~coded : 0; lone; lone &= lone - 1) {
        const int index = std::countr_zero(lone), value = dc[Grid::reordered(index)];
        if (value == 0) continue;
        Sample& sample = *Grid::block(plane, index).first;
        const __m128i residual = Residual::negatable(_mm_cvtsi32_si128(value));
        sample = Sample(_mm_cvtsi128_si32(range.add(_mm_cvtsi32_si128(sample), {residual, residual})));
    }
    separate_dc::addAcBlocks<Grid>(cursor, plane, dc, coded, Residual(), range);
}

}  // namespace zyn::h264
