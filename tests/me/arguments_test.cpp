/*
 * Calls the motion estimation exports with null pointers and out-of-range numbers and compares the
 * status they return. Functions that need all their pointers go through expectAllRefuseNulls.
 * Those with optional outputs get an explicit argument list that leaves the optional pointers
 * null. The range test calls the exports directly and also fixes which error wins when two
 * arguments are wrong.
 */
#include "tests/me/get_diff_trial.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Takes functions of different signatures in one call, since each is checked by its own instance
// of the lambda. The fold over the comma runs from left to right, so the traced index is the place
// in the argument list: a failure traced as 3 in the first call below means
// zyniSAD16x16_16u32s_C1R.
template <class... Functions>
void expectAllRefuseNulls(Functions... functions) {
    int index = 0;
    const auto check = [&](auto function) {
        SCOPED_TRACE(index++);
        expectNullsRefused(function);
    };
    (check(functions), ...);
}

TEST(MeArguments, NullPointers) {
    expectAllRefuseNulls(zyniSAD16x16_8u32s, zyniSAD16x8_8u32s_C1R, zyniSAD8x8_8u32s_C1R, zyniSAD16x16_16u32s_C1R,
                         zyniSAD8x8_16u32s_C1R, zyniSAD4x4_16u32s_C1R, zyniSAD8x16_8u32s_C1R, zyniSAD8x4_8u32s_C1R,
                         zyniSAD4x8_8u32s_C1R, zyniSAD4x4_8u32s, zyniSAD8x8_8u32s_C2R, zyniSSD8x8_8u32s_C1R,
                         zyniSSD4x4_8u32s_C1R, zyniSqrDiff16x16_8u32s, zyniSqrDiff16x16B_8u32s);
    expectAllRefuseNulls(zyniSAD16x16xN_8u16u_C1R, zyniSAD8x8xN_8u16u_C1R, zyniSAD4x4xN_8u16u_C1R,
                         zyniSAD2x2xN_8u16u_C1R, zyniSAD16x16xNI_8u16u_C1R, zyniSAD8x8xNI_8u16u_C1R,
                         zyniSAD4x4xNI_8u16u_C1R, zyniSAD16x16Blocks8x8_8u16u, zyniSAD16x16Blocks4x4_8u16u,
                         zyniSAD16x16Blocks8x8_16u32u_C1R, zyniSAD16x16Blocks4x4_16u32u_C1R);
    expectAllRefuseNulls(zyniSATD16x16_8u32s_C1R, zyniSATD16x8_8u32s_C1R, zyniSATD8x16_8u32s_C1R, zyniSATD8x8_8u32s_C1R,
                         zyniSATD8x4_8u32s_C1R, zyniSATD4x8_8u32s_C1R, zyniSATD4x4_8u32s_C1R, zyniSAT8x8D_8u32s_C1R,
                         zyniSAT8x8D_16u32s_C1R);
    expectAllRefuseNulls(zyniVariance16x16_8u32s, zyniVarSum8x8_8u32s_C1R, zyniVarMean8x8_8u32s_C1R,
                         zyniVarSum8x8_16s32s_C1R, zyniVarMean8x8_16s32s_C1R, zyniVarMeanDiff16x16_8u32s_C1R,
                         zyniVarMeanDiff16x8_8u32s_C1R, zyniMeanAbsDev16x16_8u32s_C1R, zyniMeanAbsDev8x8_8u32s_C1R,
                         zyniFrameFieldSAD16x16_8u32s_C1R, zyniFrameFieldSAD16x16_16s32s_C1R,
                         zyniEdgesDetect16x16_8u_C1R, zyniEdgesDetect16x16_16u_C1R, zyniCountZeros8x8_16s_C1);
    expectAllRefuseNulls(zyniSub16x16_8u16s_C1R, zyniSub8x8_8u16s_C1R, zyniSub4x4_8u16s_C1R, zyniSub8x8_16u16s_C1R,
                         zyniSub4x4_16u16s_C1R, zyniGetDiff4x4_8u16s_C1, zyniSubSAD8x8_8u16s_C1R);
    for (const auto& member : kPairDiffs) expectAllRefuseNulls(member.oneWay, member.twoWay);
    // The one-way functions of this table accept a null prediction output, so they are left to the
    // next test.
    for (const auto& member : kOneChannelDiffs) expectNullsRefused(member.twoWay);
}

