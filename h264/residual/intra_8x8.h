// Intra 8x8 prediction (ITU-T H.264, 8.3.2.2). Samples of either size lie in 16-bit lanes, so that a group of
// neighbours and a row of the block are one vector each, and the rows of a diagonal mode are windows that slide along a
// line of them.
#pragma once

#include "core/shuffle.h"
#include "h264/residual/block_layout.h"
#include "h264/residual/samples.h"

namespace zyn::h264 {

namespace intra8x8 {

// Eight lanes of a line, from lane `First` on.
template <int First, size_t Count>
ZYN_INLINE __m128i window(const Vectors<Count>& line) {
    if constexpr (First % 8 == 0)
        return line[First / 8];
    else
        return _mm_alignr_epi8(line[First / 8 + 1], line[First / 8], First % 8 * 2);
}

template <int First>
ZYN_INLINE __m128i window(__m128i low, __m128i high) {
    return window<First>(Vectors<2>{low, high});
}

// Eight windows, each `Stride` lanes after the last.
template <int First, int Stride, size_t Count>
ZYN_INLINE Vectors<8> slide(const Vectors<Count>& line) {
    return {window<First>(line),
            window<First + Stride>(line),
            window<First + 2 * Stride>(line),
            window<First + 3 * Stride>(line),
            window<First + 4 * Stride>(line),
            window<First + 5 * Stride>(line),
            window<First + 6 * Stride>(line),
            window<First + 7 * Stride>(line)};
}

// The lanes have room for the sum of two 8-bit samples.
template <class Sample>
ZYN_INLINE __m128i filter(__m128i a, __m128i b, __m128i c) {
    if constexpr (sizeof(Sample) == 1)
        return _mm_avg_epu16(b, _mm_srli_epi16(_mm_add_epi16(a, c), 1));
    else
        return lowPass<Sample>(a, b, c);
}

// Filters a group whose line goes on in the last lane of `before` and the first lane of `after`.
template <class Sample>
ZYN_INLINE __m128i filterBetween(__m128i before, __m128i group, __m128i after) {
    return filter<Sample>(window<7>(before, group), group, window<1>(group, after));
}

// The neighbours after the reference filter (8.3.2.2.1), which leaves a missing group as it was substituted.
struct Neighbours {
    __m128i left;    // from the top down
    __m128i corner;  // in every lane
    __m128i top, topRight;
};

// Inlined into the kernel of one mode, which drops whatever that mode does not use.
template <class Sample>
ZYN_INLINE Neighbours filteredNeighbours(Rows<const Sample> block, ZynH264IntraAvailability availability,
                                         SampleRange<Sample> range) {
    const bool hasCorner = availability & zynH264HasTopLeft, hasTopRight = availability & zynH264HasTopRight;
    const __m128i middle = splat16(range.middle), corner = hasCorner ? splat16(block[-1][-1]) : middle;
    Neighbours filtered{middle, middle, middle, hasTopRight ? loadWords<8>(block[-1] + 8) : middle};
    __m128i firstTop = corner, firstLeft = corner;
    if (availability & zynH264HasTop) {
        const __m128i top = loadWords<8>(block[-1]), topRight = hasTopRight ? filtered.topRight : splatLane16(top, 7);
        firstTop = splatLane16(top, 0);
        filtered.top = filterBetween<Sample>(hasCorner ? corner : firstTop, top, topRight);
        filtered.topRight = filterBetween<Sample>(top, topRight, splatLane16(topRight, 7));
    }
    if (availability & zynH264HasLeft) {
        const __m128i left = _mm_unpacklo_epi64(loadColumn<2>(block.at(-1, 0)), loadColumn<2>(block.at(-1, 4)));
        firstLeft = splatLane16(left, 0);
        filtered.left = filterBetween<Sample>(hasCorner ? corner : firstLeft, left, splatLane16(left, 7));
    }
    if (hasCorner) filtered.corner = filter<Sample>(firstLeft, corner, firstTop);
    return filtered;
}

template <class Sample>
ZYN_INLINE __m128i mean(const Neighbours& around, ZynH264IntraAvailability availability) {
    // A missing group gives way to the other; if both are missing, both hold the middle of the range.
    const __m128i top = availability & zynH264HasTop ? around.top : around.left;
    const __m128i left = availability & zynH264HasLeft ? around.left : around.top;
    if constexpr (sizeof(Sample) == 1) {
        const __m128i sums = _mm_sad_epu8(pack8u({top, left}), zero());
        return splatLane16(roundShift16<4>(_mm_add_epi16(sums, _mm_unpackhi_epi64(sums, sums))), 0);
    } else {
        const Halves a = widen16u(top), b = widen16u(left);
        return splat16((sumLanes32(_mm_add_epi32(_mm_add_epi32(a.low, a.high), _mm_add_epi32(b.low, b.high))) + 8) >>
                       4);
    }
}

// Diagonal down-left and vertical-left, which use the sixteen samples above.
template <class Sample, int Mode>
ZYN_INLINE Vectors<8> fromAbove(const Neighbours& around) {
    const Vectors<3> line = {around.top, around.topRight, splatLane16(around.topRight, 7)};
    const Vectors<2> next = {window<1>(line), window<9>(line)};
    const Vectors<2> odd = {filter<Sample>(line[0], next[0], window<2>(line)),
                            filter<Sample>(line[1], next[1], window<10>(line))};
    if constexpr (Mode == zynH264LumaDiagonalDownLeft) return slide<0, 1>(odd);
    const Vectors<2> even = {_mm_avg_epu16(line[0], next[0]), _mm_avg_epu16(line[1], next[1])};
    return {even[0],         odd[0],         window<1>(even), window<1>(odd),
            window<2>(even), window<2>(odd), window<3>(even), window<3>(odd)};
}

// Diagonal down-right, vertical-right and horizontal-down, whose line runs up the left side and round the corner.
template <class Sample, int Mode>
ZYN_INLINE Vectors<8> fromCorner(const Neighbours& around) {
    const Vectors<3> line = {reverse16(around.left), window<7>(around.corner, around.top), splatLane16(around.top, 7)};
    const __m128i side = filter<Sample>(line[0], window<1>(line), window<2>(line));  // ends at the corner
    const __m128i top = filter<Sample>(line[1], around.top, window<10>(line));
    if constexpr (Mode == zynH264LumaDiagonalDownRight) {
        return slide<7, -1>(Vectors<2>{side, top});
    } else if constexpr (Mode == zynH264LumaHorizontalDown) {
        const Halves steps = interleave16(_mm_avg_epu16(line[0], window<1>(line)), side);
        return slide<14, -2>(Vectors<3>{steps.low, steps.high, top});
    } else {
        // Each row is the one two above it, moved right to make room for one more sample of the side.
        Vectors<8> rows = {_mm_avg_epu16(line[1], around.top), window<7>(side, top)};
        ZYN_UNROLL
        for (int y = 2; y < 8; ++y) rows[y] = window<7>(splatLane16(side, 8 - y), rows[y - 2]);
        return rows;
    }
}

template <class Sample>
ZYN_INLINE Vectors<8> horizontalUp(const Neighbours& around) {
    const Vectors<2> line = {around.left, splatLane16(around.left, 7)};
    const __m128i next = window<1>(line);
    const Halves steps = interleave16(_mm_avg_epu16(line[0], next), filter<Sample>(line[0], next, window<2>(line)));
    return slide<0, 2>(Vectors<3>{steps.low, steps.high, line[1]});
}

template <class Sample, int Mode>
ZYN_INLINE Vectors<8> predict(const Neighbours& around, ZynH264IntraAvailability availability) {
    if constexpr (Mode <= zynH264LumaDC) {
        const __m128i row = Mode == zynH264LumaDC ? mean<Sample>(around, availability) : around.top;
        Vectors<8> rows;
        ZYN_UNROLL
        for (int y = 0; y < 8; ++y) rows[y] = Mode == zynH264LumaHorizontal ? splatLane16(around.left, y) : row;
        return rows;
    } else if constexpr (Mode == zynH264LumaDiagonalDownLeft || Mode == zynH264LumaVerticalLeft) {
        return fromAbove<Sample, Mode>(around);
    } else if constexpr (Mode == zynH264LumaHorizontalUp) {
        return horizontalUp<Sample>(around);
    } else {
        return fromCorner<Sample, Mode>(around);
    }
}

}  // namespace intra8x8

template <class Sample, int Mode>
void ownPredictIntra8x8_H264_C1R(Rows<Sample> block, ZynH264IntraAvailability availability, SampleRange<Sample> range) {
    using namespace intra8x8;
    const Vectors<8> rows = predict<Sample, Mode>(filteredNeighbours<Sample>(block, availability, range), availability);
    if constexpr (sizeof(Sample) == 1)
        storeRows8u(block, rows);
    else
        storeRows<16>(block, rows);
}

template <class Sample>
inline constexpr auto kIntra8x8Predictors = generateTable<kLumaIntraModes>([](auto mode) {
    return &ownPredictIntra8x8_H264_C1R<Sample, mode>;
});

}  // namespace zyn::h264
