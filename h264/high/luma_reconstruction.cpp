// Reconstruction of the luma of macroblocks of 16-bit samples.
#include "h264/high/plane_record.h"
#include "h264/residual/intra_whole_block.h"

namespace zyn::h264 {
namespace {

using Plane = ZynHighReconstructionPlane;

// `FirstBit` is the first block's place in the mask.
template <int Side, int FirstBit>
ZYN_INLINE ZynStatus reconstructInter(const Plane* plane) {
    if (const ZynStatus status = checkPlanes(kLargestQp, plane)) return status;
    // Moves the first block to bit 0 and drops bits that belong to no block of this size. With
    // FirstBit 1, a mask of 0x0B becomes 0x05, which stands for blocks 0 and 2.
    const uint32_t coded = plane->codedBlockMask >> FirstBit & BlockGrid<Side>::kAll;
    // The prediction is already in place, so without coded blocks the samples and the coefficient
    // cursor stay as they are.
    if (!coded) return zynStatusOk;
    // A bypassed plane takes its coefficients as the residual itself, so neither levelScale nor QP
    // enters into it.
    if (isBypassed(*plane))
        addCodedBlocks(plane->ppCoeffs, rowsOf(*plane), coded, BypassResidual<int32_t, Side>(), rangeOf(*plane));
    else
        addCodedBlocks(plane->ppCoeffs, rowsOf(*plane), coded,
                       TransformedResidual<Wrapping32, Side, Leaves::residual>(plane->levelScale, plane->QP),
                       rangeOf(*plane));
    return zynStatusOk;
}

template <int Side>
[[gnu::noinline]] ZynStatus reconstructBypassedIntra(const Plane& plane, const int32_t* modes, int count,
                                                     uint32_t coded, uint32_t edgeFlags) {
    return reconstructIntraBlocks(plane.ppCoeffs, rowsOf(plane), modes, count, coded, edgeFlags,
                                  BypassResidual<int32_t, Side>(), rangeOf(plane));
}

// The first `count` blocks, of which the first has the bit `firstBit` of the mask.
template <int Side, Leaves Left>
[[gnu::noinline]] ZynStatus reconstructIntra(const Plane* plane, const int32_t* modes, uint32_t edgeFlags, int count,
                                             int firstBit) {
    // checkPlanes() sees only the plane, so the modes need a test of their own.
    if (anyNull(modes)) return zynStatusNullPointer;
    if (const ZynStatus status = checkPlanes(kLargestQp, plane)) return status;
    // Not masked as in reconstructInter(): bits beyond the last block may remain, and `count` sets
    // the limit. There is no early return for zero either, because blocks without a residual must
    // still be predicted.
    const uint32_t coded = plane->codedBlockMask >> firstBit;
    if (isBypassed(*plane)) return reconstructBypassedIntra<Side>(*plane, modes, count, coded, edgeFlags);
    // Prediction and residual go block by block, since a block may be predicted from the finished
    // samples of the one before it.
    return reconstructIntraBlocks(plane->ppCoeffs, rowsOf(*plane), modes, count, coded, edgeFlags,
                                  TransformedResidual<Wrapping32, Side, Left>(plane->levelScale, plane->QP),
                                  rangeOf(*plane));
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

// The mask of a whole macroblock of 4x4 blocks starts at bit 1, while that of 8x8 blocks starts at
// bit 0.
ZynStatus zyniReconstructLumaInter4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane) {
    return reconstructInter<4, 1>(pPlane);
}

ZynStatus zyniReconstructLumaInter8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane) {
    return reconstructInter<8, 0>(pPlane);
}

ZynStatus zyniReconstructLumaIntra4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                           const ZynH264LumaIntraMode* intraModes, uint32_t edgeFlags) {
    return reconstructIntra<4, Leaves::residualOrLoneDc>(pPlane, intraModes, edgeFlags, 16, 1);
}

ZynStatus zyniReconstructLumaIntraHalf4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                               const ZynH264LumaIntraMode* intraModes,
                                                               uint32_t edgeFlags) {
    // Eight blocks make half a macroblock. Their mask starts at bit 0, not at bit 1 as for the
    // sixteen above, so a mask built for one function does not suit the other.
    return reconstructIntra<4, Leaves::residual>(pPlane, intraModes, edgeFlags, 8, 0);
}

ZynStatus zyniReconstructLumaIntra8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                           const ZynH264LumaIntraMode* intraModes, uint32_t edgeFlags) {
    return reconstructIntra<8, Leaves::residualOrLoneDc>(pPlane, intraModes, edgeFlags, 4, 0);
}

ZynStatus zyniReconstructLumaIntraHalf8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                               const ZynH264LumaIntraMode* intraModes,
                                                               uint32_t edgeFlags) {
    // Two 8x8 blocks cover the half, and modes and mask bits count from its first block.
    return reconstructIntra<8, Leaves::residualOrLoneDc>(pPlane, intraModes, edgeFlags, 2, 0);
}

ZynStatus zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                             uint32_t intraMode, uint32_t edgeFlags) {
    using Grid = BlockGrid<4>;
    // Must precede the dereference of pPlane below.
    if (const ZynStatus status = checkPlanes(kLargestQp, pPlane)) return status;
    const Plane& plane = *pPlane;
    const SampleRange<uint16_t> range = rangeOf(plane);
    // The whole macroblock is predicted at once, before any residual is added. An error returns
    // before takeDcBlock() is reached, so no coefficients are consumed.
    if (const ZynStatus status = predictLuma16x16(rowsOf(plane), intraMode, availabilityOf(edgeFlags), range))
        return status;
    // The DC block is taken as an argument, hence before addPlaneResidual() goes on to the other
    // coefficients. Its sixteen levels fill four vectors and are scaled with the plane's own
    // levelScale[0] and QP, without the offset that 4:2:2 chroma has.
    addPlaneResidual<Grid, Leaves::residualOrLoneDc>(plane, takeDcBlock<Grid>(plane), range, [&](const Vectors<4>& dc) {
        return scaleDc32(transformDc4x4<Wrapping32>(dc), plane.levelScale[0], ScaleShifts(plane.QP, kUnitShiftDc));
    });
    return zynStatusOk;
}
