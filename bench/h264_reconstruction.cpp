/*
 * Registers rows that time H.264 intra prediction alone, then the reconstruction of whole
 * macroblocks from coded levels. The prediction rows share one picture. Each reconstruction row
 * gets its own picture and levels from macroblockRow, which restores the levels before each call
 * and passes on a cursor, the samples and a step. The row adds the mode, mask, quantiser and
 * scales that its export needs.
 */
#include "bench/h264_macroblock.h"

namespace zyn::bench {
namespace {

constexpr int32_t kQP = 28, kAllNeighbours = zynH264HasTop | zynH264HasLeft | zynH264HasTopLeft | zynH264HasTopRight;

// Times call(cursor, samples, step) on fresh levels.
template <class Call>
void macroblockRow(const std::string& name, Call call) {
    const Picture<uint8_t> picture;
    // The three arguments here are what the rows below receive as the pack `plane` and put first
    // in their calls.
    row("h264/reconstruct " + name, [=, levels = H264Levels<int16_t>()]() mutable {
        return call(levels.restored(), picture.data(), uint32_t(picture.step()));
    });
}

const Registration rows([] {
    const Picture<uint8_t> picture;
    // The block is written at the origin, while its neighbours above and to the left lie in the
    // margin. Repeated calls therefore predict from the same samples.
    row("h264/predict 4x4", [=] {
        return zyniPredictIntra_4x4_H264_8u_C1IR(picture.data(), picture.step(), zynH264LumaVerticalRight,
                                                 kAllNeighbours);
    });
    row("h264/predict 16x16, plane", [=] {
        return zyniPredictIntra_16x16_H264_8u_C1IR(picture.data(), picture.step(), zynH264Luma16x16Plane,
                                                   kAllNeighbours);
    });
    row("h264/predict chroma, DC", [=] {
        return zyniPredictIntraChroma8x8_H264_8u_C1IR(picture.data(), picture.step(), zynH264ChromaDC, kAllNeighbours);
    });

    // This is read during static initialisation. The vector is defined in the header, ahead of
    // `rows`, so it is already built, and being const it never moves its 64 values.
    const int16_t* scale = kH264LevelScale.data();
    macroblockRow("inter 4x4, flat", [](auto... plane) {
        return zyniReconstructLumaInterMB_H264_16s8u_C1R(plane..., kH264Coded4x4, kQP);
    });
    macroblockRow("inter 4x4", [=](auto... plane) {
        return zyniReconstructLumaInter4x4MB_H264_16s8u_C1R(plane..., kH264Coded4x4, kQP, scale, 0);
    });
    // The mask 0x9 marks two of the four 8x8 blocks, 2 * 64 = 128 levels. The 4x4 mask has nine
    // bits set, and 9 * 16 = 144 is exactly what H264Levels holds. A mask with more blocks needs a
    // larger kCount.
    macroblockRow("inter 8x8", [=](auto... plane) {
        return zyniReconstructLumaInter8x8MB_H264_16s8u_C1R(plane..., kH264Coded8x8, kQP, scale, 0);
    });
    macroblockRow("intra 4x4", [=](auto... plane) {
        return zyniReconstructLumaIntra4x4MB_H264_16s8u_C1R(plane..., kH264Modes, kH264Coded4x4, kQP, 0, scale, 0);
    });
    macroblockRow("intra 8x8", [=](auto... plane) {
        return zyniReconstructLumaIntra8x8MB_H264_16s8u_C1R(plane..., kH264Modes, kH264Coded8x8, kQP, 0, scale, 0);
    });
    macroblockRow("intra 16x16", [=](auto... plane) {
        return zyniReconstructLumaIntra_16x16MB_H264_16s8u_C1R(plane..., zynH264Luma16x16Plane, kH264Coded4x4, kQP, 0,
                                                               scale, 0);
    });
    // The arguments are named here because the second plane is derived from the first, 32 columns
    // to its right. Both planes read from the one cursor.
    macroblockRow("intra chroma", [=](int16_t** cursor, uint8_t* cb, uint32_t step) {
        constexpr uint32_t kCoded = zynH264CodedCbDC | zynH264CodedCrDC | zynH264CodedCbBlock0 | zynH264CodedCrBlock0;
        return zyniReconstructChromaIntra4x4MB_H264_16s8u_P2R(cursor, cb, cb + 32, step, zynH264ChromaDC, kCoded, kQP,
                                                              kQP, 0, scale, scale, 0);
    });
});

}  // namespace
}  // namespace zyn::bench
