/*
 * Checks how the deblocking exports treat their arguments, apart from the filtering itself. Null
 * pointers must be refused in both the flat and the record signatures, and MBAFF edges with
 * nothing to filter must leave the plane unread. The samples behind the pointers are either off
 * limits or irrelevant, so the tests look at the returned status.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Builds a fresh record for each pointer field, fills in valid pointers and then clears the one
// under test. A refusal can thus come from that field alone.
template <class Params>
void expectNullFieldsRefused(ZynStatus (*function)(const Params*)) {
    EXPECT_EQ(function(nullptr), zynStatusNullPointer);

    // Strengths of 0 are no excuse for a missing pointer.
    Untouched memory;
    static constexpr uint8_t kIdle[16] = {};
    // The parameter is auto because the pointers to members differ in type: samples, constant
    // samples and strength bytes.
    const auto refusesNull = [&](auto field) {
        Params params{};
        params.pSrcDst = memory;
        // Copying from pSrcDst gives the thresholds the record's own sample type, so the same code
        // serves 8-bit and 16-bit records.
        params.pAlpha = params.pBeta = params.pThresholds = params.pSrcDst;
        params.pBS = kIdle;
        params.*field = nullptr;
        return function(&params) == zynStatusNullPointer;
    };
    EXPECT_TRUE(refusesNull(&Params::pSrcDst));
    EXPECT_TRUE(refusesNull(&Params::pAlpha));
    EXPECT_TRUE(refusesNull(&Params::pBeta));
    EXPECT_TRUE(refusesNull(&Params::pThresholds));
    EXPECT_TRUE(refusesNull(&Params::pBS));
}

TEST(H264DeblockArguments, NullPointers) {
    expectNullsRefused(zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingChroma_VerEdge_H264_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingChroma_HorEdge_H264_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingChroma_VerEdge_H264_8u_C2IR);
    expectNullsRefused(zyniFilterDeblockingChroma_HorEdge_H264_8u_C2IR);
    expectNullsRefused(zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR);

    expectNullFieldsRefused(zyniFilterDeblockingChroma422VerEdge_H264_8u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChroma422HorEdge_H264_8u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingLumaVerEdge_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingLumaHorEdge_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingLumaVerEdgeMBAFF_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChromaVerEdge_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChromaHorEdge_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChroma422VerEdge_H264_16u_C1IR);
    expectNullFieldsRefused(zyniFilterDeblockingChroma422HorEdge_H264_16u_C1IR);
}

// The status is the same for null and for a valid pointer, so callers cannot expect
// zynStatusNullPointer from these exports.
TEST(H264DeblockArguments, Mbaff422IsNotAvailable) {
    Untouched memory;
    EXPECT_EQ(zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_8u_C1IR(nullptr), zynStatusError);
    EXPECT_EQ(zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_8u_C1IR(memory), zynStatusError);
    EXPECT_EQ(zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_16u_C1IR(nullptr), zynStatusError);
    EXPECT_EQ(zyniFilterDeblockingChroma422VerEdgeMBAFF_H264_16u_C1IR(memory), zynStatusError);
}

TEST(H264DeblockArguments, IdleMbaffEdgesDoNotTouchThePlane) {
    const GuardedPages pages(1);
    // Starting 16 bytes past the end keeps the samples before the edge out of reach too: luma
    // looks back four samples, which is 8 bytes at 16 bits.
    uint8_t* const noAccess = pages.end() + 16;
    static constexpr uint8_t kActive[] = {4, 3, 2, 1}, kIdle[4] = {};
    static constexpr uint16_t kValues[] = {9, 9, 9, 9};
    // There are two ways to be idle: alpha 0, which no sample difference can be below, or
    // strengths of 0. The pair holds a uint16_t so that &alpha can serve as pAlpha below.
    for (const auto& [alpha, strengths] : {std::pair<uint16_t, const uint8_t*>{0, kActive}, {9, kIdle}}) {
        EXPECT_EQ(zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR(noAccess, 8, alpha, 9, kActive, strengths), 0);
        EXPECT_EQ(zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR(noAccess, 8, alpha, 9, kActive, strengths), 0);
        const ZynDeblockEdgeParams16u params = {
            reinterpret_cast<uint16_t*>(noAccess), 8, &alpha, kValues, kValues, strengths, 10};
        EXPECT_EQ(zyniFilterDeblockingLumaVerEdgeMBAFF_H264_16u_C1IR(&params), zynStatusOk);
        EXPECT_EQ(zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR(&params), zynStatusOk);
    }
}

// The sanitizers judge this one.
TEST(H264DeblockArguments, AnyBitDepthIsSafe) {
    // Strength 1 selects the normal filter, whose clipping limit depends on the bit depth. The
    // strong filter has no such limit.
    static constexpr uint8_t kStrengths[] = {1, 1, 1, 1};
    static constexpr uint16_t kValues[] = {9, 9, 9, 9};
    // Two samples on either side of the edge in four rows are the full reach of this chroma
    // filter.
    const Plane<uint16_t> plane({-2, 0, 4, 4});
    for (const int32_t bitDepth : {INT32_MIN, -1, 0, 31, 32, INT32_MAX}) {
        const ZynDeblockEdgeParams16u params = {plane.data(), 4, kValues, kValues, kValues, kStrengths, bitDepth};
        EXPECT_EQ(zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR(&params), zynStatusOk);
    }
}

}  // namespace
}  // namespace zyn::test
