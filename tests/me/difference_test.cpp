/*
 * Checks the functions that write differences between a block and its prediction. Plain
 * subtraction and the sums of 4x4 parts use random blocks directly, while the half-sample cases
 * use a DiffTrial, which holds the inputs and the outputs of a run. Outputs that should be left
 * alone are expected to keep kUnwritten. The last test feeds the differences to the motion
 * compensation functions of kPackedResidualForms and expects the current block back.
 */
#include "tests/mc/members.h"
#include "tests/me/blocks.h"
#include "tests/me/get_diff_trial.h"

namespace zyn::test {
namespace {

// The optional prediction output changes every 32 rounds, so fewer than 64 would miss one of its
// two cases.
constexpr int kRounds = 128;

template <class Sample>
void checkSubtraction(ZynStatus (*function)(const Sample*, int32_t, const Sample*, int32_t, int16_t*, int32_t),
                      int side) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto source = randomBlock<Sample>(random, {side, side}),
                   reference = randomBlock<Sample>(random, {side, side});
        const auto differences = outputBlock(random, {side, side});
        ASSERT_EQ(function(source.data(), source.step(), reference.data(), reference.step(), differences.data(),
                           differences.step()),
                  zynStatusOk);
        // For 16-bit samples the difference wraps: 65535 - 0 is expected as -1. For 8-bit samples
        // the cast changes nothing.
        ASSERT_TRUE(matches(differences, [&](int x, int y) { return int16_t(source(x, y) - reference(x, y)); }))
            << side;
    }
}

TEST(Difference, Plain) {
    checkSubtraction(zyniSub16x16_8u16s_C1R, 16);
    checkSubtraction(zyniSub8x8_8u16s_C1R, 8);
    checkSubtraction(zyniSub4x4_8u16s_C1R, 4);
    checkSubtraction(zyniGetDiff4x4_8u16s_C1, 4);
    checkSubtraction(zyniSub8x8_16u16s_C1R, 8);
    checkSubtraction(zyniSub4x4_16u16s_C1R, 4);
}

TEST(Difference, WithItsSad) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto source = randomBlock<uint8_t>(random, {8, 8}), reference = randomBlock<uint8_t>(random, {8, 8});
        const auto differences = outputBlock(random, {8, 8});
        // Out of reach for a real result, which is at most 64 * 255 = 16320.
        uint32_t sad = UINT32_MAX;
        ASSERT_EQ(zyniSubSAD8x8_8u16s_C1R(source.data(), source.step(), reference.data(), reference.step(),
                                          differences.data(), differences.step(), &sad),
                  zynStatusOk);
        ASSERT_TRUE(matches(differences, [&](int x, int y) { return source(x, y) - reference(x, y); }));
        // Sums the written differences, which the line above has already checked against the
        // samples.
        ASSERT_EQ(sad, sumOver(source.area(), [&](int x, int y) { return std::abs(differences(x, y)); }));
    }
}

// The outputs of SumsDiff for one channel.
template <class Sum>
struct PartSums {
    // One sum for each 4x4 part, so 4 for side 8 and 16 for side 16. The differences form a single
    // row, with the 16 samples of one part following those of the part before.
    PartSums(Random& random, int side)
        : side(side), sums(side * side / 16, random.pick(kLayouts)), parts(outputBlock(random, {side * side, 1})) {}

    // Compares both outputs with difference(x, y) in block coordinates, or expects the parts
    // untouched if withParts is false.
    void expectToBe(const auto& difference, bool withParts) const {
        EXPECT_TRUE(matches(sums, [&](int k, int) { return sumOver(partOf(side, 4, k), difference); }));
        EXPECT_TRUE(matches(parts, [&](int i, int) {
            // Sample i belongs to part i / 16 and lies at column i % 4, row i / 4 % 4 in it. With
            // side 8, sample 37 is in part 2, which starts at column 0, row 4, so it holds the
            // difference at column 1, row 5.
            const ZynRect part = partOf(side, 4, i / 16);
            return withParts ? difference(part.x + i % 4, part.y + i / 4 % 4) : kUnwritten;
        }));
    }

