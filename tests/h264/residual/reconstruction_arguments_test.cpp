/*
 * Calls the H.264 reconstruction and prediction exports with bad arguments and expects the
 * matching error status. One template builds a full argument list from an export's own parameter
 * types and then spoils one argument at a time, so the macroblock test only has to name the
 * export, the positions of its QPs and the largest QP. The flat half-macroblock luma export and
 * the predictors are called directly, which also settles which error wins when two arguments are
 * wrong.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Checks the pointers, the pointer that the cursor holds, and each of the QPs, which are the arguments at `QPs`.
// Modes and missing neighbours are left to the tests of the results.
template <size_t... QPs, class... Parameters>
void expectChecks(ZynStatus (*function)(int16_t**, Parameters...), int largestQP, int line = __builtin_LINE()) {
    // The default argument is evaluated at the call, so a failure names the line in the test that
    // listed the export.
    SCOPED_TRACE(testing::Message() << "line " << line);
    static constexpr ZynH264LumaIntraMode kModes[16] = {};
    Untouched memory;
    int16_t *coefficients = memory, *noCoefficients = nullptr;
    const auto argument = [&]<class Parameter>(std::type_identity<Parameter>) -> Parameter {
        if constexpr (std::is_same_v<Parameter, const ZynH264LumaIntraMode*>)
            return kModes;
        else if constexpr (std::is_pointer_v<Parameter>)
            return memory;
        else
            return 2;  // passes for a step, a mode, a mask, a QP and edge flags
    };
    // Elements stand in parameter order, counted from zero. For expectChecks<4> they are cursor,
    // picture, step, mask and QP.
    const std::tuple arguments{&coefficients, argument(std::type_identity<Parameters>{})...};
    // The index comes as an integral_constant because std::get needs it at compile time. Each call
    // works on a fresh copy, so only one argument is wrong.
    const auto callWith = [&]<size_t Index>(std::integral_constant<size_t, Index>, auto value) {
        auto spoiled = arguments;
        std::get<Index>(spoiled) = value;
        return std::apply(function, spoiled);
    };
    expectNullsRefused(function, arguments, line);
    // Here the cursor itself is valid, but the pointer it holds is null.
    EXPECT_EQ(callWith(std::integral_constant<size_t, 0>{}, &noCoefficients), zynStatusNullPointer);
    // The values just outside both ends, such as -1 and 52 for a largest QP of 51. With two QPs,
    // each is spoiled while the other stays at 2.
    for (const int qp : {-1, largestQP + 1})
        for (const ZynStatus status : {callWith(std::integral_constant<size_t, QPs>{}, qp)...})
            EXPECT_EQ(status, zynStatusOutOfRange) << "QP " << qp;
    // Refused calls must not have advanced the cursor.
    EXPECT_EQ(coefficients, static_cast<int16_t*>(memory));
}

TEST(H264ReconstructionArguments, Macroblocks) {
    expectChecks<4>(zyniReconstructLumaInterMB_H264_16s8u_C1R, 51);
    expectChecks<4>(zyniReconstructLumaInter4x4MB_H264_16s8u_C1R, 51);
    expectChecks<4>(zyniReconstructLumaInter8x8MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntraMB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntra4x4MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntraHalfMB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntraHalf4x4MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntra8x8MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntraHalf8x8MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntra16x16MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructLumaIntra_16x16MB_H264_16s8u_C1R, 51);
    expectChecks<5>(zyniReconstructChromaInterMB_H264_16s8u_P2R, 39);
    // The scaled chroma forms take one QP for each plane, so both positions are checked.
    expectChecks<5, 6>(zyniReconstructChromaInter4x4MB_H264_16s8u_P2R, 39);
    expectChecks<6>(zyniReconstructChromaIntraMB_H264_16s8u_P2R, 39);
    expectChecks<6, 7>(zyniReconstructChromaIntra4x4MB_H264_16s8u_P2R, 39);
    expectChecks<6>(zyniReconstructChromaIntraHalvesMB_H264_16s8u_P2R, 39);
    expectChecks<6, 7>(zyniReconstructChromaIntraHalves4x4MB_H264_16s8u_P2R, 39);
}

TEST(H264ReconstructionArguments, TheFlatHalfChecksItsStepBeforeItsQP) {
    Untouched memory;
    int16_t* coefficients = memory;
    // QP 52 is out of range as well, so the status shows which check comes first.
    for (const uint32_t step : {0u, 1u << 31})
        EXPECT_EQ(zyniReconstructLumaIntraHalfMB_H264_16s8u_C1R(&coefficients, memory, step, memory, 0, 52, 0),
                  zynStatusStepError);
}

TEST(H264ReconstructionArguments, Predictions) {
    expectNullsRefused(zyniPredictIntra_4x4_H264_8u_C1IR);
    expectNullsRefused(zyniPredictIntra_16x16_H264_8u_C1IR);
    expectNullsRefused(zyniPredictIntraChroma8x8_H264_8u_C1IR);

    Untouched memory;
    // Both calls are wrong twice: steps 3 and 7 are one short of the block's width, and modes 9
    // and 4 are refused on their own below. The step error has to win.
    EXPECT_EQ(zyniPredictIntra_4x4_H264_8u_C1IR(memory, 3, 9, 0), zynStatusStepError);
    EXPECT_EQ(zyniPredictIntraChroma8x8_H264_8u_C1IR(memory, 7, 4, 0), zynStatusStepError);
    for (const int mode : {-1, 9})
        EXPECT_EQ(zyniPredictIntra_4x4_H264_8u_C1IR(memory, 4, mode, 0), zynStatusOutOfRange);
    for (const int mode : {-1, 4}) {
        EXPECT_EQ(zyniPredictIntra_16x16_H264_8u_C1IR(memory, 16, mode, 0), zynStatusOutOfRange);
        EXPECT_EQ(zyniPredictIntraChroma8x8_H264_8u_C1IR(memory, 8, mode, 0), zynStatusOutOfRange);
    }
}

}  // namespace
}  // namespace zyn::test
