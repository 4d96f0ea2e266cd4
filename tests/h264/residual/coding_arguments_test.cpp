/*
 * Feeds the H.264 entropy coding, transform and quantiser exports arguments they must refuse, and
 * compares the status that comes back. Null pointers go through expectNullsRefused. For the
 * quantisers, expectChecks goes on to a number just above its range and then to -1 in the same
 * place. Cases that hang on two arguments at once, or on a pointer held behind another pointer,
 * are written out by hand.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Argument `Index` is just above its range, and optional pointers are null. The other pointers are checked first.
template <size_t Index, class... Parameters>
void expectChecks(ZynStatus (*function)(Parameters...), std::tuple<std::type_identity_t<Parameters>...> arguments,
                  ZynStatus refusal = zynStatusOutOfRange, int line = __builtin_LINE()) {
    // The parameter types are deduced from the function alone, because type_identity_t keeps the
    // tuple out of deduction. That lets a caller write a braced list in which `m` turns into
    // whichever pointer type is wanted. The default of `line` is evaluated where expectChecks is
    // called, so a failure names the caller's row.
    expectNullsRefused(function, arguments, line);
    EXPECT_EQ(std::apply(function, arguments), refusal) << "line " << line;
    // The tuple is the function's own copy, so changing one argument leaves the others as the
    // caller gave them, and -1 tries the lower end of the same range.
    std::get<Index>(arguments) = -1;
    EXPECT_EQ(std::apply(function, arguments), refusal) << "line " << line;
}

TEST(H264CodingArguments, EntropyCoding) {
    expectNullsRefused(zyniDecodeExpGolombOne_H264_1u16s);
    expectNullsRefused(zyniDecodeExpGolombOne_H264_1u32s);
    expectNullsRefused(zyniDecodeCAVLCCoeffs_H264_1u16s);
    expectNullsRefused(zyniDecodeCAVLCCoeffs_H264_1u32s);
    expectNullsRefused(zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s);
    expectNullsRefused(zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s);
    expectNullsRefused(zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s);
    expectNullsRefused(zyniEncodeCoeffsCAVLC_H264_16s);
    expectNullsRefused(zyniEncodeCoeffsCAVLC_H264_32s);
    expectNullsRefused(zyniEncodeChromaDcCoeffsCAVLC_H264_16s);
    expectNullsRefused(zyniEncodeCoeffsCAVLCChromaDC2x2_H264_32s);
    expectNullsRefused(zyniEncodeCoeffsCAVLCChromaDC2x4_H264_16s);
    expectNullsRefused(zyniEncodeCoeffsCAVLCChromaDC2x4_H264_32s);

    Untouched m;
    // The decoders take the address of a pointer. `&noWord` and `&noBlock` are therefore valid
    // addresses that hold null, which a check of the outer pointer alone would let through.
    uint32_t zeros[2] = {}, *word = zeros, *noWord = nullptr;
    int16_t *block = m, *noBlock = nullptr;
    // 31 is the last bit offset within a 32-bit word; the loop over bad offsets below shows 32
    // being refused.
    int32_t offset = 31;
    expectNullsRefused(zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s, {&word, &offset, m, &block, m, m, m});
    EXPECT_EQ(zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s(&noWord, &offset, m, &block, m, m, m), zynStatusNullPointer);
    EXPECT_EQ(zyniDecodeCAVLCCoeffs_H264_1u16s(&noWord, m, m, &block, 0, 0, m, m, m, m), zynStatusNullPointer);
    EXPECT_EQ(zyniDecodeCAVLCCoeffs_H264_1u16s(&word, m, m, &noBlock, 0, 0, m, m, m, m), zynStatusNullPointer);
    // The first element names the type and the braced ones convert to it. It breaks the rule for
    // nC with a count of 16, while 14 and 17 lie on either side of the block lengths 15 and 16.
    for (const auto& [nC, maxNumCoeff] : {std::pair<int, int16_t>{-1, 16}, {0, 14}, {0, 17}})
        EXPECT_EQ(zyniDecodeCAVLCCoeffs_H264_1u16s(m, m, m, m, nC, maxNumCoeff, m, m, m, m), zynStatusOutOfRange);

    EXPECT_EQ(zyniDecodeExpGolombOne_H264_1u32s(&noWord, m, m, 0), zynStatusNullPointer);
    for (int32_t badOffset : {-1, 32})
        EXPECT_EQ(zyniDecodeExpGolombOne_H264_1u32s(m, &badOffset, m, 0), zynStatusBadArgument);

    // Each pair breaks a different rule for a block of 16: an end past index 15, a start after the
    // end, and a start below zero.
    for (const auto& [first, last] : {std::pair{0, 16}, {1, 0}, {-1, 15}}) {
        EXPECT_EQ(zyniEncodeCoeffsCAVLC_H264_16s(m, first, m, last, m, m, m, m, m, m), zynStatusOutOfRange);
        EXPECT_EQ(zyniEncodeCoeffsCAVLC_H264_32s(m, first, m, last, m, m, m, m, m, m), zynStatusOutOfRange);
    }
}

// Here just the refusal of null pointers is tried; the results of the forward transforms are
// compared in forward_test.cpp.
TEST(H264CodingArguments, Transforms) {
    expectNullsRefused(zyniTransformResidual4x4Fwd_H264_16s_C1);
    expectNullsRefused(zyniTransformResidual4x4Fwd_H264_32s_C1);
    expectNullsRefused(zyniTransformPrediction_H264_8u16s_C1);
    expectNullsRefused(zyniTransformFwdLuma8x8_H264_16s_C1);
    expectNullsRefused(zyniTransformLuma8x8Fwd_H264_16s_C1I);
    expectNullsRefused(zyniTransformFwdLuma8x8_H264_16s32s_C1);
    expectNullsRefused(zyniTransformResidual4x4Inv_H264_16s_C1);
    expectNullsRefused(zyniTransformResidual4x4Inv_H264_32s_C1);
    expectNullsRefused(zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R);
    expectNullsRefused(zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R);
}

TEST(H264CodingArguments, Quantisers) {
    Untouched m;
    // The argument is QP modulo 6, so 5 is the last value taken.
    expectChecks<3>(zyniGenScaleLevel4x4_H264_8u16s_C1, {m, m, m, 6});
    expectChecks<4>(zyniGenScaleLevel8x8_H264_8u16s_D2, {m, 8, m, m, 6}, zynStatusQuantError);
    expectChecks<6>(zyniQuantizeResidual4x4Fwd_H264_16s_C1, {m, m, m, m, nullptr, m, 52, 0});
    // The fifth argument is the scale table. This form requires one, so it gets `m` where its two
    // neighbours get null.
    expectChecks<6>(zyniQuantizeResidual4x4Fwd_H264_16s32s_C1, {m, m, m, m, m, m, 52, 0});
    // The limit is 51 for 8-bit samples and rises by 6 for each further bit. At 14 bits that makes
    // 51 + 6 * 6 = 87, so 88 is the first value refused.
    expectChecks<6>(zyniQuantizeResidual4x4Fwd_H264_32s_C1, {m, m, m, m, nullptr, m, 88, 0});
    expectChecks<2>(zyniTransformQuantFwd4x4_H264_16s_C1, {m, m, 52, m, 0, m, m, nullptr});
    expectChecks<2>(zyniTransformQuantFwd4x4_H264_16s32s_C1, {m, m, 88, m, 0, m, m, nullptr});
    // Chroma QP ends at 39 for 8-bit samples, and at 39 + 36 = 75 for 14-bit ones.
    expectChecks<2>(zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I, {m, m, 40, m, 0, 1, nullptr});
    expectChecks<2>(zyniTransformQuantFwdChromaDC2x2_H264_32s_C1I, {m, m, 76, m, 0, 1, nullptr});
    expectChecks<2>(zyniTransformQuantFwdChromaDC2x4_H264_16s_C1I, {m, m, 40, m, 0, 1, nullptr});
    expectChecks<2>(zyniTransformQuantFwdChromaDC2x4_H264_32s_C1I, {m, m, 76, m, 0, 1, nullptr});
    expectChecks<2>(zyniTransformQuantFwdLumaDC4x4_H264_16s_C1I, {m, m, 52, m, 1, m, m, nullptr});
    expectChecks<2>(zyniTransformQuantFwdLumaDC4x4_H264_32s_C1I, {m, m, 88, m, 1, m, m, nullptr});
    expectChecks<1>(zyniTransformQuantResidual_H264_16s_C1I, {m, 52, m, 0, m, m});
    expectChecks<2>(zyniTransformQuantChromaDC_H264_16s_C1I, {m, m, 40, m, 0, 1});
    expectChecks<2>(zyniTransformQuantLumaDC_H264_16s_C1I, {m, m, 52, m, 1, m, m});
    // The 8x8 quantisers take QP / 6 rather than QP: 51 / 6 = 8 makes 9 the first bad value, and
    // 87 / 6 = 14 makes it 15 in the 32-bit form.
    expectChecks<2>(zyniQuantLuma8x8_H264_16s_C1, {m, m, 9, 0, m, m, m, m}, zynStatusQuantError);
    expectChecks<2>(zyniQuantLuma8x8_H264_32s_C1, {m, m, 15, 0, m, m, m, m}, zynStatusQuantError);
    expectChecks<4>(zyniDequantTransformResidual_H264_16s_C1I, {m, 0, nullptr, 1, 52});
    expectChecks<6>(zyniTransformQuantInvAddPred4x4_H264_16s_C1IR, {m, 4, m, nullptr, m, 4, 52, 1, nullptr});
    expectChecks<6>(zyniTransformQuantInvAddPred4x4_H264_32s_C1IR, {m, 8, m, nullptr, m, 8, 88, 1, 9, nullptr});
    expectChecks<1>(zyniTransformDequantLumaDC_H264_16s_C1I, {m, 52});
    expectChecks<1>(zyniTransformDequantChromaDC_H264_16s_C1I, {m, 52});
    expectChecks<1>(zyniTransformQuantInvLumaDC4x4_H264_16s_C1I, {m, 52, nullptr});
    expectChecks<1>(zyniTransformQuantInvLumaDC4x4_H264_32s_C1I, {m, 88, nullptr});
    expectChecks<1>(zyniTransformQuantInvChromaDC2x2_H264_16s_C1I, {m, 40, nullptr});
    expectChecks<1>(zyniTransformQuantInvChromaDC2x2_H264_32s_C1I, {m, 76, nullptr});
    expectChecks<1>(zyniTransformQuantInvChromaDC2x4_H264_16s_C1I, {m, 40, nullptr});
    expectChecks<1>(zyniTransformQuantInvChromaDC2x4_H264_32s_C1I, {m, 76, nullptr});
    expectChecks<6>(zyniDequantTransformResidualAndAdd_H264_16s_C1I, {m, nullptr, nullptr, m, 4, 4, 52, 1});
    // Two arguments have a range in the SISP forms, so each gets its own row, with the other held
    // at 0 so that it cannot cause the refusal.
    expectChecks<4>(zyniDequantTransformResidual_SISP_H264_16s_C1I, {m, m, nullptr, 1, 52, 0, 1});
    expectChecks<5>(zyniDequantTransformResidual_SISP_H264_16s_C1I, {m, m, nullptr, 1, 0, 52, 0});
    expectChecks<2>(zyniTransformDequantChromaDC_SISP_H264_16s_C1I, {m, m, 52, 0, 1});
    expectChecks<3>(zyniTransformDequantChromaDC_SISP_H264_16s_C1I, {m, m, 0, 52, 0});
    expectChecks<1>(zyniQuantLuma8x8Inv_H264_16s_C1I, {m, 9, m}, zynStatusQuantError);
    expectChecks<1>(zyniQuantInvLuma8x8_H264_32s_C1I, {m, 15, m}, zynStatusQuantError);

    // The QP is a valid 0 here, which leaves the step of 7 as the reason for the refusal.
    EXPECT_EQ(zyniDequantTransformResidual_H264_16s_C1I(m, 7, m, 1, 0), zynStatusStepError);
    // The expectChecks row for this function passed null for the second and third arguments with a
    // last argument of 1, and got as far as the QP check. A null second argument is refused once
    // the third is given, or once the last one is 0.
    EXPECT_EQ(zyniDequantTransformResidualAndAdd_H264_16s_C1I(m, nullptr, m, m, 4, 4, 0, 1), zynStatusNullPointer);
    EXPECT_EQ(zyniDequantTransformResidualAndAdd_H264_16s_C1I(m, nullptr, nullptr, m, 4, 4, 0, 0),
              zynStatusNullPointer);
    // Depths 8 and 15 lie just outside 9 to 14, the depths that go with the QP limit of 87.
    for (const int bitDepth : {8, 15})
        EXPECT_EQ(zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(m, 8, m, m, m, 8, 0, 1, bitDepth, m),
                  zynStatusOutOfRange);
}

}  // namespace
}  // namespace zyn::test
