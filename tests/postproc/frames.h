// Input for the post-processing tests.
#pragma once

#include "tests/support/support.h"

namespace zyn::test {

using Frame = Plane<uint8_t>;

// Around the width of one vector and of two.
inline constexpr int kWidths[] = {1, 2, 3, 7, 15, 16, 17, 18, 19, 31, 33, 50};

inline Frame randomFrame(Random& random, ZynRect area, Layout layout) {
    return randomPlane<uint8_t>(random, area, layout, random.pick(kShapes));
}

// A destination whose unwritten samples can be told from written ones.
inline Frame noiseFrame(Random& random, ZynRect area) {
    return randomPlane<uint8_t>(random, area, random.pick(kLayouts), Shape::noise);
}

// Another frame of the same scene: noise of up to `noise`, and one sample in `oneIn` changed at will.
inline Frame disturbed(Random& random, const Frame& frame, int noise, int oneIn) {
    Frame other = frame;
    other.forEach([&](int x, int y) {
        const int value = random.oneIn(oneIn) ? random.between(0, 255) : frame(x, y) + random.between(-noise, noise);
        other(x, y) = uint8_t(std::clamp(value, 0, 255));
    });
    return other;
}

// A region of `size`, and a picture that leaves 0 to `margin` samples on each side of it.
struct Placement {
    Placement(Random& random, ZynSize size, int margin) {
        const auto room = [&] { return random.oneIn(3) ? 0 : random.between(0, margin); };
        region = {room(), room(), size.width, size.height};
        picture = {region.x + size.width + room(), region.y + size.height + room()};
    }

    ZynRect whole() const { return {0, 0, picture.width, picture.height}; }
    bool onBorder(int x, int y) const { return x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1; }

    friend std::ostream& operator<<(std::ostream& out, const Placement& p) {
        return out << p.region.width << "x" << p.region.height << " at (" << p.region.x << ", " << p.region.y << ") of "
                   << p.picture.width << "x" << p.picture.height;
    }

    ZynRect region;
    ZynSize picture;
};

template <size_t Count>
int medianOf(std::array<int, Count> values) {
    std::nth_element(values.begin(), values.begin() + Count / 2, values.end());
    return values[Count / 2];
}

inline int mean2(int a, int b) { return (a + b + 1) >> 1; }

}  // namespace zyn::test
