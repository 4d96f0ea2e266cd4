// The prediction-error kernels for narrower instruction sets: without vectors, and in SSE2. No export uses them.
//
// With a `rounding` of 0 or 1 they read and write what the exports do. They subtract any other value as it is; where
// that makes a sum negative, the scalar kernels divide it towards zero and the SSE2 ones shift it.
#pragma once

#include "me/get_diff_forms.h"

namespace zyn {

// Twelve runs of sixteen, indexed by twoWaySlot() or oneWayDiffSlot().
struct ScalarDiffTable {
    struct OneChannel {
        std::array<TwoWayDiffKernel*, 16> twoWay;
        std::array<OneWayDiffKernel*, 16> oneWay;  // each kernel tests for the prediction output itself
    };

    std::array<std::array<TwoWayPairsDiffKernel*, 16>, 2> twoWayPairs;  // 8x4, 8x8
    std::array<OneChannel, 5> oneChannel;                               // 8x4, 8x8, 8x16, 16x8, 16x16
};
extern const ScalarDiffTable ownGetDiffScalarTable;

// 8x4 pairs, then 8x8, each indexed by twoWaySlot().
extern const std::array<TwoWayPairsDiffKernel*, 32> ownGetDiffB_8u16s_C2P2_Sse2Table;

// Five runs of four, indexed by oneWaySlot(): the export's own 8x8, SSE2 8x4 and 8x8, scalar 8x4 and 8x8.
extern const std::array<OneWayDiffKernel*, 20> ownGetDiffC2P2Table;

// That table spans three instruction sets, so each build's file instantiates its members.
template <int Height, ZynMCPredictionType Type>
OneWayDiffKernel ownGetDiffSse2_8xH_8u16s_C2P2;
template <int Height, ZynMCPredictionType Type>
OneWayDiffKernel ownGetDiffScalar8xH_8u16s_C2P2;

}  // namespace zyn
