/*
 * Compares the block copies, averages and residual adds with formulas worked out pixel by pixel on
 * random input. Each table row groups the exports for one block size, and they run in turn on one
 * destination, so every result is checked before the next call overwrites it. HalfPelReference
 * supplies both the source plane and the interpolated pixels expected from it.
 */
#include "tests/support/half_pel_model.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(HalfPelBlocks, CopyAndAverageAtEveryPosition) {
    const struct {
        decltype(&zyniCopy8x8HP_8u_C1R) copy, average;
        ZynSize size;
    } members[] = {{zyniCopy16x16HP_8u_C1R, zyniInterpolateAverage16x16_8u_C1IR, {16, 16}},
                   {zyniCopy16x8HP_8u_C1R, zyniInterpolateAverage16x8_8u_C1IR, {16, 8}},
                   {zyniCopy8x8HP_8u_C1R, zyniInterpolateAverage8x8_8u_C1IR, {8, 8}},
                   {zyniCopy8x4HP_8u_C1R, zyniInterpolateAverage8x4_8u_C1IR, {8, 4}}};
    Random random;
    for (const auto& member : members) {
        for (int round = 0; round < 200; ++round) {
            // Only the two low bits of acc and the lowest bit of rounding may count, so values
            // beyond them are tried as well. An acc of -3 must act like 1, and a rounding of -1
            // like 1.
            const int acc = random.between(-4, 7), rounding = random.between(-1, 3);
            SCOPED_TRACE(testing::Message()
                         << member.size.width << "x" << member.size.height << " " << acc << " " << rounding);
            const HalfPelReference source(random, member.size, acc & 1, acc & 2);
            // The starting pixels are kept, because averaging reads the block and then overwrites
            // it.
            const auto before = randomBlock<uint8_t>(random, member.size), block = before;

            ASSERT_EQ(
                member.average(source.plane.data(), source.plane.step(), block.data(), block.step(), acc, rounding), 0);
            // The average rounds halves up whatever the rounding argument, which only reaches the
            // interpolation: 10 and 13 give 12.
            ASSERT_TRUE(
                matches(block, [&](int x, int y) { return (before(x, y) + source(x, y, rounding & 1) + 1) / 2; }));

            // Copying can reuse the averaged block, since its result does not depend on what was
            // there.
            ASSERT_EQ(member.copy(source.plane.data(), source.plane.step(), block.data(), block.step(), acc, rounding),
                      0);
            ASSERT_TRUE(matches(block, [&](int x, int y) { return source(x, y, rounding & 1); }));
        }
    }
}

TEST(WholeBlocks, CopyAndAverage) {
    const struct {
        decltype(&zyniCopy8x8_8u_C1R) copy, averageInPlace;
        decltype(&zyniAverage8x8_8u_C1R) average;
        ZynSize size;
    } members[] = {{zyniCopy16x16_8u_C1R, zyniAverage16x16_8u_C1IR, zyniAverage16x16_8u_C1R, {16, 16}},
                   {zyniCopy8x8_8u_C1R, zyniAverage8x8_8u_C1IR, zyniAverage8x8_8u_C1R, {8, 8}}};
    Random random;
    for (const auto& member : members) {
        for (int round = 0; round < 20; ++round) {
            const auto a = randomBlock<uint8_t>(random, member.size), b = randomBlock<uint8_t>(random, member.size);
            const auto block = randomBlock<uint8_t>(random, member.size);
            const auto average = [&](int x, int y) { return (a(x, y) + b(x, y) + 1) / 2; };
            ASSERT_EQ(member.average(a.data(), a.step(), b.data(), b.step(), block.data(), block.step()), zynStatusOk);
            ASSERT_TRUE(matches(block, average));
            // The copy also prepares the next call: with a in the block, averaging b into it must
            // give the same pixels as the three-operand form.
            ASSERT_EQ(member.copy(a.data(), a.step(), block.data(), block.step()), zynStatusOk);
            ASSERT_TRUE(matches(block, a));
            ASSERT_EQ(member.averageInPlace(b.data(), b.step(), block.data(), block.step()), zynStatusOk);
            ASSERT_TRUE(matches(block, average));
        }
    }
}

TEST(ResidualAdds, SaturateTheExactSum) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        // The larger reach covers all of int16_t, from -32768 to 32767. The smaller one leaves
        // many sums unclamped.
        const int acc = random.between(-4, 7), rounding = random.between(-1, 3), reach = random.pick({200, 32767});
        const HalfPelReference reference(random, {8, 8}, acc & 1, acc & 2);
        const auto residual =
            randomPlane<int16_t>(random, {0, 0, 8, 8}, random.pick(kLayouts), random.pick(kShapes), -reach - 1, reach);
        // Each add starts from its own copy of the same pixels, so one result does not leak into
        // the next. The third block is simply overwritten.
        const auto before = randomBlock<uint8_t>(random, {8, 8}), added = before, raised = before, predicted = before;

        ASSERT_EQ(zyniAdd8x8_16s8u_C1IRS(residual.data(), residual.step(), added.data(), added.step()), zynStatusOk);
        // The sum is taken in int: 255 + 32767 = 33022 clamps to 255, whereas a sum wrapped to 16
        // bits would be negative and clamp to 0.
        ASSERT_TRUE(matches(added, [&](int x, int y) { return std::clamp(before(x, y) + residual(x, y), 0, 255); }));

        // One value, the first of the residual, is added to all 64 pixels.
        ASSERT_EQ(zyniAddC8x8_16s8u_C1IR(residual(0, 0), raised.data(), raised.step()), zynStatusOk);
        ASSERT_TRUE(matches(raised, [&](int x, int y) { return std::clamp(before(x, y) + residual(0, 0), 0, 255); }));

        ASSERT_EQ(zyniAdd8x8HP_16s8u_C1RS(residual.data(), residual.step(), reference.plane.data(),
                                          reference.plane.step(), predicted.data(), predicted.step(), acc, rounding),
                  zynStatusOk);
        // The old contents play no part here: the residual is added to the interpolated reference
        // and the sum is clamped once.
        ASSERT_TRUE(matches(predicted, [&](int x, int y) {
            return std::clamp(reference(x, y, rounding & 1) + residual(x, y), 0, 255);
        }));
    }
}

}  // namespace
}  // namespace zyn::test
