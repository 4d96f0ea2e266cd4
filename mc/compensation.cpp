/*
 * Scalar motion compensation for rounding values that the vector kernels cannot express. Each
 * output byte is computed alone: predict() averages one, two or four reference samples, then the
 * residual is added and the result clamped. Neighbours are one byte apart, so this suits planar
 * samples and not interleaved ones.
 */
#include "mc/compensation.h"

namespace zyn {
namespace {

// The numerator wraps; the quotient truncates towards zero.
int32_t predict(Reference reference, int x, int y, int32_t rounding) {
    const HalfPel position = halfPelOfType(reference.type);
    if (position == HalfPel::none) return reference.rows[y][x];
    const int columns = 1 + isHorizontal(position), rows = 1 + isVertical(position);
    // Half the divisor less the rounding: four zero samples with rounding 7 give (2 - 7) / 4 = -1,
    // where a shift would give -2.
    uint32_t sum = uint32_t(columns * rows / 2) - uint32_t(rounding);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) sum += reference.rows[y + j][x + i];
    return int32_t(sum) / (columns * rows);
}

}  // namespace

ZynStatus compensateAnyRounding(Reference forward, std::optional<Reference> backward, Rows<const int16_t> residual,
                                Rows<uint8_t> destination, ZynSize size, int32_t rounding) {
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const int32_t difference = readUnaligned<int16_t>(residual[y] + x),
                          first = predict(forward, x, y, rounding);
            if (!backward) {
                destination[y][x] = saturate8u(first + difference);
                continue;
            }
            // The doubled residual survives the halving intact: 3 and 4 with residual -2 give (7 -
            // 3) >> 1 = 2, the rounded-up average 4 less 2.
            const uint32_t twice =
                uint32_t(first) + uint32_t(predict(*backward, x, y, rounding)) + uint32_t(2 * difference + 1);
            destination[y][x] = saturate8u(int32_t(twice) >> 1);
        }
    }
    return zynStatusOk;
}

}  // namespace zyn
