// Regions of a picture whose outermost rows and columns are copied, not filtered.
#pragma once

#include "core/memory.h"

namespace zyn::postproc {

inline bool liesInside(ZynRect region, ZynSize picture) {
    return region.x >= 0 && region.y >= 0 && int64_t{region.x} + region.width <= picture.width &&
           int64_t{region.y} + region.height <= picture.height;
}

// The region without the picture's border. Its width and height may be 0 or negative.
inline ZynRect interiorOf(ZynRect region, ZynSize picture) {
    const int x = std::max(region.x, 1), y = std::max(region.y, 1);
    return {x, y, std::min(region.x + region.width, picture.width - 1) - x,
            std::min(region.y + region.height, picture.height - 1) - y};
}

// Copies the rest of the region.
inline void copyPictureBorder(Rows<const uint8_t> source, Rows<uint8_t> destination, ZynRect region, ZynSize picture) {
    const auto copyRow = [&](int y) { ownCopy_8u(source[y] + region.x, destination[y] + region.x, region.width); };
    const auto copyColumn = [&](int x) {
        for (int y = region.y; y < region.y + region.height; ++y) destination[y][x] = source[y][x];
    };
    if (region.y == 0) copyRow(0);
    if (region.y + region.height == picture.height) copyRow(picture.height - 1);
    if (region.x == 0) copyColumn(0);
    if (region.x + region.width == picture.width) copyColumn(picture.width - 1);
}

}  // namespace zyn::postproc
