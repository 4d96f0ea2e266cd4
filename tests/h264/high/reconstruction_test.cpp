/*
 * Runs the High profile reconstruction functions on macroblocks from a shared model and has their
 * results checked there. A form names the block layout, the prediction and the overflow rule;
 * expectReconstructs passes a cursor and a macroblock to a lambda, which turns them into the
 * library's records and calls the function with the arguments that its kind takes. Two tests at
 * the end build their records by hand, for separate chroma cursors and for extreme bit depths.
 */
#include "tests/h264/residual/macroblock_model.h"

namespace zyn::test {
namespace {

using enum Blocks;
using enum Prediction;
using enum Leaves;

template <class Sample>
using Record = std::conditional_t<sizeof(Sample) == 1, ZynHighReconstructionPlane8u, ZynHighReconstructionPlane>;

// A depth that should not be read is wrong, and a bypass flag is set only in its high bits.
template <class Sample, class Coeff>
Record<Sample> recordOf(const Form& form, const Macroblock<Sample>& mb, int index, Coeff** cursor) {
    // The record borrows the picture and the scales, so the macroblock must outlive the call.
    const auto& plane = mb.planes[index];
    // The flag 1 << 16 has its low 16 bits clear, so code that narrowed it would miss the bypass.
    // The real depth goes into plane 0 of 16-bit pictures, and the other records get 3, which
    // shows if a function reads their depth.
    return {cursor,
            plane.picture.data(),
            plane.picture.stepInSamples(),
            mb.maskOf(form, index),
            plane.qp,
            plane.levelScale.data(),
            plane.bypass ? 1u << 16 : 0,
            index == 0 && sizeof(Sample) == 2 ? mb.bitDepth : 3u};
}

// Kind and Mode are template arguments because the signatures differ: the branches that do not
// apply are discarded and need not compile for the given function.
template <Blocks Kind, Prediction Mode, class Function>
void expectLuma(Function function, Leaves leaves, int line = __builtin_LINE()) {
    const Form form{Kind, Mode, leaves, Overflow::wraps32};
    const auto call = [&](int32_t** cursor, const Macroblock<uint16_t>& mb) {
        const ZynHighReconstructionPlane record = recordOf(form, mb, 0, cursor);
        if constexpr (Mode == inter)
            return function(&record);
        else if constexpr (Kind == luma16x16)
            return function(&record, mb.modes[0], mb.edges);
        else
            return function(&record, mb.modes.data(), mb.edges);
    };
    expectReconstructs<uint16_t>(form, call, line);
}

template <class Sample, Blocks Kind, Prediction Mode, class Function>
void expectChroma(Function function, int line = __builtin_LINE()) {
    // The overflow rule follows the sample type: 8-bit functions take 16-bit coefficients and get
    // wrapsTerms, the others wraps32.
    const Form form{Kind, Mode, residual, sizeof(Sample) == 1 ? Overflow::wrapsTerms : Overflow::wraps32};
    const auto call = [&](auto** cursor, const Macroblock<Sample>& mb) {
        // Both records point to the same cursor, so the levels of cr follow those of cb in one
        // stream.
        const Record<Sample> cb = recordOf(form, mb, 0, cursor), cr = recordOf(form, mb, 1, cursor);
        const Record<Sample>* both[] = {&cb, &cr};
        // Appends the DC scales, which the 4:2:2 functions take last, one for each plane. For
        // 4:2:0 the pack is empty.
        const auto withScales = [&](auto... scales) {
            // Exactly one of the three conditions holds for a given mode, so the lambda has one
            // return type.
            if constexpr (Mode == inter) return function(both, scales...);
            if constexpr (Mode == intra) return function(both, mb.modes[0], mb.edges, scales...);
            if constexpr (Mode == intraHalf) return function(both, mb.modes[0], mb.edges, mb.lowerEdges, scales...);
        };
        if constexpr (Kind == chroma422)
            return withScales(mb.planes[0].dcScale, mb.planes[1].dcScale);
        else
            return withScales();
    };
    expectReconstructs<Sample>(form, call, line);
}

TEST(H264High, InterLuma) {
    expectLuma<luma4x4, inter>(zyniReconstructLumaInter4x4_H264High_32s16u_IP1R, residual);
    expectLuma<luma8x8, inter>(zyniReconstructLumaInter8x8_H264High_32s16u_IP1R, residual);
}

TEST(H264High, IntraLuma) {
    expectLuma<luma4x4, intra>(zyniReconstructLumaIntra4x4_H264High_32s16u_IP1R, residualOrLoneDc);
    expectLuma<luma4x4, intraHalf>(zyniReconstructLumaIntraHalf4x4_H264High_32s16u_IP1R, residual);
    expectLuma<luma8x8, intra>(zyniReconstructLumaIntra8x8_H264High_32s16u_IP1R, residualOrLoneDc);
    expectLuma<luma8x8, intraHalf>(zyniReconstructLumaIntraHalf8x8_H264High_32s16u_IP1R, residualOrLoneDc);
    expectLuma<luma16x16, intra>(zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R, residualOrLoneDc);
}

TEST(H264High, Chroma420) {
    expectChroma<uint16_t, chroma420, inter>(zyniReconstructChromaInter4x4_H264High_32s16u_IP2R);
    expectChroma<uint16_t, chroma420, intra>(zyniReconstructChromaIntra4x4_H264High_32s16u_IP2R);
    expectChroma<uint16_t, chroma420, intraHalf>(zyniReconstructChromaIntraHalf4x4_H264High_32s16u_IP2R);
}

TEST(H264High, Chroma422) {
    expectChroma<uint16_t, chroma422, inter>(zyniReconstructChroma422Inter4x4_H264High_32s16u_IP2R);
    expectChroma<uint16_t, chroma422, intra>(zyniReconstructChroma422Intra4x4_H264High_32s16u_IP2R);
    expectChroma<uint16_t, chroma422, intraHalf>(zyniReconstructChroma422IntraHalf4x4_H264High_32s16u_IP2R);
    expectChroma<uint8_t, chroma422, inter>(zyniReconstructChroma422Inter4x4_H264High_16s8u_IP2R);
    expectChroma<uint8_t, chroma422, intra>(zyniReconstructChroma422Intra4x4_H264High_16s8u_IP2R);
    expectChroma<uint8_t, chroma422, intraHalf>(zyniReconstructChroma422IntraHalf4x4_H264High_16s8u_IP2R);
}

TEST(H264High, ChromaPlanesMayHaveCursorsOfTheirOwn) {
    const Buffer<int16_t> levelScale(std::vector<int16_t>(16, 16));
    const Plane<uint16_t> cb(8, 8), cr(8, 8);
    // The cb stream holds just its four DC levels. The cr stream has sixteen more for the block
    // that its mask adds, so the two cursors must advance by different amounts.
    const Buffer<int32_t> cbLevels(4), crLevels(4 + 16);
    // 64 * 16 is 1024; a QP of 24 shifts it left by 24 / 6 = 4 to 16384, and the shift right by 5
    // leaves 512.
    cbLevels[0] = 64;   // scales to 512 in all four blocks
    crLevels[0] = 128;  // to 1024
    int32_t *cbCursor = cbLevels.data(), *crCursor = crLevels.data();
    const ZynHighReconstructionPlane first{&cbCursor, cb.data(), 8, 1, 24, levelScale.data(), 0, 10};
    // Bit 0 of the mask announces the DC levels and bit 2 one coded block. The levels of that
    // block are zero, so cr stays flat although they are consumed.
    const ZynHighReconstructionPlane second{&crCursor, cr.data(), 8, 1 | 4, 24, levelScale.data(), 0, 10};
    const ZynHighReconstructionPlane* both[] = {&first, &second};
    ASSERT_EQ(zyniReconstructChromaInter4x4_H264High_32s16u_IP2R(both), zynStatusOk);
    // The inverse transform rounds with (512 + 32) >> 6 = 8, and for cr (1024 + 32) >> 6 gives 16.
    EXPECT_TRUE(matches(cb, [](int, int) { return 8; }));
    EXPECT_TRUE(matches(cr, [](int, int) { return 16; }));
    // Each cursor must stop right after its own levels, 4 for cb and 20 for cr.
    EXPECT_EQ(cbCursor, cbLevels.data() + cbLevels.size());
    EXPECT_EQ(crCursor, crLevels.data() + crLevels.size());
}

// Such depths have no defined result, but the sanitizers watch the shifts.
TEST(H264High, SurvivesAnyBitDepth) {
    const Buffer<int16_t> levelScale(std::vector<int16_t>(16, 16));
    // Each QP must pass the range check, or the shifts would not be reached. The limit grows by 6
    // for each bit of depth: 63 at 10 bits becomes 63 + 6 * 22 = 195 at 32.
    for (const auto& [bitDepth, qp] : {std::pair{0u, 0}, {32u, 195}, {1u << 28, 1 << 30}}) {
        const Plane<uint16_t> luma(16, 16);
        const Buffer<int32_t> levels(std::vector<int32_t>(32, 1));
        int32_t* cursor = levels.data();
        const ZynHighReconstructionPlane record{&cursor, luma.data(), 16, 3, qp, levelScale.data(), 0, bitDepth};
        // Checks the status alone, as there are no expected samples to compare with.
        EXPECT_EQ(zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R(&record, zynH264Luma16x16DC, 0xFF), zynStatusOk);
    }
}

}  // namespace
}  // namespace zyn::test
