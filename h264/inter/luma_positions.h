// The sixteen quarter-sample positions of ITU-T H.264, 8.4.2.2.1, composed of three half-sample filters and an average.
#pragma once

#include "core/simd.h"

namespace zyn::h264 {

// The whole-sample position. `height` is a positive multiple of 4.
template <int Width>
ZynStatus ownInterpolateLumaCopy_8u_C1R(Rows<const uint8_t> source, Rows<uint8_t> destination, int height) {
    do {
        storeRows<Width>(destination, loadRows<Width, 4>(source));
        source = source.at(0, 4);
        destination = destination.at(0, 4);
    } while ((height -= 4) > 0);
    return zynStatusOk;
}

// Predicts a column of strips, a strip being the `Filters::kRows` rows that share a vector. `height` is a positive
// multiple of 4. `Filters` has
//  - load(), store() and average() for strips of samples;
//  - across(rows): the half samples to the right of a strip;
//  - Down: next(rows) gives the half samples below each strip in turn;
//  - Centre: next(rows) gives the half samples below and to the right of each strip in turn, and across(row) then has
//    across() of that strip, or of the one a row lower, at little cost.
template <int Dx, int Dy, class Filters, class Sample>
ZYN_INLINE void interpolateColumn(const Filters& filters, Rows<const Sample> source, Rows<Sample> destination,
                                  int height) {
    // A three-quarter position takes its second value from the next column or row.
    constexpr int kColumn = Dx / 3, kRow = Dy / 3;
    const auto forEachStrip = [&](auto predict) {
        do {
            ZYN_UNROLL
            for (int y = 0; y < Filters::kRowsPerPass; y += Filters::kRows) {
                Filters::store(destination, predict());
                source = source.at(0, Filters::kRows);
                destination = destination.at(0, Filters::kRows);
            }
        } while ((height -= Filters::kRowsPerPass) > 0);
    };

    if constexpr (Dx == 0 && Dy == 0) {
        forEachStrip([&] { return Filters::load(source); });
    } else if constexpr (Dy == 0) {
        forEachStrip([&] {
            const __m128i half = filters.across(source);
            return Dx == 2 ? half : Filters::average(half, Filters::load(source.at(kColumn, 0)));
        });
    } else if constexpr (Dx == 0) {
        typename Filters::Down down(filters, source);
        forEachStrip([&] {
            const __m128i half = down.next(source);
            return Dy == 2 ? half : Filters::average(half, Filters::load(source.at(0, kRow)));
        });
    } else if constexpr (Dx == 2) {
        typename Filters::Centre centre(filters, source);
        forEachStrip([&] {
            const __m128i half = centre.next(source);
            return Dy == 2 ? half : Filters::average(half, centre.across(kRow));
        });
    } else if constexpr (Dy == 2) {
        typename Filters::Centre centre(filters, source);
        typename Filters::Down down(filters, source.at(kColumn, 0));
        forEachStrip([&] { return Filters::average(centre.next(source), down.next(source.at(kColumn, 0))); });
    } else {
        typename Filters::Down down(filters, source.at(kColumn, 0));
        forEachStrip(
            [&] { return Filters::average(filters.across(source.at(0, kRow)), down.next(source.at(kColumn, 0))); });
    }
}

// Drops the oldest vector of a filter's window.
template <size_t Count>
ZYN_INLINE void slide(Vectors<Count>& window, __m128i newest) {
    ZYN_UNROLL
    for (size_t i = 1; i < Count; ++i) window[i - 1] = window[i];
    window[Count - 1] = newest;
}

}  // namespace zyn::h264
