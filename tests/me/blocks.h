// Random blocks and references for the tests of motion estimation.
#pragma once

#include "tests/support/half_pel_model.h"
#include "tests/support/support.h"

namespace zyn::test {

template <class Function>
struct Member {
    Function function;
    ZynSize size;
};

inline constexpr int16_t kUnwritten = 0x5A5A;

inline Plane<int16_t> outputBlock(Random& random, ZynSize size) {
    Plane<int16_t> block(size.width, size.height, random.pick(kLayouts));
    block.fill(kUnwritten);
    return block;
}

// A reference at position 0..3, and its prediction type with stray bits.
struct Moved : HalfPelReference {
    Moved(Random& random, ZynSize size, int position, int distance = 1)
        : HalfPelReference(random, size, position & 2, position & 1, distance),
          exactType(position % 4 * 4),
          type(exactType | int(random.bits() & ~12u)) {
        if (random.oneIn(4)) plane.fill(random.oneIn(2) ? 0 : 255);
    }

    const uint8_t* data() const { return plane.data(); }
    int32_t step() const { return plane.step(); }

    ZynMCPredictionType exactType, type;
};

template <class Term>
int64_t sumOver(ZynRect area, Term term) {
    int64_t sum = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) sum += term(x, y);
    return sum;
}

// Part k, in raster order, of a block `width` wide.
inline ZynRect partOf(int width, int side, int k) { return {k * side % width, k * side / width * side, side, side}; }

inline int64_t squared(int64_t value) { return value * value; }

}  // namespace zyn::test
