// Blocks of 64 values.
#pragma once

#include "tests/support/support.h"

namespace zyn::test {

using Block = std::vector<int16_t>;

// Zero but for the given {index, value} pairs.
inline Block blockWith(std::initializer_list<std::pair<int, int>> values) {
    Block block(64);
    for (const auto& [index, value] : values) block[index] = int16_t(value);
    return block;
}

// Of any shape, and of any size from a few bits to all sixteen.
inline Block randomCoefficients(Random& random) {
    const int bound = 1 << random.pick({3, 6, 8, 11, 12, 15});
    return random.values<int16_t>(8, 8, random.pick(kShapes), -bound, bound - 1);
}

// What an in-place export makes of `block`.
template <class Function, class... Arguments>
Block inPlace(Function function, const Block& block, Arguments... arguments) {
    const Buffer<int16_t> buffer(block, {.flushAtEnd = block[1] % 2 == 0});
    EXPECT_EQ(function(buffer.data(), arguments...), zynStatusOk);
    return buffer.values();
}

}  // namespace zyn::test
