// What the models of the MPEG-4 and H.263 picture functions share.
#pragma once

#include "tests/support/support.h"

namespace zyn::test {

using Picture = Plane<uint8_t>;

inline Picture randomPicture(Random& random, ZynRect area) {
    const Layout layout = random.pick(kLayouts);
    return randomPlane<uint8_t>(random, area, layout, random.pick(kShapes));
}

inline Picture randomPicture(Random& random, int width, int height) {
    return randomPicture(random, {0, 0, width, height});
}

// The nearest sample of a plane that starts at the origin.
template <class Sample>
int nearest(const Plane<Sample>& plane, int64_t x, int64_t y) {
    return plane(int(std::clamp<int64_t>(x, 0, plane.area().width - 1)),
                 int(std::clamp<int64_t>(y, 0, plane.area().height - 1)));
}

// Halves go away from zero.
inline int64_t roundedQuotient(int64_t a, int64_t b) { return (a < 0 ? a - b / 2 : a + b / 2) / b; }

inline int64_t powerOfTwoFrom(int64_t size) { return size == 1 ? 1 : 2 * powerOfTwoFrom((size + 1) / 2); }

inline int64_t floorQuotient(int64_t a, int64_t b) { return a / b - (a % b < 0); }

}  // namespace zyn::test
