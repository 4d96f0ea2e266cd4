// The means that the DC modes predict.
#pragma once

#include "h264/residual/samples.h"
#include "zynvc/h264/reconstruction.h"

namespace zyn::h264 {

// Averages the samples bordering a square block, rounded to nearest. One helper sums the row
// above, the other the column to the left, and the mean joins whichever sums the availability
// flags allow. A side that is not flagged is never read, and with neither the result is the middle
// of the range.
template <int Count, class Sample>
ZYN_INLINE uint32_t sumOfRow(const Sample* row) {
    if constexpr (sizeof(Sample) == 1) {
        const __m128i sums = _mm_sad_epu8(load<Count>(row), zero());
        // The SAD leaves one sum per eight bytes, so only sixteen samples have a second half to
        // add.
        return Count == 16 ? sumHalves(sums) : _mm_cvtsi128_si32(sums);
    } else if constexpr (Count == 4) {
        return row[0] + row[1] + row[2] + row[3];
    } else {
        static_assert(Count == 16);
        const Halves first = widen16u(load<16>(row)), second = widen16u(load<16>(row + 8));
        return sumLanes32(_mm_add_epi32(_mm_add_epi32(first.low, first.high), _mm_add_epi32(second.low, second.high)));
    }
}

template <int Count, class Sample>
ZYN_INLINE uint32_t sumOfColumn(Rows<const Sample> rows) {
    uint32_t sum = 0;
    ZYN_UNROLL
    for (int y = 0; y < Count; y += 2, rows = rows.at(0, 2)) sum += *rows[0] + *rows[1];
    return sum;
}

// The mean of whichever of the row above and the column to the left are available.
template <int Side, class Sample>
ZYN_INLINE uint32_t meanOfNeighbours(Rows<const Sample> block, ZynH264IntraAvailability availability,
                                     SampleRange<Sample> range) {
    if (!(availability & zynH264HasLeft))
        return availability & zynH264HasTop ? (sumOfRow<Side>(block[-1]) + Side / 2) / Side : range.middle;
    const uint32_t left = sumOfColumn<Side>(block.at(-1, 0));
    // Doubling the left sum keeps one divisor: for Side 4 and left 10, (20 + 4) / 8 is 3, as is
    // (10 + 2) / 4.
    const uint32_t top = availability & zynH264HasTop ? sumOfRow<Side>(block[-1]) : left;
    return (top + left + Side) / (2 * Side);
}

}  // namespace zyn::h264
