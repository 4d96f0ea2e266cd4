/** H.264 intra prediction and macroblock reconstruction of 8-bit pictures. */
#ifndef ZYNVC_H264_RECONSTRUCTION_H
#define ZYNVC_H264_RECONSTRUCTION_H

#include "transform.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The prediction of a 4x4 or 8x8 luma block: Intra4x4PredMode and Intra8x8PredMode. */
typedef int32_t ZynH264LumaIntraMode;
enum {
    zynH264LumaVertical = 0,          /**< uses the top */
    zynH264LumaHorizontal = 1,        /**< uses the left */
    zynH264LumaDC = 2,                /**< uses whichever of the top and the left are there */
    zynH264LumaDiagonalDownLeft = 3,  /**< uses the top and the top-right */
    zynH264LumaDiagonalDownRight = 4, /**< uses the top, the left and the top-left */
    zynH264LumaVerticalRight = 5,     /**< uses the top, the left and the top-left */
    zynH264LumaHorizontalDown = 6,    /**< uses the top, the left and the top-left */
    zynH264LumaVerticalLeft = 7,      /**< uses the top and the top-right */
    zynH264LumaHorizontalUp = 8       /**< uses the left */
};

/** Intra16x16PredMode. Vertical needs the top, horizontal the left, and plane both and the top-left. */
typedef int32_t ZynH264Intra16x16Mode;
enum {
    zynH264Luma16x16Vertical = 0,
    zynH264Luma16x16Horizontal = 1,
    zynH264Luma16x16DC = 2,
    zynH264Luma16x16Plane = 3
};

/** intra_chroma_pred_mode: the same four modes, in another order. */
typedef int32_t ZynH264ChromaIntraMode;
enum { zynH264ChromaDC = 0, zynH264ChromaHorizontal = 1, zynH264ChromaVertical = 2, zynH264ChromaPlane = 3 };

/** The groups of samples next to a block that may be used. Other bits are ignored. */
typedef int32_t ZynH264IntraAvailability;
enum { zynH264HasTop = 1, zynH264HasLeft = 2, zynH264HasTopLeft = 32, zynH264HasTopRight = 64 };

/** The neighbouring macroblocks that may NOT be used, and are not read. Other bits are ignored. No flag implies
 *  another: in the first row of a picture set all three top flags, or the corners are still read. */
typedef uint8_t ZynH264EdgeFlags;
enum { zynH264NoLeft = 1, zynH264NoTop = 4, zynH264NoTopLeft = 16, zynH264NoTopRight = 32 };

/** The blocks that lie in the coefficient buffer, from the lowest bit up. The values below are the layout of a whole
 *  macroblock with 4x4 transforms; each function ignores the bits that are not its own. */
typedef uint32_t ZynH264CodedBlockMask;
enum {
    zynH264CodedLumaDC = 1,          /**< the DC block of Intra 16x16: 16 values, in raster order of the 4x4 blocks */
    zynH264CodedLumaBlock0 = 1 << 1, /**< shifted left by 0..15 for the blocks in decoding order: 16 values each */
    zynH264CodedCbDC = 1 << 17,      /**< 4 values */
    zynH264CodedCrDC = 1 << 18,      /**< 4 values */
    zynH264CodedCbBlock0 = 1 << 19,  /**< shifted left by 0..3 for the blocks in raster order: 16 values each */
    zynH264CodedCrBlock0 = 1 << 23   /**< likewise */
};

/** Predicts a 4x4 block in place from the samples next to it. Only groups that the mode uses and that are available
 *  are read. A missing top-right group repeats the last sample of the top, and any other missing group counts as 128.
 *  @retval zynStatusNullPointer      pSrcDst is null.
 *  @retval zynStatusStepError        the step is below 4.
 *  @retval zynStatusOutOfRange       the mode is outside 0..8.
 *  @retval zynStatusWarnNoNeighbour  the block is written, but a mode other than DC took 128 for its top, left or
 *                                    top-left. */
ZYN_API ZynStatus zyniPredictIntra_4x4_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ZynH264LumaIntraMode mode,
                                                    ZynH264IntraAvailability availability);

/** Predicts a 16x16 luma block, or one 8x8 chroma block, in place. Only what the mode uses is read. After any error
 *  nothing is written.
 *  @retval zynStatusNullPointer       pSrcDst is null.
 *  @retval zynStatusStepError         chroma only: the step is below 8. The luma step may be negative.
 *  @retval zynStatusOutOfRange        the mode is outside 0..3.
 *  @retval zynStatusNeighbourMissing  the mode needs a group that is not available. */
ZYN_API ZynStatus zyniPredictIntra_16x16_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ZynH264Intra16x16Mode mode,
                                                      ZynH264IntraAvailability availability);
ZYN_API ZynStatus zyniPredictIntraChroma8x8_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                         ZynH264ChromaIntraMode mode,
                                                         ZynH264IntraAvailability availability);

