/*
 * Registers rows that time the reconstruction of H.264 High macroblocks, inter and intra, luma and
 * chroma. For each call macroblockRow restores the levels and wraps them with a picture in two
 * plane records. The rows then pass on either the first record or both, so one helper serves luma
 * and chroma exports.
 */
#include "bench/h264_macroblock.h"

namespace zyn::bench {
namespace {

// Times call(records) on fresh levels. Luma uses only the first record.
template <class Record = ZynHighReconstructionPlane, class Call>
void macroblockRow(const std::string& name, ZynH264CodedBlockMask mask, Call call) {
    using Sample = std::remove_pointer_t<decltype(Record::pSrcDst)>;
    using Coeff = std::conditional_t<sizeof(Sample) == 1, int16_t, int32_t>;
    const Picture<Sample> picture;
    // `row` copies this lambda together with `levels`. That is harmless, because restored() points
    // the cursor into the current object's own scratch array on each call.
    row("h264 high/" + name, [=, levels = H264Levels<Coeff>()]() mutable {
        const Record first{
            levels.restored(), picture.data(), picture.stepInSamples(), mask, 36, kH264LevelScale.data(), 0, 10};
        // The copy keeps the cursor of `first`, so both planes draw on one run of levels. The
        // second plane starts 32 samples to the right, clear of a block 16 wide.
        Record second = first;
        second.pSrcDst += 32;
        const Record* both[] = {&first, &second};
        return call(both);
    });
}

const Registration rows([] {
    macroblockRow("inter 4x4", kH264Coded4x4,
                  [](auto planes) { return zyniReconstructLumaInter4x4_H264High_32s16u_IP1R(*planes); });
    macroblockRow("inter 8x8", kH264Coded8x8,
                  [](auto planes) { return zyniReconstructLumaInter8x8_H264High_32s16u_IP1R(*planes); });
    macroblockRow("intra 4x4", kH264Coded4x4,
                  [](auto planes) { return zyniReconstructLumaIntra4x4_H264High_32s16u_IP1R(*planes, kH264Modes, 0); });
    macroblockRow("intra 8x8", kH264Coded8x8,
                  [](auto planes) { return zyniReconstructLumaIntra8x8_H264High_32s16u_IP1R(*planes, kH264Modes, 0); });
    macroblockRow("intra 16x16", kH264Coded4x4, [](auto planes) {
        return zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R(*planes, zynH264Luma16x16Plane, 0);
    });
    macroblockRow("intra chroma 4:2:0", kH264Coded4x4, [](auto planes) {
        return zyniReconstructChromaIntra4x4_H264High_32s16u_IP2R(planes, zynH264ChromaDC, 0);
    });
    macroblockRow("intra chroma 4:2:2", kH264Coded4x4, [](auto planes) {
        return zyniReconstructChroma422Intra4x4_H264High_32s16u_IP2R(planes, zynH264ChromaDC, 0, 256, 256);
    });
    // The 8-bit record has samples of one byte, which makes Coeff int16_t and so matches the 16s8u
    // export.
    macroblockRow<ZynHighReconstructionPlane8u>("intra chroma 4:2:2, 8-bit", kH264Coded4x4, [](auto planes) {
        return zyniReconstructChroma422Intra4x4_H264High_16s8u_IP2R(planes, zynH264ChromaDC, 0, 256, 256);
    });
});

}  // namespace
}  // namespace zyn::bench
