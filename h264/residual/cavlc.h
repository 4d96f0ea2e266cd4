// What reading and writing CAVLC blocks have in common.
#pragma once

#include "core/basics.h"

namespace zyn::h264 {

inline constexpr int kMaxTrailingOnes = 3;

// For each scan index, the raster position of a chroma DC coefficient (ITU-T H.264, 8.5.11.1).
inline constexpr std::array<int32_t, 4> kChroma420DcScan = {0, 1, 2, 3};
inline constexpr std::array<int32_t, 8> ownH264Chroma422DcScan = {0, 2, 1, 4, 6, 3, 5, 7};

}  // namespace zyn::h264
