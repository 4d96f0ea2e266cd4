// The scans of an 8x8 block, and reordering in registers.
#pragma once

#include "core/simd.h"

namespace zyn {

// For each scan index, the natural position 8 * row + column of its coefficient.
using Scan = std::array<uint8_t, 64>;

// ITU-T H.262, Figures 7-2 and 7-3; ITU-T H.263, Figure I.2.
inline constexpr Scan ownScanZigzag_8u = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
inline constexpr Scan ownScanAltVertical_8u = {0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
                                               41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
                                               51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
                                               53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
inline constexpr Scan ownScanAltHorizontal_8u = {0,  1,  2,  3,  8,  9,  16, 17, 10, 11, 4,  5,  6,  7,  15, 14,
                                                 13, 12, 19, 18, 24, 25, 32, 33, 26, 27, 20, 21, 22, 23, 28, 29,
                                                 30, 31, 34, 35, 40, 41, 48, 49, 42, 43, 36, 37, 38, 39, 44, 45,
                                                 46, 47, 50, 51, 56, 57, 58, 59, 52, 53, 54, 55, 60, 61, 62, 63};

constexpr Scan inverseOf(const Scan& scan) {
    Scan inverse{};
    for (int i = 0; i < 64; ++i) inverse[scan[i]] = uint8_t(i);
    return inverse;
}

namespace detail {

// The _mm_shuffle_epi8 control that brings to vector `to` the lanes that it takes from vector `from`.
struct LaneMove {
    std::array<int8_t, 16> control;
    bool movesAny;
};

template <int LaneBytes>
constexpr LaneMove laneMove(const Scan& order, int from, int to) {
    constexpr int kLanes = 16 / LaneBytes;
    LaneMove move{};
    for (int byte = 0; byte < 16; ++byte) {
        const int source = order[to * kLanes + byte / LaneBytes];
        const bool moves = source / kLanes == from;
        move.control[byte] = int8_t(moves ? source % kLanes * LaneBytes + byte % LaneBytes : -1);
        move.movesAny |= moves;
    }
    return move;
}

}  // namespace detail

// Lane i of the result is lane Order[i] of a block of 64 bytes (four vectors) or 64 words (eight).
template <const Scan& Order, size_t Count>
ZYN_INLINE Vectors<Count> reorder(const Vectors<Count>& block) {
    static_assert(Count == 4 || Count == 8);
    static constexpr auto kMoves = tabulate<detail::LaneMove, Count * Count>(
        [](int i) { return detail::laneMove<Count / 4>(Order, i % Count, i / Count); });
    Vectors<Count> result{};
    ZYN_UNROLL
    for (size_t i = 0; i < Count * Count; ++i) {
        if (!kMoves[i].movesAny) continue;
        const __m128i lanes = _mm_shuffle_epi8(block[i % Count], load<16>(kMoves[i].control.data()));
        result[i / Count] = _mm_or_si128(result[i / Count], lanes);
    }
    return result;
}

}  // namespace zyn