// The nulls in these lists stand where a function may be told to skip an output. The sums stay
// required; the differences or the prediction written beside them do not.
TEST(MeArguments, NullPointersBesideOptionalOnes) {
    Untouched memory;
    for (const auto& member : kOneChannelDiffs)
        expectNullsRefused(member.oneWay, {memory, 16, memory, 16, memory, 32, nullptr, 0, 0, 0});
    for (const auto function : {zyniSumsDiff16x16Blocks4x4_8u16s_C1, zyniSumsDiff8x8Blocks4x4_8u16s_C1})
        expectNullsRefused(function, {memory, 16, memory, 16, memory, nullptr});
    for (const auto function : {zyniSumsDiff16x16Blocks4x4_16u32s_C1R, zyniSumsDiff8x8Blocks4x4_16u32s_C1R})
        expectNullsRefused(function, {memory, 32, memory, 32, memory, nullptr});
    // Two optional outputs here, the eighth and the tenth argument, one for each channel.
    expectNullsRefused(zyniSumsDiff8x8Blocks4x4_8u16s_C2P2,
                       {memory, 16, memory, 8, memory, 8, memory, nullptr, memory, nullptr});
}

TEST(MeArguments, Ranges) {
    Untouched memory;
    // Each of the two steps is tried alone, with the other one valid, so a check that covers just
    // one of them fails.
    for (const int step : {0, -16}) {
        EXPECT_EQ(zyniSAD8x8_8u32s_C2R(memory, step, memory, 16, memory, memory, 0), zynStatusStepError);
        EXPECT_EQ(zyniSAD8x8_8u32s_C2R(memory, 16, memory, step, memory, memory, 0), zynStatusStepError);
    }
    // Candidates are scored in groups of eight, so 7 is the largest count refused.
    for (const int count : {7, 0, -1, -8, INT32_MIN}) {
        for (const auto function :
             {zyniSAD16x16xN_8u16u_C1R, zyniSAD8x8xN_8u16u_C1R, zyniSAD4x4xN_8u16u_C1R, zyniSAD2x2xN_8u16u_C1R})
            EXPECT_EQ(function(memory, 16, memory, 16, memory, count), zynStatusSizeError);
        for (const auto function : {zyniSAD16x16xNI_8u16u_C1R, zyniSAD8x8xNI_8u16u_C1R, zyniSAD4x4xNI_8u16u_C1R})
            EXPECT_EQ(function(memory, 16, memory, 16, memory, count, memory), zynStatusSizeError);
    }
    // The valid types are 0, 4, 8 and 12. Stray bits are not masked off by this function: 13 is 12
    // with one extra bit, and -4 is a multiple of four but negative.
    for (const int type : {1, 2, 13, 16, -4})
        EXPECT_EQ(zyniVarMeanDiff16x16_8u32s_C1R(memory, 16, memory, 16, memory, memory, memory, type),
                  zynStatusBadArgument);
    // Type 1 is wrong as well, so this shows that the null pointer is reported first.
    EXPECT_EQ(zyniVarMeanDiff16x16_8u32s_C1R(memory, 16, memory, 16, memory, memory, nullptr, 1), zynStatusNullPointer);
    // 65536 is one more than a 16-bit sample can hold.
    EXPECT_EQ(zyniEdgesDetect16x16_16u_C1R(memory, 32, 65536, 0, memory), zynStatusOutOfRange);
    // 257 is one more than the 256 samples of the block.
    EXPECT_EQ(zyniEdgesDetect16x16_16u_C1R(memory, 32, 0, 257, memory), zynStatusOutOfRange);
    // Three arguments are wrong at once, and the null pointer again takes precedence over the
    // ranges.
    EXPECT_EQ(zyniEdgesDetect16x16_16u_C1R(memory, 32, 65536, 257, nullptr), zynStatusNullPointer);
}

}  // namespace
}  // namespace zyn::test