/* Macroblock reconstruction
 *
 * These functions dequantise and transform the coded blocks of a macroblock and add them to its prediction, in place,
 * clipping to 0..255. Inter functions find the prediction in the picture; intra functions first form it, even if no
 * block is coded.
 *  - *ppCoeffs points to the next coded block, whose levels are in raster order, and moves past the blocks consumed.
 *    Many functions overwrite what they consume, as each says; a DC block always ends transformed and scaled. Where a
 *    DC block is sent apart, the first value of each 4x4 block is ignored.
 *  - Intra functions may read what the edge flags allow of the column to the left, the row above and the sample
 *    between them. Intra 4x4 and Intra 8x8 read that row 4 or 8 samples further, into the top-right macroblock.
 *  - srcDstStep counts bytes. The caller guarantees that it is positive and below 2^31.
 *  - Functions without a levelScale use the flat scaling list. The others take the table for QP % 6 (16 entries, or 64
 *    for 8x8 blocks), which must be there even if it is not used.
 *  - transformBypass takes effect only at QP 0. Coefficients are then added as they stand and are not overwritten, and
 *    a value of a DC block reaches only the first sample of its 4x4 block. The residual is not accumulated along the
 *    vertical and horizontal intra modes (8.5.15): a decoder of lossless streams does that before the call.
 *  - Levels that no conforming stream holds are safe. Their scaled values wrap to 16 bits (those of DC blocks
 *    saturate, but for the doubling of chroma under a levelScale from QP 36 on), the transforms saturate, and the
 *    rounding sum of a block with only a DC value wraps.
 *
 * All check these first, and then write nothing:
 *  @retval zynStatusNullPointer  a pointer, or *ppCoeffs, is null.
 *  @retval zynStatusOutOfRange   a luma QP is outside 0..51, or a chroma QP (QPc, already mapped) outside 0..39. */

/** Inter luma with 4x4 transforms: mask bits 1..16. The flat form leaves the levels, the other the residual. */
ZYN_API ZynStatus zyniReconstructLumaInterMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                            ZynH264CodedBlockMask codedBlockMask, int32_t QP);
ZYN_API ZynStatus zyniReconstructLumaInter4x4MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst,
                                                               uint32_t srcDstStep,
                                                               ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                               const ZynH264LevelScale* levelScale,
                                                               uint8_t transformBypass);

/** Inter luma with 8x8 transforms: mask bits 0..3, in raster order, of 64 values each. Leaves the levels. */
ZYN_API ZynStatus zyniReconstructLumaInter8x8MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst,
                                                               uint32_t srcDstStep,
                                                               ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                               const ZynH264LevelScale* levelScale,
                                                               uint8_t transformBypass);

/** Intra 4x4 luma: 16 modes in decoding order, and mask bits 1..16. Each block is predicted as by
 *  zyniPredictIntra_4x4_H264_8u_C1IR. The flat form leaves the levels, the other the residual.
 *  @retval zynStatusOutOfRange       also: a mode is outside 0..8; nothing is written.
 *  @retval zynStatusWarnNoNeighbour  all is done, but some block took 128 for a neighbour that its mode needs. */
ZYN_API ZynStatus zyniReconstructLumaIntraMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                            const ZynH264LumaIntraMode* intraModes,
                                                            ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                            ZynH264EdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaIntra4x4MB_H264_16s8u_C1R(
    int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep, const ZynH264LumaIntraMode* intraModes,
    ZynH264CodedBlockMask codedBlockMask, int32_t QP, ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
    uint8_t transformBypass);

/** The same for a 16x8 half of an MBAFF macroblock, with the edge flags of that half: 8 modes, and mask bits 0..7.
 *  pSrcDst is the half's first sample. A lower half needs zynH264NoTopRight: those samples are not yet decoded.
 *  Both forms leave the residual. The flat form has two differences:
 *  @retval zynStatusStepError   tested before the QP: the step is 0, or 2^31 and above.
 *  @retval zynStatusOutOfRange  a bad mode is found only when its block comes. The blocks before it are then done and
 *                               their levels overwritten, but *ppCoeffs has not moved. */
ZYN_API ZynStatus zyniReconstructLumaIntraHalfMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst,
                                                                uint32_t srcDstStep,
                                                                const ZynH264LumaIntraMode* intraModes,
                                                                ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                                ZynH264EdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaIntraHalf4x4MB_H264_16s8u_C1R(
    int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep, const ZynH264LumaIntraMode* intraModes,
    ZynH264CodedBlockMask codedBlockMask, int32_t QP, ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
    uint8_t transformBypass);

/** Intra 8x8 luma: 4 modes and mask bits 0..3, or for a 16x8 half 2 modes and bits 0..1. Halves and missing neighbours
 *  are treated as for 4x4 blocks, but there is no warning; any available group may be read, whatever the mode.
 *  The whole form leaves the levels. The half form leaves the residual, or the scaled DC and zeros in a block without
 *  AC levels, and where the whole form saturates it wraps each pass to 16 bits.
 *  @retval zynStatusOutOfRange  also: a mode is outside 0..8, which is found only when its block comes. The blocks
 *                               before it are then done, but *ppCoeffs has not moved. */
