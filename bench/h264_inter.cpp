/*
 * Registers rows that time H.264 inter prediction: interpolation at fractional positions,
 * interpolation by motion vector, border extension, averaging and weighting, for 8-bit and deeper
 * samples. Blocks are read from and written to pictures whose margins leave room for filters that
 * reach past the block. Parameter records hold bare pointers, so a row either builds its record
 * inside the call or captures the pictures next to it.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

constexpr ZynSize kFrame{64, 64}, kMacroblock{16, 16}, kChromaBlock{8, 8};

// A block at (8, 8), with the same vector in both directions.
ZynBlockInterpolationParams blockParams(const Picture<uint8_t>& from, const Picture<uint8_t>& to, ZynSize size,
                                        int32_t vector) {
    // The two planes of a pair lie in one picture, 16 columns apart, which is enough to keep 8x8
    // chroma blocks from overlapping.
    return {{from.data(), from.data(16, 0)},
            from.step(),
            {to.data(), to.data(16, 0)},
            to.step(),
            kFrame,
            size,
            8,
            8,
            vector,
            vector};
}

void addInterpolationRows() {
    const Picture<uint8_t> from, to;
    // Offsets in quarter samples. At (1, 2) the value is an average with the centre half sample,
    // which needs filtering both across and down.
    const struct {
        const char* name;
        int dx, dy;
    } positions[] = {{"across", 1, 0}, {"down", 0, 1}, {"diagonal", 1, 3}, {"beside the centre", 1, 2}};
    for (const int side : {16, 8, 4}) {
        for (const auto& position : positions) {
            // `position` is a reference into a local array, but [=] copies the element itself, so
            // the row does not depend on the array.
            row("h264 inter/luma " + std::to_string(side) + "x" + std::to_string(side) + ", " + position.name, [=] {
                return zyniInterpolateLuma_H264_8u_C1R(from.data(), from.step(), to.data(), to.step(), position.dx,
                                                       position.dy, {side, side});
            });
        }
    }
    row("h264 inter/luma 16x16 past the top", [=] {
        return zyniInterpolateLumaTop_H264_8u_C1R(from.data(), from.step(), to.data(), to.step(), 1, 1, 3, kMacroblock);
    });
    row("h264 inter/chroma 8x8", [=] {
        return zyniInterpolateChroma_H264_8u_C1R(from.data(), from.step(), to.data(), to.step(), 3, 5, kChromaBlock);
    });
    row("h264 inter/interleaved chroma 8x8", [=] {
        return zyniInterpolateChroma_H264_8u_C2P2R(from.data(), from.step(), to.data(), to.data(16, 0), to.step(), 3, 5,
                                                   kChromaBlock);
    });
    // Luma vectors count quarter samples: 5 is 1.25, which keeps a 16x16 block at 8 inside the
    // frame, while -101 is -25.25 and moves its start to -17.25. Chroma vectors count eighths, so
    // -101 is -12.625 and the start is -4.625, also outside.
    for (const int vector : {5, -101}) {
        const std::string where = vector > 0 ? " by vector, inside" : " by vector, padded";
        const auto luma = blockParams(from, to, kMacroblock, vector),
                   chroma = blockParams(from, to, kChromaBlock, vector);
        // The pictures are captured by name because the record only points into them. With [=] the
        // lambda would take just `luma`, and the samples would be freed once this function
        // returned.
        row("h264 inter/luma 16x16" + where, [from, to, luma] { return zyniInterpolateLumaBlock_H264_8u_P1R(&luma); });
        row("h264 inter/chroma 8x8" + where,
            [from, to, chroma] { return zyniInterpolateChromaBlock_H264_8u_P2R(&chroma); });
    }
    row("h264 inter/borders of 64x64", [=] {
        // The border of 32 equals Picture::kMargin, so it fills the margin exactly. A wider one
        // would write outside the allocation.
        return zyniExpandPlane_H264_8u_C1R(to.data(), kFrame.width, kFrame.height, to.step(), 32, zynH264Frame);
    });
}

void addCombiningRows() {
    const Picture<uint8_t> a, b, to;
    const int32_t step = to.step();
    row("h264 inter/average 16x16",
        [=] { return zyniInterpolateBlock_H264_8u_P2P1R(a.data(), b.data(), to.data(), 16, 16, step); });
    // The weights 21 and 43 add up to 64, as implicit weights in H.264 do.
    row("h264 inter/implicit weights 16x16", [=] {
        return zyniBiDirWeightBlockImplicit_H264_8u_P2P1R(a.data(), b.data(), to.data(), step, step, 21, 43,
                                                          kMacroblock);
    });
    row("h264 inter/explicit weights 16x16", [=] {
        return zyniBiDirWeightBlock_H264_8u_P2P1R(a.data(), b.data(), to.data(), step, step, 5, 30, 2, 35, -1,
                                                  kMacroblock);
    });
    // Works in place on `to`, so each call weights what the last one left.
    row("h264 inter/one-way weight 16x16",
        [=] { return zyniUniDirWeightBlock_H264_8u_C1R(to.data(), step, 5, 30, 2, kMacroblock); });
}

void addDeepRows() {
    const Picture<uint16_t> a, b, to;
    const int32_t step = to.stepInSamples();
    // The pictures hold values from 0 to 255 at either depth; only the depth that is passed
    // differs.
    for (const int bitDepth : {10, 14}) {
        row("h264 inter/luma 16x16, " + std::to_string(bitDepth) + " bits", [=] {
            const ZynFrameInterpolationParams16u params{a.data(), step, to.data(), step, 2, 1, kMacroblock, bitDepth};
            return zyniInterpolateLuma_H264_16u_C1R(&params);
        });
    }
    row("h264 inter/deep chroma 8x8", [=] {
        const ZynFrameInterpolationParams16u params{a.data(), step, to.data(), step, 3, 5, kChromaBlock, 10};
        return zyniInterpolateChroma_H264_16u_C1R(&params);
    });
    // Built once for two rows, so both must capture `a`, `b` and `to` to keep its pointers valid.
    const ZynBiPredictionParams16u both{a.data(), step, b.data(), step, to.data(), step, kMacroblock, 10};
    row("h264 inter/deep average 16x16", [a, b, to, both] { return zyniBidir_H264_16u_P2P1R(&both); });
    // 8 and -4 are four times the 2 and -1 of the 8-bit row, in step with the wider range of ten
    // bits.
    row("h264 inter/deep explicit weights 16x16",
        [a, b, to, both] { return zyniBidirWeight_H264_16u_P2P1R(&both, 5, 30, 8, 35, -4); });
}

const Registration rows([] {
    addInterpolationRows();
    addCombiningRows();
    addDeepRows();
});

}  // namespace
}  // namespace zyn::bench
