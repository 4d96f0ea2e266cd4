/*
 * Registers rows that time H.264 entropy coding, forward transforms with quantisation, and the
 * inverse path back to samples. The entropy rows work on one hand-made block, given to the reader
 * as bits and to the splitter as coefficients. The transform rows share a few buffers, since
 * copies of a picture share samples: forward rows write into the same `to` and `wideTo` that the
 * inverse rows take their input from. The rows are registered when the objects at the end are
 * initialised, and the calls run later.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

constexpr int kQP = 28;

void addEntropyRows() {
    row("h264/Exp-Golomb code", [] {
        // The stream begins 000010101, the Exp-Golomb code of 20: four zeros, then 10101, which is
        // 21, less 1. The pointer and the offset are locals, so each call starts again at the top
        // bit, 31.
        static uint32_t stream[] = {0x0A800000, 0};
        uint32_t* word = stream;
        int32_t offset = 31, value = 0;
        return zyniDecodeExpGolombOne_H264_1u32s(&word, &offset, &value, 1);
    });

    // One block of five coefficients. Each table holds only the codes that this block needs.
    static constexpr int32_t kScan[] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
    // The first entry is the number of bits to look up, here 1, and that bit selects one of the
    // next two. A token bit of 0 gives five coefficients with three trailing ones, a zeros bit of
    // 1 gives 3, and a run bit of 0 gives a run of 1.
    static constexpr ZynVlcTable kToken[] = {1, (5 * 256 + 3) << 8, 0}, kZeros[] = {1, 0, 3 << 8},
                                 kRun[] = {1, 1 << 8, 0};
    // Static, because the rows run after this function has returned and their lambdas capture
    // nothing. `runs` is indexed by the zeros still to place, at most 3 here, and `zeros` by the
    // number of coefficients, 5. The null slots are ones that this block does not reach.
    static const ZynVlcTable *tokens[] = {kToken, kToken, kToken}, *runs[] = {nullptr, kRun, kRun, kRun};
    static const ZynVlcTable* zeros[] = {nullptr, nullptr, nullptr, nullptr, nullptr, kZeros};
    row("h264/CAVLC read 4x4", [] {
        // Fourteen bits, shifted by 18 to the top of the word. They are the token 0, the signs 011
        // for 1, -1, -1, the levels 1 and 0010 for 1 and 3, the zeros 1 for 3, and the runs 0, 1,
        // 1, 0 for 1, 0, 0, 1.
        static uint32_t stream[] = {0b0'011'1'0010'1'0'1'1'0u << 18, 0};
        uint32_t* word = stream;
        int32_t offset = 31;
        int16_t count = 0, block[16], *cursor = block;
        return zyniDecodeCAVLCCoeffs_H264_1u16s(&word, &offset, &count, &cursor, 0, 16, tokens, zeros, runs, kScan);
    });
    row("h264/CAVLC split 4x4", [] {
        // The block that the stream above codes, in raster order. Along kScan it reads 0, 3, 0, 1,
        // -1, -1, 0, 1: five coefficients, and three zeros before the last of them.
        static constexpr int16_t kBlock[16] = {0, 3, -1, 0, 0, -1, 1, 0, 1};
        uint8_t ones = 0, signs = 0, count = 0, totalZeros = 0, runsBefore[15];
        int16_t levels[16];
        return zyniEncodeCoeffsCAVLC_H264_16s(kBlock, 0, kScan, 15, &ones, &signs, &count, &totalZeros, levels,
                                              runsBefore);
    });
}

// Rows that work in place run on what they leave behind; no kernel here branches on it.
void addTransformRows() {
    const Picture<int16_t> from(64, 1, Shape::noise, -40, 40), to(64, 1), scan(64, 1, Shape::noise, 0, 15),
        scale(64, 1, Shape::noise, 200, 800);
    const Picture<int32_t> wideFrom(64, 1, Shape::noise, -160, 160), wideTo(64, 1);
    const Picture<uint8_t> samples;
    const Picture<uint16_t> deep;
    // Static, so that their addresses outlive this function. Captured copies would be const in
    // these lambdas and could not be written.
    static int32_t count, last;

    row("h264/transform 4x4", [=] { return zyniTransformResidual4x4Fwd_H264_16s_C1(from.data(), to.data()); });
    row("h264/transform 8x8", [=] { return zyniTransformFwdLuma8x8_H264_16s_C1(from.data(), to.data()); });
    row("h264/transform 8x8, deep", [=] { return zyniTransformFwdLuma8x8_H264_16s32s_C1(from.data(), wideTo.data()); });
    row("h264/quantise 4x4", [=] {
        return zyniQuantizeResidual4x4Fwd_H264_16s_C1(from.data(), to.data(), &count, &last, nullptr, scan.data(), kQP,
                                                      1);
    });
    row("h264/transform and quantise 4x4", [=] {
        return zyniTransformQuantFwd4x4_H264_16s_C1(from.data(), to.data(), kQP, &count, 1, scan.data(), &last,
                                                    nullptr);
    });
    row("h264/transform and quantise 4x4, deep", [=] {
        return zyniTransformQuantFwd4x4_H264_16s32s_C1(from.data(), wideTo.data(), kQP, &count, 1, scan.data(), &last,
                                                       nullptr);
    });
    row("h264/transform and quantise luma DC", [=] {
        return zyniTransformQuantFwdLumaDC4x4_H264_16s_C1I(to.data(), to.data(16), kQP, &count, 1, scan.data(), &last,
                                                           nullptr);
    });
    row("h264/transform and quantise chroma DC", [=] {
        return zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I(to.data(), to.data(16), kQP, &count, 1, 1, nullptr);
    });
    row("h264/quantise 8x8", [=] {
        // The 8x8 exports take the quotient kQP / 6, here 28 / 6 = 4, and a table of 64 scales,
        // one for each coefficient.
        return zyniQuantLuma8x8_H264_16s_C1(from.data(), to.data(), kQP / 6, 1, scan.data(), scale.data(), &count,
                                            &last);
    });
    row("h264/quantise 8x8, deep", [=] {
        return zyniQuantLuma8x8_H264_32s_C1(wideFrom.data(), wideTo.data(), kQP / 6, 1, scan.data(), scale.data(),
                                            &count, &last);
    });

    row("h264/dequantise luma DC",
        [=] { return zyniTransformQuantInvLumaDC4x4_H264_16s_C1I(to.data(), kQP, nullptr); });
    row("h264/dequantise 8x8", [=] { return zyniQuantLuma8x8Inv_H264_16s_C1I(to.data(), kQP / 6, scale.data()); });
    row("h264/reconstruct one 4x4", [=] {
        // The two places in the picture are 16 columns apart, so the 4x4 blocks there do not
        // overlap.
        return zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(samples.data(), samples.step(), to.data(), nullptr,
                                                             samples.data(16), samples.step(), kQP, 1, nullptr);
    });
    row("h264/reconstruct one 4x4, deep", [=] {
        return zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(deep.data(), deep.step(), wideTo.data(), nullptr,
                                                             deep.data(16), deep.step(), kQP, 1, 10, nullptr);
    });
    row("h264/reconstruct one SP 4x4", [=] {
        return zyniDequantTransformResidual_SISP_H264_16s_C1I(to.data(), from.data(), nullptr, 1, kQP, kQP, 0);
    });
    row("h264/inverse transform 8x8", [=] {
        return zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R(samples.data(), samples.step(), from.data(),
                                                             samples.data(16), samples.step());
    });
    row("h264/inverse transform 8x8, deep", [=] {
        return zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R(deep.data(), deep.step(), wideTo.data(), deep.data(16),
                                                              deep.step(), 10);
    });
}

const Registration entropyRows(addEntropyRows), transformRows(addTransformRows);

}  // namespace
}  // namespace zyn::bench
