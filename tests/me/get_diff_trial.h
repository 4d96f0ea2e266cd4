// The GetDiff exports, and the blocks of one call.
#pragma once

#include "tests/me/blocks.h"

namespace zyn::test {

// The signatures are parameters because the one-channel and the pair exports take different
// arguments. For pairs the source blocks are twice as wide as `size`.
template <class OneWay, class TwoWay>
struct GetDiff {
    OneWay oneWay;
    TwoWay twoWay;
    ZynSize size;  // of one output
};

inline const GetDiff<decltype(&zyniGetDiff8x8_8u16s_C1), decltype(&zyniGetDiff8x8B_8u16s_C1)> kOneChannelDiffs[] = {
    {zyniGetDiff8x4_8u16s_C1, zyniGetDiff8x4B_8u16s_C1, {8, 4}},
    {zyniGetDiff8x8_8u16s_C1, zyniGetDiff8x8B_8u16s_C1, {8, 8}},
    {zyniGetDiff8x16_8u16s_C1, zyniGetDiff8x16B_8u16s_C1, {8, 16}},
    {zyniGetDiff16x8_8u16s_C1, zyniGetDiff16x8B_8u16s_C1, {16, 8}},
    {zyniGetDiff16x16_8u16s_C1, zyniGetDiff16x16B_8u16s_C1, {16, 16}}};

inline const GetDiff<decltype(&zyniGetDiff8x8_8u16s_C2P2), decltype(&zyniGetDiff8x8B_8u16s_C2P2)> kPairDiffs[] = {
    {zyniGetDiff8x4_8u16s_C2P2, zyniGetDiff8x4B_8u16s_C2P2, {8, 4}},
    {zyniGetDiff8x8_8u16s_C2P2, zyniGetDiff8x8B_8u16s_C2P2, {8, 8}}};

// The 32 kinds go through the forward positions, then the backward ones, then both roundings.
struct DiffTrial {
    // Kind 22, for example, is 16 + 4 + 2: rounding is 1, forward gets 22 and backward gets 5.
    // Members are built in the order they are declared, and the blocks draw on the same `random`,
    // so reordering the fields would change what a given trial contains.
    DiffTrial(Random& random, ZynSize size, int channels, int kind)
        : rounding(kind / 16 % 2),
          current(randomBlock<uint8_t>(random, {channels * size.width, size.height})),
          forward(random, {channels * size.width, size.height}, kind, channels),
          backward(random, {channels * size.width, size.height}, kind / 4, channels),
          first(outputBlock(random, size)),
          second(outputBlock(random, size)) {}

    // Without `withSecond` the second destination is null, though its step is still passed.
    // `givenRounding` is separate from the field, so a caller can pass a value other than the one
    // the expected errors use.
    ZynStatus runOneWay(decltype(&zyniGetDiff8x8_8u16s_C1) function, bool withSecond, int givenRounding) const {
        return function(current.data(), current.step(), forward.data(), forward.step(), first.data(), first.step(),
                        withSecond ? second.data() : nullptr, second.step(), forward.type, givenRounding);
    }

    // Hands over `first` as the only destination. The overload for pairs, chosen by the type of
    // the function pointer, adds `second`.
    ZynStatus runTwoWay(decltype(&zyniGetDiff8x8B_8u16s_C1) function, int givenRounding) const {
        return function(current.data(), current.step(), forward.data(), forward.step(), forward.type, backward.data(),
                        backward.step(), backward.type, first.data(), first.step(), givenRounding);
    }

    ZynStatus runTwoWay(decltype(&zyniGetDiff8x8B_8u16s_C2P2) function, int givenRounding) const {
        return function(current.data(), current.step(), forward.data(), forward.step(), forward.type, backward.data(),
                        backward.step(), backward.type, first.data(), first.step(), second.data(), second.step(),
                        givenRounding);
    }

    int oneWayError(int x, int y) const { return current(x, y) - forward(x, y, rounding); }
    // The average of the two predictions rounds halves up whatever `rounding` says, since that
    // goes only into the predictions themselves. A sample of 9 against predictions 10 and 13 gives
    // 9 - 24 / 2 = -3.
    int twoWayError(int x, int y) const {
        return current(x, y) - (forward(x, y, rounding) + backward(x, y, rounding) + 1) / 2;
    }

    testing::Message describe() const {
        testing::Message message;
        message << " at " << first.area().width << "x" << first.area().height << ", types " << forward.exactType
                << " and " << backward.exactType << ", rounding " << rounding;
        return message;
    }

    int rounding;
    Plane<uint8_t> current;
    Moved forward, backward;
    Plane<int16_t> first, second;
};

}  // namespace zyn::test
