/*
 * Checks the exports that predict a block from one or two half-pel references and add a residual.
 * A Trial draws the inputs of a call and holds the destination, and its isOneWay and isTwoWay
 * compare that destination with the plain formula. The two table-driven tests differ in how the
 * residual is laid out and in how the rounding argument is read, which they pass to the Trial as
 * callables. A last test takes the rounding of the 2x2 export to its limits.
 */
#include "tests/mc/members.h"
#include "tests/support/half_pel_model.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The inputs of one call, with stray bits in the types.
struct Trial {
    // `kinds` counts through 4 forward types, 4 backward types and 2 roundings. 27 gives types 12
    // and 8 and rounding 1, unless one of the unusual roundings takes its place.
    Trial(Random& random, ZynSize size, int distance, int kinds)
        : forwardType(4 * (kinds % 4) | int(random.bits() & ~12u)),
          backwardType(4 * (kinds / 4 % 4) | int(random.bits() & ~12u)),
          rounding(random.oneIn(4) ? random.pick({2, 3, -1, 400, -700}) : kinds / 16 % 2),
          forward(random, size, forwardType & 8, forwardType & 4, distance),
          backward(random, size, backwardType & 8, backwardType & 4, distance),
          block(size.width, size.height, random.pick(kLayouts)) {}

    // `roundingOf` gives the rounding that a reference's prediction uses.
    testing::AssertionResult isOneWay(const auto& residual, auto roundingOf) const {
        return matches(block,
                       [&](int x, int y) {
                           return std::clamp(forward(x, y, roundingOf(forward)) + residual(x, y), 0, 255);
                       })
               << describe();
    }

    testing::AssertionResult isTwoWay(const auto& residual, auto roundingOf) const {
        return matches(block,
                       [&](int x, int y) {
                           // The two predictions are averaged with halves rounded up, so 7 and 8
                           // give 8, and only then is the residual added and the sum clamped.
                           const int average =
                               (forward(x, y, roundingOf(forward)) + backward(x, y, roundingOf(backward)) + 1) >> 1;
                           return std::clamp(average + residual(x, y), 0, 255);
                       })
               << describe();
    }

    testing::Message describe() const {
        testing::Message message;
        // Only bits 2 and 3 of a type are shown, as the others are the stray ones.
        message << " at " << block.area().width << "x" << block.area().height << ", types " << (forwardType & 12)
                << " and " << (backwardType & 12) << ", rounding " << rounding;
        return message;
    }

    // The types must be declared before the references, whose constructors read them.
    int forwardType, backwardType, rounding;
    HalfPelReference forward, backward;
    Plane<uint8_t> block;
};

Plane<int16_t> randomResidual(Random& random, int width, int height, Layout layout) {
    // Half of the picks are small residuals of -21 to 20; the largest reach covers all of int16_t.
    const int reach = random.pick({20, 20, 300, 32767});
    return randomPlane<int16_t>(random, {0, 0, width, height}, layout, random.pick(kShapes), -reach - 1, reach);
}

// Each of the 32 combinations of types and rounding comes up eight times, with new pixels and
// layouts.
constexpr int kRounds = 32 * 8;

