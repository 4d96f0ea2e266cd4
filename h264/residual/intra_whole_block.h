// Intra prediction of a whole plane of a macroblock: 16x16 luma (ITU-T H.264, 8.3.3) and 8x8 or 8x16 chroma (8.3.4).
#pragma once

#include "h264/residual/block_layout.h"
#include "h264/residual/intra_dc.h"

namespace zyn::h264 {

namespace whole {

// Only sixteen 16-bit samples need a second vector.
template <int Width, class Sample>
ZYN_INLINE void storeRow(Sample* row, __m128i first, __m128i second) {
    constexpr int kBytes = Width * sizeof(Sample);
    store<std::min(kBytes, 16)>(row, first);
    if constexpr (kBytes == 32) store<16>(row + 8, second);
}

template <int Width, int Height, class Sample>
ZYN_INLINE void repeatRow(Rows<Sample> block, __m128i first, __m128i second) {
    ZYN_UNROLL
    for (int y = 0; y < Height; y += 2, block = block.at(0, 2)) {
        storeRow<Width>(block[0], first, second);
        storeRow<Width>(block[1], first, second);
    }
}

template <int Width, int Height, class Sample>
ZYN_INLINE void predictVertical(Rows<Sample> block) {
    constexpr int kBytes = Width * sizeof(Sample);
    const __m128i first = load<std::min(kBytes, 16)>(block[-1]);
    repeatRow<Width, Height>(block, first, kBytes == 32 ? load<16>(block[-1] + 8) : first);
}

template <int Width, int Height, class Sample>
ZYN_INLINE void predictHorizontal(Rows<Sample> block) {
    ZYN_UNROLL
    for (int y = 0; y < Height; ++y) {
        Sample* row = block.next();
        const __m128i samples = splatSample<Sample>(row[-1]);
        storeRow<Width>(row, samples, samples);
    }
}

// The slope of a plane along a side, in 1/32 of a sample, from the weighted differences of its neighbours.
template <int Length>
ZYN_INLINE int32_t slopeOf(int32_t gradient) {
    return ((Length == 16 ? 5 : 34) * gradient + 32) >> 6;
}

// Each neighbour from the corner on, weighted by its distance from the middle of the side.
template <int Length, class Sample>
ZYN_INLINE int32_t gradientOfRow(const Sample* row) {
    constexpr int kHalf = Length / 2;
    // The weights cancel, so 16-bit samples may all be moved into the signed range.
    const auto signedWords = [](__m128i v) { return sizeof(Sample) == 2 ? flipSign16(v) : v; };
    const __m128i rising = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    const __m128i falling =
        kHalf == 8 ? _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1) : _mm_setr_epi16(4, 3, 2, 1, 5, 6, 7, 8);
    const __m128i before = signedWords(loadWords<kHalf>(row - 1));
    const __m128i after = signedWords(loadWords<kHalf>(row + kHalf));
    return sumLanes32(_mm_sub_epi32(_mm_madd_epi16(after, rising), _mm_madd_epi16(before, falling)));
}

template <int Length, class Sample>
ZYN_INLINE int32_t gradientOfColumn(Rows<Sample> column) {
    // From the ends inwards, so that a difference stays in the running sum as many times as its weight.
    Rows<Sample> before = column.at(0, -1), after{column[Length - 1], -column.step};
    int32_t differences = 0, gradient = 0;
    ZYN_UNROLL
    for (int i = 0; i < Length / 2; ++i) {
        differences += *after.next() - *before.next();
        gradient += differences;
    }
    return gradient;
}

// Values are in 1/32 of a sample: below 2^15 in magnitude for 8-bit samples, and below 2^23 for 16-bit ones.
template <int Width, int Height, class Sample>
ZYN_INLINE void predictPlane(Rows<Sample> block, SampleRange<Sample> range) {
    using Lanes = WrappingOf<CoeffOf<Sample>>;
    constexpr int kLanes = 8 / sizeof(Sample), kPerRow = Width / kLanes, kRowsPerPass = kPerRow == 1 ? 2 : 1;
    constexpr auto splat = sizeof(Sample) == 1 ? splat16 : splat32;
    const int32_t b = slopeOf<Width>(gradientOfRow<Width>(block[-1]));
    const int32_t c = slopeOf<Height>(gradientOfColumn<Height>(block.at(-1, 0)));
    const int32_t origin =
        16 * (block[Height - 1][-1] + block[-1][Width - 1] + 1) - (Width / 2 - 1) * b - (Height / 2 - 1) * c;
    const __m128i ramp = sizeof(Sample) == 1 ? _mm_mullo_epi16(splat(b), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7))
                                             : _mm_mullo_epi32(splat(b), _mm_setr_epi32(0, 1, 2, 3));
    constexpr int kVectorsPerPass = kPerRow * kRowsPerPass;
    Vectors<kVectorsPerPass> values = {Lanes::add(splat(origin), ramp)};
    ZYN_UNROLL
    for (size_t i = 1; i < values.size(); ++i)
        values[i] = Lanes::add(values[i - 1], splat(kPerRow == 1 ? c : kLanes * b));
    const __m128i down = splat(kRowsPerPass * c);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += kRowsPerPass, block = block.at(0, kRowsPerPass)) {
        ZYN_UNROLL
        for (size_t i = 0; i < values.size(); i += 2) {
            const __m128i samples = range.clip({Lanes::shiftRight(values[i], 5), Lanes::shiftRight(values[i + 1], 5)});
            storePacked<16 / kRowsPerPass>(block.at(i * kLanes, 0), samples);
            values[i] = Lanes::add(values[i], down);
            values[i + 1] = Lanes::add(values[i + 1], down);
        }
    }
}

