/** H.264 macroblock reconstruction at high bit depths and for 4:2:2 chroma. */
#ifndef ZYNVC_H264_HIGH_H
#define ZYNVC_H264_HIGH_H

#include "reconstruction.h"

#ifdef __cplusplus
extern "C" {
#endif

/** One plane of one macroblock, of 16-bit samples. The functions only read the record itself. */
typedef struct ZynHighReconstructionPlane {
    int32_t** ppCoeffs; /**< *ppCoeffs points to the next coded block, and moves past those consumed */
    uint16_t* pSrcDst;  /**< the first sample of the macroblock, or of its half */
    int32_t srcDstStep; /**< in SAMPLES, and at least 1 */
    ZynH264CodedBlockMask codedBlockMask; /**< in the layout that each function gives; other bits are ignored */
    int32_t QP;                           /**< QP'Y or QP'C: it includes 6 * (bitDepth - 8) */
    const ZynH264LevelScale* levelScale;  /**< for QP % 6: 16 entries, or 64 for 8x8 blocks */
    uint32_t transformBypass;             /**< takes effect only at QP 0 */
    uint32_t bitDepth;                    /**< the caller guarantees 1..16; it is not checked */
} ZynHighReconstructionPlane;

/** The same record for 8-bit samples. */
typedef struct ZynHighReconstructionPlane8u {
    int16_t** ppCoeffs;
    uint8_t* pSrcDst;
    int32_t srcDstStep;
    ZynH264CodedBlockMask codedBlockMask;
    int32_t QP;
    const ZynH264LevelScale* levelScale;
    uint32_t transformBypass;
    uint32_t bitDepth; /**< not read: the depth is 8, also for the limit of the QP */
} ZynHighReconstructionPlane8u;

/* These functions dequantise and transform the coded blocks of a macroblock and add them to its prediction, in place,
 * clipping to 0..2^bitDepth - 1. Inter functions find the prediction in the picture; intra functions first form it,
 * even if no block is coded. Modes, edge flags, halves and the neighbours that are read are as in reconstruction.h.
 *  - Levels are in raster order. A consumed block is left holding its residual, and a DC block its transformed and
 *    scaled values. Where a DC block is sent apart, the first value of each 4x4 block is ignored.
 *  - Under bypass coefficients are added as they stand and are not overwritten, except that a value of a DC block
 *    replaces the first of its 4x4 block; it reaches only that block's first sample. The residual is not accumulated
 *    along the vertical and horizontal intra modes (8.5.15): a decoder of lossless streams does that before the call.
 *  - Levels that no conforming stream holds are safe: the arithmetic wraps to the width of the coefficients. A residual
 *    is limited to the magnitude 2^bitDepth - 1 before it is added.
 *
 * All check these first, in this order, and then write nothing:
 *  @retval zynStatusNullPointer  an argument, a record, a pointer in a record, or *ppCoeffs is null.
 *  @retval zynStatusStepError    a step is below 1.
 *  @retval zynStatusOutOfRange   a QP is negative or above 51 + 6 * (bitDepth - 8); for chroma, 39 in place of 51. */

/** Inter luma. 4x4 blocks have the mask bits 1..16, in decoding order; 8x8 blocks have the bits 0..3. */
ZYN_API ZynStatus zyniReconstructLumaInter4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane);
ZYN_API ZynStatus zyniReconstructLumaInter8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane);

/** Intra 4x4 luma: 16 modes in decoding order and mask bits 1..16, or for a 16x8 half 8 modes and bits 0..7.
 *  A block reads only the groups that its mode uses and that are there. A missing top-right group repeats the last
 *  sample of the top, and any other missing group counts as 2^(bitDepth - 1).
 *  In a block without AC levels the whole form leaves the scaled DC and zeros.
 *  @retval zynStatusOutOfRange       also: a mode is outside 0..8, which is found only when its block comes. The blocks
 *                                    before it are then done and their levels overwritten, but *ppCoeffs has not moved.
 *  @retval zynStatusWarnNoNeighbour  all is done, but a mode other than DC lacked its top, left or top-left. */
ZYN_API ZynStatus zyniReconstructLumaIntra4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                                   const ZynH264LumaIntraMode* intraModes,
                                                                   uint32_t edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaIntraHalf4x4_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                                       const ZynH264LumaIntraMode* intraModes,
                                                                       uint32_t edgeFlags);

/** Intra 8x8 luma: 4 modes and mask bits 0..3, or for a 16x8 half 2 modes and bits 0..1. Bad modes and missing
 *  neighbours are treated as for 4x4 blocks, but there is no warning, and any group that is there may be read.
 *  In a block without AC levels both forms leave the scaled DC and zeros. */