TEST(Compensation, PackedResidual) {
    Random random;
    for (const auto& member : kPackedResidualForms) {
        for (int round = 0; round < kRounds; ++round) {
            const Trial t(random, member.size, member.distance, round);
            const auto residual = randomResidual(random, member.size.width, member.size.height, random.pick(kLayouts));
            const bool isNarrow = member.size.width < 8;
            // Blocks narrower than 8 use the rounding as a whole number, while wider ones look at
            // its lowest bit, so 3 counts as 1 and 400 as 0.
            const auto rounding = [&](const HalfPelReference&) { return isNarrow ? t.rounding : t.rounding & 1; };
            const auto twoWay = [&](const Plane<uint8_t>& forward, const Plane<uint8_t>& to) {
                return member.twoWay(forward.data(), forward.step(), t.forwardType, t.backward.plane.data(),
                                     t.backward.plane.step(), t.backwardType, residual.data(), residual.step(),
                                     to.data(), to.step(), t.rounding);
            };

            ASSERT_EQ(member.oneWay(t.forward.plane.data(), t.forward.plane.step(), residual.data(), residual.step(),
                                    t.block.data(), t.block.step(), t.forwardType, t.rounding),
                      zynStatusOk);
            // This has to be checked before the two-way call, which writes to the same block.
            ASSERT_TRUE(t.isOneWay(residual, rounding));
            ASSERT_EQ(twoWay(t.forward.plane, t.block), zynStatusOk);
            ASSERT_TRUE(t.isTwoWay(residual, rounding));

            if (!isNarrow) continue;
            // Narrow forms must also work when the destination is the forward reference itself. A
            // copy is used, and the block just verified serves as the expected result.
            const auto inPlace = t.forward.plane;
            ASSERT_EQ(twoWay(inPlace, inPlace), zynStatusOk);
            ASSERT_TRUE(matches(t.block, inPlace)) << t.describe();
        }
    }
}

TEST(Compensation, TwoPlaneResidual) {
    Random random;
    for (const auto& member : kTwoPlaneResidualForms) {
        for (int round = 0; round < kRounds; ++round) {
            const Trial t(random, member.size, member.distance, round);
            // The exports take one step for both residual planes, so u and v share a layout.
            const Layout layout = random.pick(kLayouts);
            const auto u = randomResidual(random, 8, member.size.height, layout),
                       v = randomResidual(random, 8, member.size.height, layout);
            // Presents the planes as one residual, with u in the even columns and v in the odd
            // ones: column 5 is v's column 2.
            const auto residual = [&](int x, int y) { return (x % 2 ? v : u)(x / 2, y); };
            const auto rounding = [&](const HalfPelReference& r) {
                // With half steps both ways, any nonzero rounding counts as 1; otherwise the
                // lowest bit decides. A rounding of 2 is thus 1 for one reference and possibly 0
                // for the other in the same call.
                return r.right && r.down ? int(t.rounding != 0) : t.rounding & 1;
            };

            ASSERT_EQ(member.oneWay(t.forward.plane.data(), t.forward.plane.step(), u.data(), v.data(), u.step(),
                                    t.block.data(), t.block.step(), t.forwardType, t.rounding),
                      zynStatusOk);
            ASSERT_TRUE(t.isOneWay(residual, rounding));
            ASSERT_EQ(member.twoWay(t.forward.plane.data(), t.forward.plane.step(), t.forwardType,
                                    t.backward.plane.data(), t.backward.plane.step(), t.backwardType, u.data(),
                                    v.data(), u.step(), t.block.data(), t.block.step(), t.rounding),
                      zynStatusOk);
            ASSERT_TRUE(t.isTwoWay(residual, rounding));
        }
    }
}

// 1 - INT32_MIN wraps to a negative numerator; a residual step of 5 bytes misaligns the second row.
TEST(Compensation, NarrowBlocksWrapAnAbsurdRounding) {
    // The reference has a third row because a vertical half step reads one row below the block.
    const Plane<uint8_t> reference(2, 3), block(2, 2);
    // Rows of 4 bytes start at bytes 0 and 5, so the last ends at byte 9 of the 10 held here.
    const Buffer<int16_t> residual(5);
    // 1 - (INT32_MIN + 2) is INT32_MAX, still positive, so the second case clamps to 255 instead
    // of 0.
    for (const auto& [rounding, expected] : {std::pair{INT32_MIN, 0}, {INT32_MIN + 2, 255}}) {
        ASSERT_EQ(zyniMC2x2_8u_C1(reference.data(), 2, residual.data(), 5, block.data(), 2, zynMCHalfPelVer, rounding),
                  0);
        EXPECT_EQ(block.values(), std::vector<uint8_t>(4, uint8_t(expected)));
    }
}

}  // namespace
}  // namespace zyn::test
