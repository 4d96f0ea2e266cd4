// Moves the samples around a vertical edge in and out of vectors that hold a column each, so that a filter written for
// the rows of a horizontal edge serves both directions.
#pragma once

#include "core/transpose.h"

namespace zyn::h264 {

namespace detail {

template <int SampleBytes, size_t Count>
ZYN_INLINE Vectors<Count> transposeSamples(const Vectors<Count>& rows) {
    if constexpr (SampleBytes == 1)
        return transpose8(rows);
    else
        return transpose16(rows);
}

// Both see `all` as consecutive runs of `Bytes` bytes.

template <int Bytes, size_t Count, int... Run>
ZYN_INLINE Vectors<sizeof...(Run)> splitRuns(const Vectors<Count>& all, std::integer_sequence<int, Run...>) {
    return {(Run * Bytes % 16 ? _mm_srli_si128(all[Run * Bytes / 16], Run * Bytes % 16) : all[Run * Bytes / 16])...};
}

template <int Bytes, class Sample, size_t Count, int... Run>
ZYN_INLINE void storeRuns(Rows<Sample> rows, const Vectors<Count>& all, std::integer_sequence<int, Run...>) {
    (storeLane<Bytes, Run % (16 / Bytes)>(rows.next(), all[Run * Bytes / 16]), ...);
}

}  // namespace detail

// `Width` columns (2, 4 or 8) of `Height` rows (4, 8 or, of bytes, 16), one to a vector: lane y holds row y. Lanes
// beyond the height hold anything.
template <int Width, int Height, class Sample>
ZYN_INLINE Vectors<Width> loadColumns(Rows<Sample> rows) {
    constexpr int kBytes = sizeof(Sample);
    return detail::splitRuns<Height * kBytes>(detail::transposeSamples<kBytes>(loadRows<Width * kBytes, Height>(rows)),
                                              std::make_integer_sequence<int, Width>{});
}

template <int Width, int Height, class Sample>
ZYN_INLINE void storeColumns(Rows<Sample> rows, const Vectors<Width>& columns) {
    constexpr int kBytes = sizeof(Sample);
    detail::storeRuns<Width * kBytes>(rows, detail::transposeSamples<kBytes>(columns),
                                      std::make_integer_sequence<int, Height>{});
}

}  // namespace zyn::h264
