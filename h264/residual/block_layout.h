// Where the blocks of a macroblock lie, and which of their neighbours may be used (ITU-T H.264, 6.4.3 and 6.4.11).
#pragma once

#include "core/basics.h"
#include "zynvc/h264/reconstruction.h"

namespace zyn::h264 {

// The raster index of each 4x4 luma block in decoding order. The table is its own inverse.
inline constexpr std::array<uint8_t, 16> ownH264DecodeOrder4x4 = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};

struct BlockPlace {
    uint8_t x, y;
};

// The `Side` x `Side` blocks of one plane of a macroblock. Only 4x4 luma blocks are not decoded in raster order.
template <int Side, int Width = 16, int Height = 16>
struct BlockGrid {
    static constexpr int kColumns = Width / Side, kCount = kColumns * (Height / Side);
    static constexpr uint32_t kAll = (1u << kCount) - 1;

    // From decoding order to raster order, or back.
    ZYN_INLINE static constexpr int reordered(int index) { return kCount == 16 ? ownH264DecodeOrder4x4[index] : index; }

    static constexpr auto kPlaces = tabulate<BlockPlace, kCount>([](int index) {
        return BlockPlace{uint8_t(reordered(index) % kColumns * Side), uint8_t(reordered(index) / kColumns * Side)};
    });

    template <class Sample>
    ZYN_INLINE static Rows<Sample> block(Rows<Sample> macroblock, size_t index) {
        return macroblock.at(kPlaces[index].x, kPlaces[index].y);
    }
};

// Whether the luma sample at (x, y) of a macroblock is there when the block `index` is predicted.
template <int Side>
constexpr bool isReconstructed(int x, int y, int index, uint32_t edgeFlags) {
    using Grid = BlockGrid<Side>;
    if (y < 0 && x >= 16) return !(edgeFlags & zynH264NoTopRight);
    if (y < 0 && x < 0) return !(edgeFlags & zynH264NoTopLeft);
    if (y < 0) return !(edgeFlags & zynH264NoTop);
    if (x < 0) return !(edgeFlags & zynH264NoLeft);
    return x < 16 && Grid::reordered(y / Side * Grid::kColumns + x / Side) < index;
}

inline constexpr uint32_t kEdgeFlags = zynH264NoLeft | zynH264NoTop | zynH264NoTopLeft | zynH264NoTopRight;

// The ZynH264IntraAvailability of each luma block, in decoding order.
template <int Side>
struct Availabilities {
    uint8_t ofBlock[BlockGrid<Side>::kCount];
};

// By edge flags.
template <int Side>
inline constexpr auto ownH264BlockNeighbourFlags = tabulate<Availabilities<Side>, kEdgeFlags + 1>([](int edgeFlags) {
    Availabilities<Side> all{};
    for (int index = 0; index < BlockGrid<Side>::kCount; ++index) {
        const BlockPlace place = BlockGrid<Side>::kPlaces[index];
        const auto has = [&](int x, int y) {
            return isReconstructed<Side>(place.x + x, place.y + y, index, edgeFlags);
        };
        all.ofBlock[index] = uint8_t(has(0, -1) * zynH264HasTop | has(-1, 0) * zynH264HasLeft |
                                     has(-1, -1) * zynH264HasTopLeft | has(Side, -1) * zynH264HasTopRight);
    }
    return all;
});

// The top, left and top-left neighbours of a whole macroblock are those of its first block.
ZYN_INLINE ZynH264IntraAvailability availabilityOf(uint32_t edgeFlags) {
    return ownH264BlockNeighbourFlags<8>[edgeFlags & kEdgeFlags].ofBlock[0];
}

inline constexpr ZynH264IntraAvailability kTopLeftAndCorner = zynH264HasTop | zynH264HasLeft | zynH264HasTopLeft;

// The number of modes of a 4x4 or 8x8 block, and of a whole 16x16 or chroma block.
inline constexpr int kLumaIntraModes = 9, kWholeBlockModes = 4;

}  // namespace zyn::h264
