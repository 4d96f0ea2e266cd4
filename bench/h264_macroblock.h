// The macroblock that the H.264 reconstruction rows work on: half of its blocks are coded.
#pragma once

#include <array>

#include "bench/bench.h"

namespace zyn::bench {

// The 4x4 mask includes the DC block.
inline constexpr ZynH264CodedBlockMask kH264Coded4x4 = 0x0D2D3, kH264Coded8x8 = 0x9;
inline constexpr ZynH264LumaIntraMode kH264Modes[16] = {4, 2, 7, 0, 1, 3, 8, 5, 6, 2, 0, 1, 2, 5, 8, 3};
inline const std::vector<int16_t> kH264LevelScale(64, 256);

// Reconstruction overwrites its levels, so the time of a row includes copying them back.
template <class Coeff>
class H264Levels {
public:
    H264Levels() { std::ranges::copy(Random().values<Coeff>(kCount, 1, Shape::noise, -1, 1), levels_.begin()); }

    // Returns a cursor.
    Coeff** restored() {
        scratch_ = levels_;
        next_ = scratch_.data();
        return &next_;
    }

private:
    static constexpr int kCount = 9 * 16;

    std::array<Coeff, kCount> levels_, scratch_{};
    Coeff* next_ = nullptr;
};

}  // namespace zyn::bench