ZYN_API ZynStatus zyniReconstructLumaIntra8x8MB_H264_16s8u_C1R(
    int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep, const ZynH264LumaIntraMode* intraModes,
    ZynH264CodedBlockMask codedBlockMask, int32_t QP, ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
    uint8_t transformBypass);
ZYN_API ZynStatus zyniReconstructLumaIntraHalf8x8MB_H264_16s8u_C1R(
    int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep, const ZynH264LumaIntraMode* intraModes,
    ZynH264CodedBlockMask codedBlockMask, int32_t QP, ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
    uint8_t transformBypass);

/** Intra 16x16 luma: mask bits 0..16. In the 4x4 blocks the flat form leaves the levels, the other the residual.
 *  @retval zynStatusOutOfRange        also: the mode is outside 0..3.
 *  @retval zynStatusNeighbourMissing  the mode needs a missing neighbour; nothing is written. */
ZYN_API ZynStatus zyniReconstructLumaIntra16x16MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst,
                                                                 uint32_t srcDstStep, ZynH264Intra16x16Mode mode,
                                                                 ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                                 ZynH264EdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaIntra_16x16MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst,
                                                                  uint32_t srcDstStep, ZynH264Intra16x16Mode mode,
                                                                  ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                                  ZynH264EdgeFlags edgeFlags,
                                                                  const ZynH264LevelScale* levelScale,
                                                                  uint8_t transformBypass);

/** Inter 4:2:0 chroma, 8x8 samples of each plane: mask bits 17..26. Both forms leave the residual. Bypass is decided
 *  for each plane by its own QP. */
ZYN_API ZynStatus zyniReconstructChromaInterMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                              uint32_t srcDstStep, ZynH264CodedBlockMask codedBlockMask,
                                                              int32_t chromaQP);
ZYN_API ZynStatus zyniReconstructChromaInter4x4MB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU,
                                                                 uint8_t* pSrcDstV, uint32_t srcDstStep,
                                                                 ZynH264CodedBlockMask codedBlockMask, int32_t QPU,
                                                                 int32_t QPV, const ZynH264LevelScale* levelScaleU,
                                                                 const ZynH264LevelScale* levelScaleV,
                                                                 uint8_t transformBypass);

/** Intra 4:2:0 chroma: predicts both planes, then goes on as the inter functions.
 *  @retval zynStatusOutOfRange        also: the mode is outside 0..3.
 *  @retval zynStatusNeighbourMissing  the mode needs a missing neighbour; nothing is written. */
ZYN_API ZynStatus zyniReconstructChromaIntraMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                              uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
                                                              ZynH264CodedBlockMask codedBlockMask, int32_t chromaQP,
                                                              ZynH264EdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructChromaIntra4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlags,
    const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV, uint8_t transformBypass);

/** The same for an MBAFF macroblock whose halves have different left neighbours. edgeFlagsUpper gives the top and the
 *  left of rows 0..3, edgeFlagsLower only the left of rows 4..7. "Halfs" and "Halves" name the same operation.
 *  @retval zynStatusNeighbourMissing  the mode is vertical without the top, or is neither DC nor vertical, even with
 *                                     all neighbours there; nothing is written. */
ZYN_API ZynStatus zyniReconstructChromaIntraHalvesMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU,
                                                                    uint8_t* pSrcDstV, uint32_t srcDstStep,
                                                                    ZynH264ChromaIntraMode mode,
                                                                    ZynH264CodedBlockMask codedBlockMask,
                                                                    int32_t chromaQP, ZynH264EdgeFlags edgeFlagsUpper,
                                                                    ZynH264EdgeFlags edgeFlagsLower);
ZYN_API ZynStatus zyniReconstructChromaIntraHalfsMB_H264_16s8u_P2R(int16_t** ppCoeffs, uint8_t* pSrcDstU,
                                                                   uint8_t* pSrcDstV, uint32_t srcDstStep,
                                                                   ZynH264ChromaIntraMode mode,
                                                                   ZynH264CodedBlockMask codedBlockMask,
                                                                   int32_t chromaQP, ZynH264EdgeFlags edgeFlagsUpper,
                                                                   ZynH264EdgeFlags edgeFlagsLower);
ZYN_API ZynStatus zyniReconstructChromaIntraHalves4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlagsUpper,
    ZynH264EdgeFlags edgeFlagsLower, const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV,
    uint8_t transformBypass);
ZYN_API ZynStatus zyniReconstructChromaIntraHalfs4x4MB_H264_16s8u_P2R(
    int16_t** ppCoeffs, uint8_t* pSrcDstU, uint8_t* pSrcDstV, uint32_t srcDstStep, ZynH264ChromaIntraMode mode,
    ZynH264CodedBlockMask codedBlockMask, int32_t QPU, int32_t QPV, ZynH264EdgeFlags edgeFlagsUpper,
    ZynH264EdgeFlags edgeFlagsLower, const ZynH264LevelScale* levelScaleU, const ZynH264LevelScale* levelScaleV,
    uint8_t transformBypass);

#ifdef __cplusplus
}
#endif

#endif