ZYN_API ZynStatus zyniReconstructLumaIntra8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                                   const ZynH264LumaIntraMode* intraModes,
                                                                   uint32_t edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaIntraHalf8x8_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                                       const ZynH264LumaIntraMode* intraModes,
                                                                       uint32_t edgeFlags);

/** Intra 16x16 luma under a ZynH264Intra16x16Mode. Mask bit 0 is the DC block, and bits 1..16 are the 4x4 blocks. A
 *  coded block without AC levels is left holding its scaled DC and zeros.
 *  @retval zynStatusOutOfRange        also: the mode is above 3.
 *  @retval zynStatusNeighbourMissing  the mode needs a missing neighbour; nothing is written. */
ZYN_API ZynStatus zyniReconstructLumaIntra16x16_H264High_32s16u_IP1R(const ZynHighReconstructionPlane* pPlane,
                                                                     uint32_t intraMode, uint32_t edgeFlags);

/* The chroma functions take two records, Cb and Cr. The bitDepth of the Cb record holds for both. In each mask bit 0
 * is the plane's DC block, and its 4x4 blocks follow in raster order. The records may share a cursor: blocks are
 * consumed in the order Cb DC, Cr DC, Cb 4x4, Cr 4x4. */

/** Inter 4:2:0 chroma: 8x8 samples, a DC block of 4 values, and mask bits 0..4. */
ZYN_API ZynStatus zyniReconstructChromaInter4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes);

/** Inter 4:2:2 chroma: 8x16 samples, a DC block of 4 rows of 2 values, and mask bits 0..8. levelScaleDcU and
 *  levelScaleDcV are each plane's first level scale for (QP + 3) % 6. */
ZYN_API ZynStatus zyniReconstructChroma422Inter4x4_H264High_32s16u_IP2R(
    const ZynHighReconstructionPlane* const* ppPlanes, int32_t levelScaleDcU, int32_t levelScaleDcV);
ZYN_API ZynStatus zyniReconstructChroma422Inter4x4_H264High_16s8u_IP2R(
    const ZynHighReconstructionPlane8u* const* ppPlanes, int32_t levelScaleDcU, int32_t levelScaleDcV);

/** Intra chroma: predicts both planes under a ZynH264ChromaIntraMode, then goes on as the inter functions.
 *  @retval zynStatusOutOfRange        also: the mode is above 3.
 *  @retval zynStatusNeighbourMissing  the mode needs a missing neighbour; nothing is written. */
ZYN_API ZynStatus zyniReconstructChromaIntra4x4_H264High_32s16u_IP2R(const ZynHighReconstructionPlane* const* ppPlanes,
                                                                     uint32_t chromaMode, uint32_t edgeFlags);
ZYN_API ZynStatus zyniReconstructChroma422Intra4x4_H264High_32s16u_IP2R(
    const ZynHighReconstructionPlane* const* ppPlanes, uint32_t chromaMode, uint32_t edgeFlags, int32_t levelScaleDcU,
    int32_t levelScaleDcV);
ZYN_API ZynStatus zyniReconstructChroma422Intra4x4_H264High_16s8u_IP2R(
    const ZynHighReconstructionPlane8u* const* ppPlanes, uint32_t chromaMode, uint32_t edgeFlags, int32_t levelScaleDcU,
    int32_t levelScaleDcV);

/** The same for an MBAFF macroblock whose halves have different left neighbours. edgeFlagsUpper gives the top and the
 *  left of the upper half, edgeFlagsLower only the left of the lower half. 4:2:0 offers the DC and vertical modes, but
 *  4:2:2 only DC: for vertical, call the function above.
 *  @retval zynStatusNeighbourMissing  the mode is not offered, or is vertical without the top; nothing is written. */
ZYN_API ZynStatus zyniReconstructChromaIntraHalf4x4_H264High_32s16u_IP2R(
    const ZynHighReconstructionPlane* const* ppPlanes, uint32_t chromaMode, uint32_t edgeFlagsUpper,
    uint32_t edgeFlagsLower);
ZYN_API ZynStatus zyniReconstructChroma422IntraHalf4x4_H264High_32s16u_IP2R(
    const ZynHighReconstructionPlane* const* ppPlanes, uint32_t chromaMode, uint32_t edgeFlagsUpper,
    uint32_t edgeFlagsLower, int32_t levelScaleDcU, int32_t levelScaleDcV);
ZYN_API ZynStatus zyniReconstructChroma422IntraHalf4x4_H264High_16s8u_IP2R(
    const ZynHighReconstructionPlane8u* const* ppPlanes, uint32_t chromaMode, uint32_t edgeFlagsUpper,
    uint32_t edgeFlagsLower, int32_t levelScaleDcU, int32_t levelScaleDcV);

#ifdef __cplusplus
}
#endif

#endif
