/*
 * Checks which status the MPEG-2 and DV exports return for arguments they must refuse: null
 * pointers, pointers to a null word, steps that are not positive and a zero scale. Most null
 * checks need only the function, while some signatures get a written-out argument list. An
 * `Untouched` object stands in wherever a pointer of some type is wanted and its contents don't
 * matter.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The conversions to packed 4:2:2 are checked where their table is.
TEST(Mpeg2DvArguments, NullPointers) {
    expectNullsRefused(zyniDCT8x8Inv_AANTransposed_16s8u_C1R);
    expectNullsRefused(zyniDCT8x8Inv_AANTransposed_16s_C1R);
    expectNullsRefused(zyniDCT8x8Inv_AANTransposed_16s8u_P2C2R);
    expectNullsRefused(zyniDCT8x8Inv_AANTransposed_16s_P2C2R);
    expectNullsRefused(zyniDCT8x8Fwd_8u16s_C2P2);
    expectNullsRefused(zyniDCT8x8InvOrSet_16s8u_P2C2);
    expectNullsRefused(zyniDCT2x4x8Frw_16s_C1I);
    expectNullsRefused(zyniDCT2x4x8Inv_16s_C1I);
    expectNullsRefused(zyniReconstructDCTBlockIntra_MPEG1_32s);
    expectNullsRefused(zyniReconstructDCTBlockIntra_MPEG2_32s);
    expectNullsRefused(zyniReconstructDCTBlock_MPEG1_32s);
    expectNullsRefused(zyniPutIntraBlock);
    expectNullsRefused(zyniPutNonIntraBlock);
    expectNullsRefused(zyniQuantInvIntra_MPEG2_16s_C1I);
    expectNullsRefused(zyniInitAllocHuffmanTable_DV_32u);
    expectNullsRefused(zyniFreeHuffmanTable_DV_32u);
    expectNullsRefused(zyniQuantInv_DV_16s_C1I);
    expectNullsRefused(zyniQuantWeightBlockInv_DV_16s_C1I);
    expectNullsRefused(zyniQuantWeightBlockInv_DV100_16s_C1I);
    expectNullsRefused(zyniDCT8x4x2To4x4Inv_DV_16s_C1I);

    Untouched any;
    // The lists below are spelled out because these calls take a null or a zero in certain places
    // from the start, and not only where a null is being tried.
    expectNullsRefused(zyniReconstructDCTBlock_MPEG2_32s, {any, any, any, any, any, 0, nullptr, any, any});
    expectNullsRefused(zyniQuantIntra_MPEG2_16s_C1I, {any, 0, nullptr, any});
    expectNullsRefused(zyniQuant_MPEG2_16s_C1I, {any, 0, nullptr, any});
    expectNullsRefused(zyniQuantInv_MPEG2_16s_C1I, {any, 0, nullptr});
    const uint8_t* segment = any;
    expectNullsRefused(zyniHuffmanDecodeSegment_DV_8u16s, {segment, nullptr, nullptr, any, any});
    expectNullsRefused(zyniHuffmanDecodeSegment_DV100_8u16s, {segment, nullptr, nullptr, any, any});
    expectNullsRefused(zyniHuffmanDecodeSegmentOnePass_DV_8u16s, {segment, nullptr, nullptr, any, any, 64});
}

TEST(Mpeg2DvArguments, NullWordPointers) {
    Untouched any;
    // The outer pointer is valid here, and the word pointer it leads to is null. The calls share
    // this variable through its address, so the later ones rely on the earlier ones leaving it
    // null.
    uint32_t* noWord = nullptr;
    // All the calls are made while the list is built, before the first status is compared.
    for (const ZynStatus status : {
             zyniReconstructDCTBlockIntra_MPEG1_32s(&noWord, any, any, any, any, 1, any, any, any, any),
             zyniReconstructDCTBlockIntra_MPEG2_32s(&noWord, any, any, any, any, 1, any, any, 0, any, any),
             zyniReconstructDCTBlock_MPEG1_32s(&noWord, any, any, any, any, 1, any, any, any),
             zyniReconstructDCTBlock_MPEG2_32s(&noWord, any, any, any, any, 1, any, any, any),
             zyniPutIntraBlock(&noWord, any, any, any, any, any, any, 2, 2, 1),
             zyniPutNonIntraBlock(&noWord, any, any, any, any, 2, 2, 1),
         })
        EXPECT_EQ(status, zynStatusNullPointer);
}

TEST(Mpeg2DvArguments, StepsAndScales) {
    Untouched any;
    // The coefficient counts after the step vary, and one is negative, yet the step error is
    // expected with all of them.
    for (const int step : {0, -16}) {
        EXPECT_EQ(zyniDCT8x8Inv_AANTransposed_16s8u_C1R(any, any, step, 64), zynStatusStepError);
        EXPECT_EQ(zyniDCT8x8Inv_AANTransposed_16s_C1R(any, any, step, -1), zynStatusStepError);
        EXPECT_EQ(zyniDCT8x8Inv_AANTransposed_16s8u_P2C2R(any, any, any, step, 0, 5), zynStatusStepError);
        EXPECT_EQ(zyniDCT8x8Inv_AANTransposed_16s_P2C2R(any, any, any, step, 64, 64), zynStatusStepError);
    }
    // The third argument is null as well, but the status expected is the one for the zero before
    // it. A null there is therefore not reported as a null pointer.
    EXPECT_EQ(zyniQuantIntra_MPEG2_16s_C1I(any, 0, nullptr, any), zynStatusDivByZero);
    EXPECT_EQ(zyniQuant_MPEG2_16s_C1I(any, 0, nullptr, any), zynStatusDivByZero);
}

}  // namespace
}  // namespace zyn::test