// Each 4x4 block has a mean of its own. With both neighbours there, the first block and those off both edges use both;
// the others use the one that they touch.
template <int Height, class Sample>
ZYN_INLINE void predictChromaDc(Rows<Sample> block, ZynH264IntraAvailability upper, ZynH264IntraAvailability lower,
                                SampleRange<Sample> range) {
    const bool hasTop = upper & zynH264HasTop;
    const uint32_t top0 = hasTop ? sumOfRow<4>(block[-1]) : 4 * range.middle;
    const uint32_t top1 = hasTop ? sumOfRow<4>(block[-1] + 4) : 4 * range.middle;
    const __m128i spread = sizeof(Sample) == 1 ? _mm_setr_epi32(0, 0x02020202, 0, 0)
                                               : _mm_setr_epi32(0x01000100, 0x01000100, 0x03020302, 0x03020302);
    ZYN_UNROLL
    for (int y = 0; y < Height; y += 4, block = block.at(0, 4)) {
        uint32_t first = 2 * top0, second = 2 * top1;  // sums of eight samples
        if ((y < Height / 2 ? upper : lower) & zynH264HasLeft) {
            const uint32_t left = sumOfColumn<4, Sample>(block.at(-1, 0));
            first = left + (hasTop && y == 0 ? top0 : left);
            second = !hasTop ? 2 * left : top1 + (y == 0 ? top1 : left);
        }
        const __m128i row = _mm_shuffle_epi8(_mm_cvtsi32_si128((first + 4) >> 3 | (second + 4) >> 3 << 16), spread);
        repeatRow<8, 4>(block, row, row);
    }
}

}  // namespace whole

// The kernels refuse a mode that needs a missing neighbour, and then write nothing.

template <class Sample, ZynH264Intra16x16Mode Mode>
ZynStatus ownPredictIntra16x16_H264_C1R(Rows<Sample> block, ZynH264IntraAvailability availability,
                                        SampleRange<Sample> range) {
    constexpr int kNeeds[] = {zynH264HasTop, zynH264HasLeft, 0, kTopLeftAndCorner};
    if (kNeeds[Mode] & ~availability) return zynStatusNeighbourMissing;
    if constexpr (Mode == zynH264Luma16x16Vertical) whole::predictVertical<16, 16>(block);
    if constexpr (Mode == zynH264Luma16x16Horizontal) whole::predictHorizontal<16, 16>(block);
    if constexpr (Mode == zynH264Luma16x16Plane) whole::predictPlane<16, 16>(block, range);
    if constexpr (Mode == zynH264Luma16x16DC) {
        const __m128i mean = splatSample<Sample>(meanOfNeighbours<16, Sample>(block, availability, range));
        whole::repeatRow<16, 16>(block, mean, mean);
    }
    return zynStatusOk;
}

// `lower` tells the DC mode whether the lower half of the block has a left neighbour.
template <class Sample, int Height, ZynH264ChromaIntraMode Mode>
ZynStatus ownPredictIntraChroma_H264_C1R(Rows<Sample> block, ZynH264IntraAvailability availability,
                                         ZynH264IntraAvailability lower, SampleRange<Sample> range) {
    constexpr int kNeeds[] = {0, zynH264HasLeft, zynH264HasTop, kTopLeftAndCorner};
    if (kNeeds[Mode] & ~availability) return zynStatusNeighbourMissing;
    if constexpr (Mode == zynH264ChromaDC) whole::predictChromaDc<Height>(block, availability, lower, range);
    if constexpr (Mode == zynH264ChromaHorizontal) whole::predictHorizontal<8, Height>(block);
    if constexpr (Mode == zynH264ChromaVertical) whole::predictVertical<8, Height>(block);
    if constexpr (Mode == zynH264ChromaPlane) whole::predictPlane<8, Height>(block, range);
    return zynStatusOk;
}

template <class Sample>
inline constexpr auto kIntra16x16Predictors = generateTable<kWholeBlockModes>([](auto mode) {
    return &ownPredictIntra16x16_H264_C1R<Sample, mode>;
});

template <class Sample, int Height>
inline constexpr auto kChromaPredictors = generateTable<kWholeBlockModes>([](auto mode) {
    return &ownPredictIntraChroma_H264_C1R<Sample, Height, mode>;
});

template <class Sample>
ZYN_INLINE ZynStatus predictLuma16x16(Rows<Sample> block, uint32_t mode, ZynH264IntraAvailability availability,
                                      SampleRange<Sample> range = {}) {
    if (mode >= kWholeBlockModes) return zynStatusOutOfRange;
    return kIntra16x16Predictors<Sample>[mode](block, availability, range);
}

template <int Height, class Sample>
ZYN_INLINE ZynStatus predictChromaPlanes(Rows<Sample> cb, Rows<Sample> cr, uint32_t mode, uint32_t edgeFlagsUpper,
                                         uint32_t edgeFlagsLower, SampleRange<Sample> range = {}) {
    if (mode >= kWholeBlockModes) return zynStatusOutOfRange;
    const auto predict = kChromaPredictors<Sample, Height>[mode];
    const ZynH264IntraAvailability upper = availabilityOf(edgeFlagsUpper), lower = availabilityOf(edgeFlagsLower);
    if (const ZynStatus status = predict(cb, upper, lower, range)) return status;
    return predict(cr, upper, lower, range);
}

// The modes of a chroma block whose halves have different left neighbours.
template <int Height>
ZYN_INLINE bool isOfferedInHalves(uint32_t mode) {
    return mode == zynH264ChromaDC || (Height == 8 && mode == zynH264ChromaVertical);
}

}  // namespace zyn::h264
