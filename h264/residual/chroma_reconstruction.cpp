// Reconstruction of the 4:2:0 chroma of 8-bit macroblocks.
#include "h264/residual/block_walk.h"
#include "h264/residual/intra_whole_block.h"
#include "h264/residual/macroblock_arguments.h"

namespace zyn::h264 {
namespace {

using Grid = BlockGrid<4, 8, 8>;

// Transforms a DC block, and takes each value f to (f * scale) >> right, saturated.
ZYN_INLINE __m128i ownTransformDequantChromaDC_H264_16s(__m128i levels, int16_t scale, int right) {
    // The products have 32 bits, so the shift works on exact values before the pack saturates
    // them. Nothing is rounded: with scale 13 and right = 1, f = 5 gives 65 >> 1 = 32, and f = -5
    // gives -65 >> 1 = -33.
    const Halves products = multiplyWide16s(transformDc2x2<Saturating16>(levels), splat16(scale));
    const __m128i values = _mm_srai_epi32(products.low, right);
    // A 2x2 block fills just the low four 16-bit lanes. The pack takes two inputs, so the upper
    // half becomes a copy of the lower.
    return pack16s({values, values});
}

// The two ways in which a plane's residual is scaled.

struct Flat {
    int32_t qp;

    ZYN_INLINE bool lacksTable() const { return false; }

    // `dc` is null when the plane has no coded DC block. The lambda goes along so that DC levels
    // are scaled by a rule of their own, apart from the other levels, which need just `qp`.
    ZYN_INLINE void addResidual(int16_t** cursor, Rows<uint8_t> plane, int16_t* dc, uint32_t coded) const {
        const auto scaleDc = [this](Vectors<1> levels) {
            // The table is indexed by the whole QP and not by QP % 6, so the right shift stays 1
            // at every QP.
            return Vectors<1>{ownTransformDequantChromaDC_H264_16s(levels[0], ownH264FlatDequant4x4[qp][0], 1)};
        };
        addResidualWithDc<Grid, FlatResidual<Leaves::residual>>(cursor, plane, dc, coded, {}, scaleDc, qp);
    }
};

struct Scaled {
    int32_t qp;
    const int16_t* levelScale;
    uint8_t transformBypass;

    // A table is required even for a bypassed macroblock, as check() asks this before the bypass
    // is looked at.
    ZYN_INLINE bool lacksTable() const { return anyNull(levelScale); }

    ZYN_INLINE void addResidual(int16_t** cursor, Rows<uint8_t> plane, int16_t* dc, uint32_t coded) const {
        // Decided for each plane, since the QPs may differ. This path takes neither the scale
        // table nor the DC lambda.
        if (isBypassed(transformBypass, qp))
            return addBypassedWithDc<Grid, Leaves::levels>(cursor, plane, dc, coded, {});
        const auto scaleDc = [this](Vectors<1> levels) {
            // With levelScale[0] = 160 and f = 7 the product is 1120. QP 20 gives 20 / 6 = 3,
            // hence a right shift of 2 and 280; QP 36 gives a left shift of 1 and 2240.
            const ScaleShifts shifts(qp, kUnitShiftDc2x2);
            const __m128i values = ownTransformDequantChromaDC_H264_16s(levels[0], levelScale[0], shifts.right);
            // The left shift comes after the saturating pack and works in 16-bit lanes, so high
            // bits that leave a lane are lost instead of saturating.
            return Vectors<1>{_mm_slli_epi16(values, shifts.left)};
        };
        addResidualWithDc<Grid, TransformedResidual<Saturating16, 4, Leaves::residual>>(cursor, plane, dc, coded, {},
                                                                                        scaleDc, levelScale, qp);
    }
};

// The arguments that all chroma exports have.
template <class Scaling>
struct Macroblock {
    // Points at the caller's own pointer, which addResidual() moves past the coefficients it
    // consumes, so that the next macroblock can read on from there.
    int16_t** cursor;
    Rows<uint8_t> cb, cr;
    ZynH264CodedBlockMask mask;
    Scaling cbScaling, crScaling;

    // The prediction must already be in `cb` and `cr`, as the residual is added in place. The
    // early return relies on zynStatusOk being zero.
    ZYN_INLINE ZynStatus reconstructInter() const {
        if (const ZynStatus status = check()) return status;
        return addResidual();
    }

    // Prediction writes the planes and the residual is then added on top, so the two steps cannot
    // change places. If the prediction fails, no coefficients are consumed and the cursor stays
    // where it was. The flags go in twice because both halves share them.
    ZYN_INLINE ZynStatus reconstructIntra(uint32_t mode, uint8_t edgeFlags) const {
        if (const ZynStatus status = check()) return status;
        if (const ZynStatus status = predictChromaPlanes<8>(cb, cr, mode, edgeFlags, edgeFlags)) return status;
        return addResidual();
    }

    ZYN_INLINE ZynStatus reconstructHalves(uint32_t mode, uint8_t upperEdges, uint8_t lowerEdges) const {
        if (const ZynStatus status = check()) return status;
        // Tested ahead of the prediction, so an unsuitable mode is refused before a sample is
        // written.
        if (!isOfferedInHalves<8>(mode)) return zynStatusNeighbourMissing;
        if (const ZynStatus status = predictChromaPlanes<8>(cb, cr, mode, upperEdges, lowerEdges)) return status;
        return addResidual();
    }

