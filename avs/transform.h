// The 8x8 integer transform of GB/T 20090.2 with its quantiser, in both directions.
#pragma once

#include "core/simd.h"

namespace zyn::avs {

inline constexpr int32_t kLargestLumaQp = 63, kLargestChromaQp = 51;

// By frequency and position. Even frequencies are symmetric about the middle, odd ones antisymmetric.
inline constexpr int16_t kBasis[8][8] = {{8, 8, 8, 8, 8, 8, 8, 8},         {10, 9, 6, 2, -2, -6, -9, -10},  //
                                         {10, 4, -4, -10, -10, -4, 4, 10}, {9, -2, -10, -6, 6, 10, 2, -9},  //
                                         {8, -8, -8, 8, 8, -8, -8, 8},     {6, -10, 2, 9, -9, -2, 10, -6},  //
                                         {4, -10, 10, -4, -4, 10, -10, 4}, {2, -6, 9, -10, 10, -9, 6, -2}};

// Dequantises and transforms 64 levels, and adds the result to `block`. `count` tells which levels are read: 1 the
// first, 2..10 the top-left 4x4, any other all.
void ownReconstructBlock8x8_AVS_16s8u_C1R(const int16_t* levels, Rows<uint8_t> block, uint32_t count, int32_t qp);

// Returns 1 + the zigzag index of the last level that is not zero. `levels` may be `residual`.
int32_t ownTransformQuant8x8Fwd_AVS_16s_C1(const int16_t* residual, int16_t* levels, int32_t qp, bool intra);

}  // namespace zyn::avs
