/*
 * Checks the helpers that allocate, copy, fill and zero memory, and the access to MXCSR. Bad sizes
 * must come back as a null pointer or a status, and the results of good calls are compared value
 * by value.
 */
#include "core/memory.h"

#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(Memory, AllocatesOnlyCountsThatTheCoreLibraryCanServe) {
    const Allocator allocator;
    EXPECT_EQ(ownMalloc_8u(0), nullptr);
    EXPECT_EQ(ownMalloc_16u(-1), nullptr);
    // INT32_MAX 16-bit words take 4294967294 bytes, more than a signed 32-bit size can hold.
    EXPECT_EQ(ownMalloc_16u(INT32_MAX), nullptr);
    EXPECT_EQ(allocator.allocations(), 0);
    uint16_t* words = ownMalloc_16u(100);
    std::fill_n(words, 100, 1);
    ownFree(words);
}

TEST(Memory, CopiesAndFillsExactlyTheirRange) {
    Random random;
    for (const Layout layout : kLayouts) {
        // Three rows, so that the single-row copy, fill and zeroing further down get one each.
        const ZynSize size{random.between(1, 70), 3};
        const auto source = randomPlane<uint8_t>(random, {0, 0, size.width, size.height}, layout, Shape::noise);
        Plane<uint8_t> plane(size.width, size.height, random.pick(kLayouts));
        EXPECT_EQ(ownCopy_8u_C1R(source.data(), source.step(), plane.data(), plane.step(), size), zynStatusOk);
        EXPECT_TRUE(matches(plane, source));

        // These nines remain wherever one of the row calls below stops short, and the comparison
        // after them then fails.
        EXPECT_EQ(ownSet_8u_C1R(9, plane.data(), plane.step(), size), zynStatusOk);
        EXPECT_TRUE(matches(plane, [](int, int) { return 9; }));

        EXPECT_EQ(ownCopy_8u(source.data(), plane.data(), size.width), zynStatusOk);
        EXPECT_EQ(ownSet_8u(4, plane.data(0, 1), size.width), zynStatusOk);
        EXPECT_EQ(ownZero_8u(plane.data(0, 2), size.width), zynStatusOk);
        EXPECT_TRUE(matches(plane, [&](int x, int y) { return y == 0 ? source(x, 0) : y == 1 ? 4 : 0; }));

        const auto words = randomPlane<uint16_t>(random, {0, 0, size.width, 1}, layout, Shape::noise);
        Buffer<uint16_t> copy(size.width);
        EXPECT_EQ(ownCopy_16u(words.data(), copy.data(), size.width), zynStatusOk);
        EXPECT_TRUE(matches(copy, words));
    }
}

TEST(Memory, ChecksPointersThenSizes) {
    expectNullsRefused(ownCopy_8u_C1R);
    expectNullsRefused(ownCopy_16u);
    expectNullsRefused(ownSet_8u_C1R);
    Untouched memory;
    EXPECT_EQ(ownCopy_8u(memory, memory, 0), zynStatusSizeError);
    EXPECT_EQ(ownCopy_16u(memory, memory, -1), zynStatusSizeError);
    EXPECT_EQ(ownZero_8u(memory, 0), zynStatusSizeError);
    EXPECT_EQ(ownCopy_8u_C1R(memory, 1, memory, 1, {1, -1}), zynStatusSizeError);
    EXPECT_EQ(ownSet_8u_C1R(0, memory, 1, {1, 0}), zynStatusSizeError);
}

TEST(Memory, SetsOnlyTheMaskedBitsOfMxcsr) {
    const uint32_t before = ownGetMxcsr();
    // Of 0xFFFF, only bits 13 and 14 pass the mask. Each call returns the register as it was
    // before the call, so the second one reports the bits set by the first while it puts the old
    // ones back.
    EXPECT_EQ(ownSetMxcsrMasked(0xFFFF, 0x6000), before);
    EXPECT_EQ(ownSetMxcsrMasked(before, 0x6000), before | 0x6000);
    EXPECT_EQ(ownGetMxcsr(), before);
}

}  // namespace
}  // namespace zyn::test