    int side;
    Buffer<Sum> sums;
    Plane<int16_t> parts;
};

template <class Sample, class Sum>
void checkSums(ZynStatus (*function)(const Sample*, int32_t, const Sample*, int32_t, Sum*, int16_t*), int side) {
    Random random;
    // expectToBe reports failures without ending the test, so the loop checks for them and stops
    // after the first bad round.
    for (int round = 0; round < kRounds && !testing::Test::HasFailure(); ++round) {
        const auto source = randomBlock<Sample>(random, {side, side}),
                   prediction = randomBlock<Sample>(random, {side, side});
        const PartSums<Sum> out(random, side);
        // The two flags change at different rates, so four rounds give their four combinations.
        // The extra byte on the step of a word block must not affect the result.
        const bool withParts = round % 2, lostBit = sizeof(Sample) == 2 && round / 2 % 2;
        ASSERT_EQ(function(source.data(), source.step() + lostBit, prediction.data(), prediction.step() + lostBit,
                           out.sums.data(), withParts ? out.parts.data() : nullptr),
                  zynStatusOk);
        out.expectToBe([&](int x, int y) { return int16_t(source(x, y) - prediction(x, y)); }, withParts);
    }
}

TEST(Difference, SumsOf4x4Parts) {
    checkSums(zyniSumsDiff16x16Blocks4x4_8u16s_C1, 16);
    checkSums(zyniSumsDiff8x8Blocks4x4_8u16s_C1, 8);
    checkSums(zyniSumsDiff16x16Blocks4x4_16u32s_C1R, 16);
    checkSums(zyniSumsDiff8x8Blocks4x4_16u32s_C1R, 8);
}

TEST(Difference, SumsOfPairsWriteBothDifferencesOrNeither) {
    Random random;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        const auto pairs = randomBlock<uint8_t>(random, {16, 8});
        const auto predictedU = randomBlock<uint8_t>(random, {8, 8}), predictedV = randomBlock<uint8_t>(random, {8, 8});
        const PartSums<int16_t> u(random, 8), v(random, 8);
        // Four rounds try both pointers, either one alone and none.
        const bool givesU = round % 2, givesV = round / 2 % 2;
        ASSERT_EQ(zyniSumsDiff8x8Blocks4x4_8u16s_C2P2(pairs.data(), pairs.step(), predictedU.data(), predictedU.step(),
                                                      predictedV.data(), predictedV.step(), u.sums.data(),
                                                      givesU ? u.parts.data() : nullptr, v.sums.data(),
                                                      givesV ? v.parts.data() : nullptr),
                  zynStatusOk);
        // One null pointer cancels the differences of both channels: in round 1 only U is given,
        // and its buffer must still be untouched. The sums are expected in every case.
        u.expectToBe([&](int x, int y) { return pairs(2 * x, y) - predictedU(x, y); }, givesU && givesV);
        // V takes the odd samples of the interleaved source and U the even ones.
        v.expectToBe([&](int x, int y) { return pairs(2 * x + 1, y) - predictedV(x, y); }, givesU && givesV);
    }
}

// Only the low bit counts.
int withStrayBits(Random& random, int rounding) { return rounding | int(random.bits() & ~1u); }

