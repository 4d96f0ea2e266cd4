/*
 * Checks the statuses that the AVS functions return for null pointers, bad QPs and bad block
 * sizes, and that the counts may be null when no block is coded. Several calls have more than one
 * bad argument, which pins down the order of the checks as well as their results. The tests share
 * no state, as each makes its own memory object. Only the test without coded blocks expects
 * success, so it also sets up a real picture.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(AvsArguments, NullPointers) {
    Untouched memory;
    for (const auto decode :
         {zyniDecodeLumaBlockIntra_AVS_1u16s, zyniDecodeLumaBlockInter_AVS_1u16s, zyniDecodeChromaBlock_AVS_1u16s}) {
        // &noWord is itself a valid pointer, so this call tests the pointer that it leads to.
        uint32_t* noWord = nullptr;
        expectNullsRefused(decode);
        EXPECT_EQ(decode(&noWord, memory, memory, memory, 0), zynStatusNullPointer);
    }
    expectNullsRefused(zyniTransformQuant8x8Fwd_AVS_16s_C1);
    expectNullsRefused(zyniWeightPrediction_AVS_8u_C1R);
    expectNullsRefused(zyniDisassembleLumaIntra_AVS_16s8u_C1R);
    expectNullsRefused(zyniDisassembleChroma420Intra_AVS_16s8u_C1R);

    // With a block coded the counts are needed too, and they come before the QP.
    expectNullsRefused(zyniReconstructLumaIntra_AVS_16s8u_C1R, {memory, memory, 16, memory, memory, 8, 99, 0});
    expectNullsRefused(zyniReconstructLumaInter_AVS_16s8u_C1R, {memory, memory, 16, memory, 8, 99});
    expectNullsRefused(zyniReconstructChromaIntra_AVS_16s8u_C1R, {memory, memory, memory, 8, 0, memory, 2, 99, 0});
    expectNullsRefused(zyniReconstructChromaInter_AVS_16s8u_C1R, {memory, memory, memory, 8, memory, 8, 99});
}

TEST(AvsArguments, NullPointersBehindPointers) {
    Untouched memory;
    const int16_t* noLevels = nullptr;
    int16_t* noRoom = nullptr;
    // Each pair lacks a different plane, so a check of the first plane alone would not pass.
    const uint8_t* sources[][2] = {{nullptr, memory}, {memory, nullptr}};
    uint8_t* pictures[][2] = {{nullptr, memory}, {memory, nullptr}};
    // The sizes are zero too, which on their own would give zynStatusSizeError, so the null
    // pointer must be noticed before them.
    const ZynBlockInterpolationParams noSource{{nullptr, memory}, 0, {memory, memory}, 0, {}, {}, 0, 0, 0, 0};
    const ZynBlockInterpolationParams noDestination{{memory, memory}, 0, {nullptr, memory}, 0, {}, {}, 0, 0, 0, 0};
    // The reconstruct calls have no block coded, yet they must refuse null levels, and do so ahead
    // of the QP of 99.
    const ZynStatus statuses[] = {
        zyniReconstructLumaIntra_AVS_16s8u_C1R(&noLevels, memory, 16, memory, memory, 0, 99, 0),
        zyniReconstructLumaInter_AVS_16s8u_C1R(&noLevels, memory, 16, memory, 0, 99),
        zyniReconstructChromaIntra_AVS_16s8u_C1R(&noLevels, memory, memory, 8, 0, memory, 0, 99, 0),
        zyniReconstructChromaInter_AVS_16s8u_C1R(&noLevels, memory, memory, 8, memory, 0, 99),
        zyniDisassembleLumaIntra_AVS_16s8u_C1R(memory, 16, memory, 16, &noRoom, memory, memory, 99, 0),
        zyniDisassembleChroma420Intra_AVS_16s8u_C1R(memory, 8, memory, 8, &noRoom, memory, memory, 99, 0),
        zyniDisassembleChroma420Intra_AVS_16s8u_C1R(sources[0], 8, memory, 8, memory, memory, memory, 99, 0),
        zyniDisassembleChroma420Intra_AVS_16s8u_C1R(sources[1], 8, memory, 8, memory, memory, memory, 99, 0),
        zyniDisassembleChroma420Intra_AVS_16s8u_C1R(memory, 8, pictures[0], 8, memory, memory, memory, 99, 0),
        zyniDisassembleChroma420Intra_AVS_16s8u_C1R(memory, 8, pictures[1], 8, memory, memory, memory, 99, 0),
        zyniInterpolateLumaBlock_AVS_8u_P1R(nullptr),
        zyniInterpolateLumaBlock_AVS_8u_P1R(&noSource),
        zyniInterpolateLumaBlock_AVS_8u_P1R(&noDestination)};
    // The loop needs a reference, as the index comes from the element's address. It counts from 0,
    // so "call 10" is the first interpolation call, the one without parameters.
    for (const ZynStatus& status : statuses) EXPECT_EQ(status, zynStatusNullPointer) << "call " << &status - statuses;

    // Each entry has exactly one null among its five pointers, and all four filters must refuse
    // each of them, whatever the plane or the direction of the edge.
    const ZynDeblockEdgeParams edges[] = {{nullptr, 16, memory, memory, memory, memory},
                                          {memory, 16, nullptr, memory, memory, memory},
                                          {memory, 16, memory, nullptr, memory, memory},
                                          {memory, 16, memory, memory, nullptr, memory},
                                          {memory, 16, memory, memory, memory, nullptr}};
    for (const auto filter :
         {zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR, zyniFilterDeblockingLuma_VerEdge_AVS_8u_C1IR,
          zyniFilterDeblockingChroma_HorEdge_AVS_8u_C1IR, zyniFilterDeblockingChroma_VerEdge_AVS_8u_C1IR}) {
        EXPECT_EQ(filter(nullptr), zynStatusNullPointer);
        for (const ZynDeblockEdgeParams& params : edges) EXPECT_EQ(filter(&params), zynStatusNullPointer);
    }
}

TEST(AvsArguments, CountsAreOptionalWhenNothingIsCoded) {
    Untouched memory;
    // Intra prediction writes samples even when no residual follows, so these two calls need a
    // real picture.
    const Plane<uint8_t> plane(16, 16);
    // Mode 2 is DC, as is mode 0 for chroma. It works without neighbours, and the flags of 5 say
    // that there are none to the left or above.
    const int32_t modes[] = {2, 2, 2, 2};
    EXPECT_EQ(zyniReconstructLumaIntra_AVS_16s8u_C1R(memory, plane.data(), 16, modes, nullptr, 16, 0, 5), zynStatusOk);
    // The two chroma blocks lie in one plane. A value of 4 codes nothing here, while NullPointers
    // uses 2 for a coded block; for the other three functions the values are 16 and 8. Bits above
    // those of the blocks must not make the counts necessary.
    EXPECT_EQ(zyniReconstructChromaIntra_AVS_16s8u_C1R(memory, plane.data(), plane.data(8), 16, 0, nullptr, 4, 0, 5),
              zynStatusOk);
    EXPECT_EQ(zyniReconstructLumaInter_AVS_16s8u_C1R(memory, memory, 16, nullptr, 16, 0), zynStatusOk);
    EXPECT_EQ(zyniReconstructChromaInter_AVS_16s8u_C1R(memory, memory, memory, 8, nullptr, 16, 0), zynStatusOk);
}

TEST(AvsArguments, QpRanges) {
    Untouched memory;
    // These are the nearest values outside the ranges, 0 to 63 for luma and 0 to 51 for chroma. A
    // block is coded and its counts are given, so the QP is the sole reason to refuse.
    for (const auto& [luma, chroma] : {std::pair{-1, -1}, {64, 52}}) {
        const ZynStatus statuses[] = {
            zyniReconstructLumaIntra_AVS_16s8u_C1R(memory, memory, 16, memory, memory, 1, luma, 0),
            zyniReconstructLumaInter_AVS_16s8u_C1R(memory, memory, 16, memory, 1, luma),
            zyniReconstructChromaIntra_AVS_16s8u_C1R(memory, memory, memory, 8, 0, memory, 1, chroma, 0),
            zyniReconstructChromaInter_AVS_16s8u_C1R(memory, memory, memory, 8, memory, 1, chroma),
            zyniDisassembleLumaIntra_AVS_16s8u_C1R(memory, 16, memory, 16, memory, memory, memory, luma, 0),
            zyniDisassembleChroma420Intra_AVS_16s8u_C1R(memory, 8, memory, 8, memory, memory, memory, chroma, 0)};
        for (const ZynStatus& status : statuses)
            EXPECT_EQ(status, zynStatusOutOfRange) << "call " << &status - statuses;
        // The forward transform reports the same bad QP with another status.
        EXPECT_EQ(zyniTransformQuant8x8Fwd_AVS_16s_C1(memory, memory, memory, luma, 0), zynStatusBadArgument);
    }
}

TEST(AvsArguments, Sizes) {
    Untouched memory;
    // Just one side is wrong in each size, so the width and the height must each be checked.
    for (const ZynSize size : {ZynSize{0, 8}, {-4, 8}, {6, 8}, {32, 8}, {8, 0}, {16, -4}, {16, 6}})
        EXPECT_EQ(zyniWeightPrediction_AVS_8u_C1R(memory, 32, memory, 32, 64, 1, size), zynStatusSizeError);
    // Being a multiple of 4 or 8 is not enough: 4, 12, 24 and 32 are refused too. Each value is
    // tried as a width and as a height, beside a side of 8 or 16.
    for (const int side : {-8, 0, 4, 12, 24, 32}) {
        for (const ZynSize size : {ZynSize{side, 8}, {16, side}}) {
            // Only the first pointer of each pair is given. The expected status is that of the
            // size, so luma must not ask for the second.
            const ZynBlockInterpolationParams params{{memory}, 32, {memory}, 32, {32, 32}, size, 0, 0, 1, 1};
            EXPECT_EQ(zyniInterpolateLumaBlock_AVS_8u_P1R(&params), zynStatusSizeError);
        }
    }
}

}  // namespace
}  // namespace zyn::test
