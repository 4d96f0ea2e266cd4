// Half-sample prediction, one sample at a time.
#pragma once

#include "tests/support/plane.h"

namespace zyn::test {

// The prediction between sample (x, y) and its neighbours `right` and `down` from it; either may be 0.
template <class Sample>
int halfSample(const Plane<Sample>& plane, int x, int y, int right, int down, int rounding = 0) {
    if (right && down)
        return (plane(x, y) + plane(x + right, y) + plane(x, y + 1) + plane(x + right, y + 1) + 2 - rounding) / 4;
    if (right || down) return (plane(x, y) + plane(x + right, y + down) + 1 - rounding) / 2;
    return plane(x, y);
}

// Exactly the samples that a block at a position reads. The neighbour to the right lies `distance` bytes on.
struct HalfPelReference {
    HalfPelReference(Random& random, ZynSize block, bool horizontal, bool vertical, int distance = 1)
        : right(horizontal ? distance : 0),
          down(vertical),
          plane(randomPlane<uint8_t>(random, {0, 0, block.width + right, block.height + down}, random.pick(kLayouts),
                                     random.pick(kShapes))) {}

    int operator()(int x, int y, int rounding) const { return halfSample(plane, x, y, right, down, rounding); }

    int right, down;
    Plane<uint8_t> plane;
};

}  // namespace zyn::test