    ZYN_INLINE ZynStatus check() const {
        if (anyNullWithCursor(cursor, cb.first, cr.first) || cbScaling.lacksTable() || crScaling.lacksTable())
            return zynStatusNullPointer;
        // The QPs index tables and select shifts later on without a further test. A negative one
        // would become a huge unsigned value in ScaleShifts.
        if (outside(cbScaling.qp, 0, kLargestChromaQp) || outside(crScaling.qp, 0, kLargestChromaQp))
            return zynStatusOutOfRange;
        return zynStatusOk;
    }

    ZYN_INLINE ZynStatus addResidual() const {
        // The coefficients lie in the order Cb DC, Cr DC, Cb blocks, Cr blocks. Both DC blocks are
        // therefore taken through a local pointer, which is written back before the planes use the
        // cursor; otherwise the first coded block would read DC levels.
        int16_t* next = *cursor;
        // An uncoded DC block takes no space in the buffer, so `next` moves only if its bit is
        // set.
        int16_t* cbDc = mask & zynH264CodedCbDC ? takeBlock<Grid::kCount>(next) : nullptr;
        int16_t* crDc = mask & zynH264CodedCrDC ? takeBlock<Grid::kCount>(next) : nullptr;
        *cursor = next;
        // Dividing by a single-bit flag is a right shift that brings the plane's first block to
        // bit 0, and it binds tighter than the &. Were the flag 4, a mask of 0b110100 would give
        // 0b1101: blocks 0, 2 and 3 are coded.
        cbScaling.addResidual(cursor, cb, cbDc, mask / zynH264CodedCbBlock0 & Grid::kAll);
        // Must follow the Cb call, which leaves the cursor at the first Cr coefficient.
        crScaling.addResidual(cursor, cr, crDc, mask / zynH264CodedCrBlock0 & Grid::kAll);
        return zynStatusOk;
    }
};

ZYN_INLINE Macroblock<Flat> flat(int16_t** cursor, uint8_t* cb, uint8_t* cr, uint32_t step, uint32_t mask, int32_t qp) {
    return {cursor, planeOf(cb, step), planeOf(cr, step), mask, {qp}, {qp}};
}

ZYN_INLINE Macroblock<Scaled> scaled(int16_t** cursor, uint8_t* cb, uint8_t* cr, uint32_t step, uint32_t mask,
                                     Scaled cbScaling, Scaled crScaling) {
    return {cursor, planeOf(cb, step), planeOf(cr, step), mask, cbScaling, crScaling};
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniReconstructChromaInterMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                      uint32_t srcDstStep, ZynH264CodedBlockMask codedBlockMask,
                                                      int32_t chromaQP) {
    return flat(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, chromaQP).reconstructInter();
}

ZynStatus zyniReconstructChromaInter4x4MB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                         uint32_t srcDstStep, ZynH264CodedBlockMask codedBlockMask,
                                                         int32_t QPU, int32_t QPV, const ZynH264LevelScale* levelScaleU,
                                                         const ZynH264LevelScale* levelScaleV,
                                                         uint8_t transformBypass) {
    // U and V have their own QP and table but share the bypass flag.
    return scaled(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, {QPU, levelScaleU, transformBypass},
                  {QPV, levelScaleV, transformBypass})
        .reconstructInter();
}

ZynStatus zyniReconstructChromaIntraMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                      uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
                                                      ZynH264CodedBlockMask codedBlockMask, int32_t chromaQP,
                                                      ZynH264EdgeFlags edgeFlags) {
    return flat(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, chromaQP).reconstructIntra(mode, edgeFlags);
}

ZynStatus zyniReconstructChromaIntra4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlags,
    const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV, uint8_t transformBypass) {
    return scaled(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, {QPU, levelScaleU, transformBypass},
                  {QPV, levelScaleV, transformBypass})
        .reconstructIntra(mode, edgeFlags);
}

ZynStatus zyniReconstructChromaIntraHalvesMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                            uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
                                                            ZynH264CodedBlockMask codedBlockMask, int32_t chromaQP,
                                                            ZynH264EdgeFlags edgeFlagsUpper,
                                                            ZynH264EdgeFlags edgeFlagsLower) {
    return flat(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, chromaQP)
        .reconstructHalves(mode, edgeFlagsUpper, edgeFlagsLower);
}

ZynStatus zyniReconstructChromaIntraHalves4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlagsUpper,
    ZynH264EdgeFlags edgeFlagsLower, const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV,
    uint8_t transformBypass) {
    return scaled(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, codedBlockMask, {QPU, levelScaleU, transformBypass},
                  {QPV, levelScaleV, transformBypass})
        .reconstructHalves(mode, edgeFlagsUpper, edgeFlagsLower);
}

// A second exported spelling of the Halves function. It forwards its arguments unchanged, so a
// change of behaviour belongs there.
ZynStatus zyniReconstructChromaIntraHalfsMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                           uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
                                                           ZynH264CodedBlockMask codedBlockMask, int32_t chromaQP,
                                                           ZynH264EdgeFlags edgeFlagsUpper,
                                                           ZynH264EdgeFlags edgeFlagsLower) {
    return zyniReconstructChromaIntraHalvesMB_H264_16s8u_P2R(ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, mode,
                                                             codedBlockMask, chromaQP, edgeFlagsUpper, edgeFlagsLower);
}

ZynStatus zyniReconstructChromaIntraHalfs4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlagsUpper,
    ZynH264EdgeFlags edgeFlagsLower, const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV,
    uint8_t transformBypass) {
    return zyniReconstructChromaIntraHalves4x4MB_H264_16s8u_P2R(
        ppCoeffs, pSrcDstU, pSrcDstV, srcDstStep, mode, codedBlockMask, QPU, QPV, edgeFlagsUpper, edgeFlagsLower,
        levelScaleU, levelScaleV, transformBypass);
}
