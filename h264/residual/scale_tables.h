// The scale factors of H.264. Rows of 16 or 64 entries are in raster order, ready for a vector load.
#pragma once

#include "core/basics.h"

namespace zyn::h264 {

// The largest QPs of 8-bit pictures, and of 14-bit ones.
inline constexpr int kLargestQp = 51, kLargestChromaQp = 39;
inline constexpr int kLargestHighQp = 87, kLargestHighChromaQp = 75;

// The DC block of 4:2:2 chroma is quantised more coarsely than the rest (ITU-T H.264, 8.5.11.2).
inline constexpr int kChroma422DcQpOffset = 3;

// The step doubles with every six QPs: `div6` is a shift, and `mod6` picks a row of factors.
struct SplitQp {
    uint8_t div6, mod6;
};
inline constexpr auto ownH264QPDivMod6 = tabulate<SplitQp, 90>([](int qp) {
    return SplitQp{uint8_t(qp / 6), uint8_t(qp % 6)};
});

// Positions of one class share a factor (ITU-T H.264, 8.5.9).
inline constexpr std::array<int32_t, 16> ownH264PositionClass4x4 = {0, 2, 0, 2, 2, 1, 2, 1, 0, 2, 0, 2, 2, 1, 2, 1};

namespace detail {

// The classes of an 8x8 block repeat every four rows and columns.
inline constexpr int kPositionClass8x8[4][4] = {{0, 3, 4, 3}, {3, 1, 5, 1}, {4, 5, 2, 5}, {3, 1, 5, 1}};

// By QP % 6 and class.
inline constexpr int kNormAdjust4x4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                                             {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
inline constexpr int kNormAdjust8x8[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26},
                                             {26, 23, 42, 24, 33, 31}, {28, 25, 45, 26, 35, 33},
                                             {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};
inline constexpr int kQuantCoef4x4[6][3] = {{13107, 5243, 8066}, {11916, 4660, 7490}, {10082, 4194, 6554},
                                            {9362, 3647, 5825},  {8192, 3355, 5243},  {7282, 2893, 4559}};
inline constexpr int kQuantCoef8x8[6][6] = {
    {13107, 11428, 20972, 12222, 16777, 15481}, {11916, 10826, 19174, 11058, 14980, 14290},
    {10082, 8943, 15978, 9675, 12710, 11985},   {9362, 8228, 14913, 8931, 11984, 11259},
    {8192, 7346, 13159, 7740, 10486, 9777},     {7282, 6428, 11570, 6830, 9118, 8640}};

// `RowCount` rows of factor(row, class) for the 16 or 64 positions of a block.
template <size_t RowCount, size_t Positions, class Factor>
constexpr auto factorsByPosition(Factor factor) {
    return tabulate<std::array<int16_t, Positions>, RowCount>([&](int row) {
        return tabulate<int16_t, Positions>([&](int p) {
            return factor(row, Positions == 16 ? ownH264PositionClass4x4[p] : kPositionClass8x8[p / 8 % 4][p % 4]);
        });
    });
}

constexpr int flatDequant(int qp, int positionClass) { return kNormAdjust4x4[qp % 6][positionClass] << qp / 6; }

}  // namespace detail

// Dequantisation, by QP % 6 and position. The flat scaling list has the weight 16 everywhere.
alignas(16) inline constexpr auto ownH264NormAdjust4x4 = detail::factorsByPosition<6, 16>([](int mod6, int kind) {
    return detail::kNormAdjust4x4[mod6][kind];
});
alignas(16) inline constexpr auto ownH264NormAdjust8x8 = detail::factorsByPosition<6, 64>([](int mod6, int kind) {
    return detail::kNormAdjust8x8[mod6][kind];
});
alignas(16) inline constexpr auto ownH264LevelScaleFlat4x4 = detail::factorsByPosition<6, 16>([](int mod6, int kind) {
    return 16 * detail::kNormAdjust4x4[mod6][kind];
});

// Flat dequantisation with the shift folded in, by QP and position or class.
alignas(16) inline constexpr auto ownH264FlatDequant4x4 =
    detail::factorsByPosition<kLargestQp + 1, 16>(detail::flatDequant);
inline constexpr auto ownH264FlatDequantByClass = tabulate<std::array<int32_t, 3>, kLargestQp + 1>(
    [](int qp) { return tabulate<int32_t, 3>([&](int kind) { return detail::flatDequant(qp, kind); }); });

// The same for luma DC blocks. Below QP 12 the product still wants a rounded shift right by 2 - QP / 6.
inline constexpr auto ownH264FlatDequantLumaDC =
    tabulate<int32_t, kLargestQp + 1>([](int qp) { return detail::flatDequant(qp < 12 ? qp % 6 : qp - 12, 0); });

// The matrix A of the SP decoding process (8.6.1).
inline constexpr std::array<int32_t, 16> ownH264SPWeight4x4 = {16, 20, 16, 20, 20, 25, 20, 25,
                                                               16, 20, 16, 20, 20, 25, 20, 25};

// Quantisation, by QP % 6 and position.
alignas(16) inline constexpr auto ownH264QuantCoef4x4 = detail::factorsByPosition<6, 16>([](int mod6, int kind) {
    return detail::kQuantCoef4x4[mod6][kind];
});
alignas(16) inline constexpr auto ownH264QuantCoef8x8 = detail::factorsByPosition<6, 64>([](int mod6, int kind) {
    return detail::kQuantCoef8x8[mod6][kind];
});

// What a quantiser adds before it shifts right, by that shift.
struct QuantRound {
    int32_t intra, inter;
};
inline constexpr auto ownH264QuantRound = tabulate<QuantRound, 31>([](int shift) {
    return QuantRound{(1 << shift) / 3, (1 << shift) / 6};
});

}  // namespace zyn::h264
