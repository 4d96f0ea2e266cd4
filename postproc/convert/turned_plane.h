// Rotation of a picture while it is made: a conversion makes it upright, in tiles that are turned from the cache.
#pragma once

#include "core/basics.h"
#include "zynvc/postproc.h"

namespace zyn::postproc {

// A tile counts pairs of columns, which share their chroma.
inline constexpr ZynSize kLargestTile = {64, 32};

// Calls visit(tile) for tiles that cover `size`. A picture that is not turned is one tile.
template <class Visit>
void forEachTile(ZynSize size, ZynRotation rotation, Visit visit) {
    // A last tile overlaps the one before it, if it would otherwise be too small for the vector kernels.
    constexpr int kSmallestSide = 16;
    const auto start = [](int position, int extent) { return std::min(position, std::max(extent - kSmallestSide, 0)); };
    const ZynSize largest = rotation == zynRotateNone ? size : kLargestTile;
    for (int top = 0; top < size.height; top += largest.height) {
        for (int left = 0; left < size.width; left += largest.width) {
            const int x = start(left, size.width), y = start(top, size.height);
            visit(ZynRect{x, y, std::min(largest.width, size.width - x), std::min(largest.height, size.height - y)});
        }
    }
}

// A destination plane of 8-bit or 16-bit samples. Its size and its areas are those of the upright picture.
template <class Sample>
class TurnedPlane {
public:
    TurnedPlane(Rows<Sample> rows, ZynSize size, ZynRotation rotation)
        : rows_(rows), size_(size), rotation_(rotation) {}

    // Turns finished samples into their place.
    void write(ZynRect area, Rows<const Sample> upright) const;

    // Where to make the upright samples of a tile's area, before calling commit().
    Rows<Sample> stage(ZynRect area) {
        return rotation_ == zynRotateNone ? rows_.at(area.x, area.y) : rowsOfSamples(tile_, kTileWidth);
    }

    void commit(ZynRect area) {
        if (rotation_ != zynRotateNone) write(area, stage(area));
    }

private:
    // A tile has two luma rows for each of its own, or one row of 16-bit pixels.
    static constexpr int kTileWidth = 2 * kLargestTile.width, kTileHeight = 2 * kLargestTile.height / sizeof(Sample);

    Rows<Sample> rows_;
    ZynSize size_;
    ZynRotation rotation_;
    Sample tile_[kTileWidth * kTileHeight];
};

inline bool isRotation(ZynRotation rotation) { return !outside(rotation, zynRotateNone, zynRotateHalfTurn); }

inline ZynStatus warnIfOdd(ZynSize size) { return (size.width | size.height) & 1 ? zynStatusWarnOddSize : zynStatusOk; }

}  // namespace zyn::postproc
