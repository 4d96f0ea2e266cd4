// The sixteen quarter-sample positions of ITU-T H.264, 8.4.2.2.1, composed of three half-sample filters and an average.
#pragma once

#include "core/shuffle.h"

namespace zyn::h264 {

// A three-quarter position is the one-quarter position with one value taken from the next column or row. Where that
// only moves a pointer the two share a kernel, which saves code and jumps that a processor cannot foresee.
constexpr int kernelDx(int dx) { return dx == 3 ? 1 : dx; }
constexpr int kernelDy(int dx, int dy) { return dy == 3 && dx != 2 ? 1 : dy; }

// What such a kernel is told: 1 where the fraction is 3, else 0.
struct Neighbour {
    int32_t column, row;
};
ZYN_INLINE Neighbour neighbourOf(int dx, int dy) { return {(dx + 1) >> 2, (dy + 1) >> 2}; }

// Predicts a column of strips, a strip being the `Filters::kRows` rows that share a vector. `height` is a positive
// multiple of `Filters::kRowsPerPass`, the rows that are unrolled. `Filters` also has
//  - load(), store() and average() for strips of samples;
//  - across(rows): the half samples to the right of a strip;
//  - Down: next(rows) gives the half samples below each strip in turn;
//  - Centre: next(rows) gives the half samples below and to the right of each strip in turn, and across(row) then has
//    across() of that strip, or of the one a row lower, at little cost.
template <int Dx, int Dy, class Filters, class Sample>
ZYN_INLINE void interpolateColumn(const Filters& filters, Rows<const Sample> source, Rows<Sample> destination,
                                  int height, Neighbour neighbour) {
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
            return Dx == 2 ? half : Filters::average(half, Filters::load(source.at(neighbour.column, 0)));
        });
    } else if constexpr (Dx == 0) {
        typename Filters::Down down(filters, source);
        forEachStrip([&] {
            const __m128i half = down.next(source);
            return Dy == 2 ? half : Filters::average(half, Filters::load(source.at(0, neighbour.row)));
        });
    } else if constexpr (Dx == 2) {
        typename Filters::Centre centre(filters, source);
        forEachStrip([&] {
            const __m128i half = centre.next(source);
            return Dy == 2 ? half : Filters::average(half, centre.across(Dy / 3));
        });
    } else if constexpr (Dy == 2) {
        typename Filters::Centre centre(filters, source);
        typename Filters::Down down(filters, source.at(neighbour.column, 0));
        forEachStrip([&] { return Filters::average(centre.next(source), down.next(source.at(neighbour.column, 0))); });
    } else {
        typename Filters::Down down(filters, source.at(neighbour.column, 0));
        forEachStrip([&] {
            return Filters::average(filters.across(source.at(0, neighbour.row)),
                                    down.next(source.at(neighbour.column, 0)));
        });
    }
}

}  // namespace zyn::h264