TEST(Difference, AgainstPredictionsOfOneChannel) {
    Random random;
    for (const auto& member : kOneChannelDiffs) {
        for (int round = 0; round < kRounds; ++round) {
            const DiffTrial t(random, member.size, 1, round);
            // The export gets the stray bits, while the expected values below use the plain
            // t.rounding, so a function that read more than the low bit would fail.
            const int rounding = withStrayBits(random, t.rounding);
            const bool keepsPrediction = round / 32 % 2;
            ASSERT_EQ(t.runOneWay(member.oneWay, keepsPrediction, rounding), zynStatusOk);
            ASSERT_TRUE(matches(t.first, [&](int x, int y) { return t.oneWayError(x, y); })) << t.describe();
            // The second output receives the prediction itself, or stays untouched if its pointer
            // was null.
            ASSERT_TRUE(matches(t.second, [&](int x, int y) {
                return keepsPrediction ? t.forward(x, y, t.rounding) : kUnwritten;
            })) << t.describe();
            // Writes into t.first again, so the one-way result has to be checked before this call.
            ASSERT_EQ(t.runTwoWay(member.twoWay, rounding), zynStatusOk);
            ASSERT_TRUE(matches(t.first, [&](int x, int y) { return t.twoWayError(x, y); })) << t.describe();
        }
    }
}

TEST(Difference, AgainstPredictionsOfPairs) {
    Random random;
    for (const auto& member : kPairDiffs) {
        for (int round = 0; round < kRounds; ++round) {
            const DiffTrial t(random, member.size, 2, round);
            const int rounding = withStrayBits(random, t.rounding);
            ASSERT_EQ(t.runOneWay(member.oneWay, true, rounding), zynStatusOk);
            // Column x of an output answers to sample 2 * x of the interleaved row for the first
            // channel and 2 * x + 1 for the second: column 3 of the second output is sample 7.
            ASSERT_TRUE(matches(t.first, [&](int x, int y) { return t.oneWayError(2 * x, y); })) << t.describe();
            ASSERT_TRUE(matches(t.second, [&](int x, int y) { return t.oneWayError(2 * x + 1, y); })) << t.describe();
            // Reuses both outputs, so the one-way checks must come first.
            ASSERT_EQ(t.runTwoWay(member.twoWay, rounding), zynStatusOk);
            ASSERT_TRUE(matches(t.first, [&](int x, int y) { return t.twoWayError(2 * x, y); })) << t.describe();
            ASSERT_TRUE(matches(t.second, [&](int x, int y) { return t.twoWayError(2 * x + 1, y); })) << t.describe();
        }
    }
}

TEST(Difference, MotionCompensationGivesTheBlockBack) {
    Random random;
    for (const auto& member : kOneChannelDiffs) {
        const ZynSize size = member.size;
        // The result of the search is dereferenced at once, so each size in kOneChannelDiffs needs
        // an entry with distance 1 in kPackedResidualForms. Without the distance test a 16x8 block
        // could match the form for interleaved pairs.
        const auto& compensation = *std::ranges::find_if(kPackedResidualForms, [&](const auto& form) {
            return form.size.width == size.width && form.size.height == size.height && form.distance == 1;
        });
        for (int round = 0; round < 32; ++round) {
            const DiffTrial t(random, size, 1, round);
            const Plane<uint8_t> oneWay(size.width, size.height), twoWay(size.width, size.height);
            t.runOneWay(member.oneWay, false, t.rounding);
            // Adds the prediction back to the differences, so it needs the same reference, type
            // and rounding as the call before. A sample of 200 predicted as 180 leaves 20, and 180
            // + 20 is 200 again.
            compensation.oneWay(t.forward.data(), t.forward.step(), t.first.data(), t.first.step(), oneWay.data(),
                                oneWay.step(), t.forward.type, t.rounding);
            // Overwrites the one-way differences, which the compensation above has used by now.
            t.runTwoWay(member.twoWay, t.rounding);
            compensation.twoWay(t.forward.data(), t.forward.step(), t.forward.type, t.backward.data(),
                                t.backward.step(), t.backward.type, t.first.data(), t.first.step(), twoWay.data(),
                                twoWay.step(), t.rounding);
            // The sum is the current sample itself and so within 0 to 255; the comparison can be
            // exact.
            ASSERT_TRUE(matches(oneWay, t.current)) << t.describe();
            ASSERT_TRUE(matches(twoWay, t.current)) << t.describe();
        }
    }
}

}  // namespace
}  // namespace zyn::test
