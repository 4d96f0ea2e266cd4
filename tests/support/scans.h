// For each scan index, the natural position of its coefficient.
#pragma once

#include <array>

namespace zyn::test {

using ScanTable = std::array<int, 64>;

// Walks the anti-diagonals, the odd ones downwards.
inline constexpr ScanTable kZigzag = [] {
    ScanTable scan{};
    int index = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int i = 0; i <= diagonal; ++i) {
            const int row = diagonal % 2 ? i : diagonal - i, column = diagonal - row;
            if (row < 8 && column < 8) scan[index++] = 8 * row + column;
        }
    }
    return scan;
}();

// ITU-T H.262, Figure 7-3.
inline constexpr ScanTable kAlternateVertical = {0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
                                                 41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
                                                 51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
                                                 53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

// The same scan of the transposed block: each position's row and column swapped.
constexpr ScanTable transposedScan(ScanTable scan) {
    for (int& position : scan) position = position % 8 * 8 + position / 8;
    return scan;
}

inline constexpr ScanTable kAlternateHorizontal = transposedScan(kAlternateVertical);

}  // namespace zyn::test
