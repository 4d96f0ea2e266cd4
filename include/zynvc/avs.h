/** AVS (GB/T 20090.2): coefficient decoding, reconstruction, mode decision, inter prediction and deblocking.
 *
 *  A coefficient block is the 64 quantised levels of an 8x8 block in raster order. Its count is 1 + the zigzag index
 *  of its last non-zero level, or 0 if it has none. QP is 0..63 for luma and 0..51 for chroma, where the caller has
 *  already mapped it. */
#ifndef ZYNVC_AVS_H
#define ZYNVC_AVS_H

#include "h264.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Bit 0 selects the scan. Any value but 0 also makes a decoder report the count 63. */
typedef int32_t ZynAVSScanType;
enum { zynAVSScanZigzag = 0, zynAVSScanField = 1 };

/** Decodes one coefficient block of 2D-VLC codes from a word bit cursor (see core.h), and writes all its 64 values and
 *  its count. No word is read beyond the one that holds the last bit of the last code. *pBitOffset must be 0..31; it is
 *  not checked. The chroma decoder serves intra and inter macroblocks.
 *  - A run that passes the last position ends the block like the end-of-block code; it is consumed, and no error.
 *  - A full block, too, is followed by one more code, which ends it whatever it is. So a block has at most 65 codes
 *    and as many escaped levels, of at most 63 bits each.
 *  - An escaped level keeps its low 16 bits.
 *  @retval zynStatusNullPointer  a pointer or *ppBitStream is null.
 *  @retval zynStatusCodeError    an Exp-Golomb code has so many leading zeros that over 32 bits would follow them; the
 *                                cursor, the block and the count are unchanged. */
ZYN_API ZynStatus zyniDecodeLumaBlockIntra_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                                     int16_t* pDstCoeffs, ZynAVSScanType scanType);
ZYN_API ZynStatus zyniDecodeLumaBlockInter_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                                     int16_t* pDstCoeffs, ZynAVSScanType scanType);
ZYN_API ZynStatus zyniDecodeChromaBlock_AVS_1u16s(uint32_t** ppBitStream, int32_t* pBitOffset, int32_t* pNumCoeff,
                                                  int16_t* pDstCoeffs, ZynAVSScanType scanType);

/** The samples next to a macroblock that may NOT be used, and are not read. Other bits are ignored. There is no flag
 *  for the sample above and to the left: it is read when both the left and the top are there. */
typedef uint32_t ZynAVSEdgeFlags;
enum {
    zynAVSNoLeft = 1,       /**< the column to the left */
    zynAVSNoTop = 4,        /**< the row above */
    zynAVSNoTopRight = 32,  /**< the eight samples that continue that row; its last sample stands in for them */
    zynAVSNoBottomLeft = 64 /**< luma rows 8..15 of the left column, for block 0 alone; row 7 stands in for them.
                                 Block 2 still reads them as its left. Nothing below the macroblock is ever read. */
};

/** The prediction of an 8x8 luma block. Only the low three bits count, and 5..7 fill the block with 128. */
typedef int32_t ZynAVSLumaIntraMode;
enum {
    zynAVSLumaVertical = 0,   /**< needs the top */
    zynAVSLumaHorizontal = 1, /**< needs the left */
    zynAVSLumaDC = 2,         /**< uses whichever of the two are there */
    zynAVSLumaDownLeft = 3,   /**< needs both */
    zynAVSLumaDownRight = 4   /**< needs both */
};

/** The prediction of both chroma blocks. Only the low two bits count. Plane needs the top and the left. */
typedef int32_t ZynAVSChromaIntraMode;
enum { zynAVSChromaDC = 0, zynAVSChromaHorizontal = 1, zynAVSChromaVertical = 2, zynAVSChromaPlane = 3 };

/* Macroblock reconstruction
 *
 * These functions dequantise and transform the coded blocks of a macroblock and add them to its prediction, in place,
 * clipping to 0..255. Inter functions find the prediction in the picture; intra functions form it block by block, even
 * if no block is coded. srcDstStep is positive.
 *  - Bit i of `cbp` says that block i is coded; bits beyond a function's blocks are ignored.
 *  - *ppSrcCoeff points to the coded blocks, which follow each other without gaps, and moves past them.
 *  - pNumCoeff[i] is the count of block i, whether or not the blocks before it are coded; only those of coded blocks
 *    are read. With a count of 1 only the first level is read, with 2..10 the top-left 4x4, and with any other, 0
 *    included, all 64.
 *  - Any levels are safe: dequantised values and the results of the horizontal pass saturate to 16 bits.
 *
 *  @retval zynStatusNullPointer      a pointer or *ppSrcCoeff is null. pNumCoeff may be null if no block is coded.
 *  @retval zynStatusOutOfRange       QP is outside its range.
 *  @retval zynStatusWarnNoNeighbour  intra only: all is done, but a mode needed a missing neighbour. Such a block is
 *                                    not predicted, and its residual is added to the samples that it held. */

/** The four blocks of 16x16 luma, in raster order; the intra form takes a mode for each. */
ZYN_API ZynStatus zyniReconstructLumaIntra_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDst,
                                                         int32_t srcDstStep, const ZynAVSLumaIntraMode* pIntraPredModes,
                                                         const int32_t* pNumCoeff, int32_t cbp, int32_t QP,
                                                         ZynAVSEdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructLumaInter_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDst,
                                                         int32_t srcDstStep, const int32_t* pNumCoeff, int32_t cbp,
                                                         int32_t QP);

/** Block 0 is U and block 1 is V. The inter form also serves 4:2:2: its blocks 2 and 3 are U and V eight rows lower,
 *  so a caller with 4:2:0 chroma must leave bits 2 and 3 of `cbp` clear. */
ZYN_API ZynStatus zyniReconstructChromaIntra_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDstU,
                                                           uint8_t* pSrcDstV, int32_t srcDstStep,
                                                           ZynAVSChromaIntraMode chromaMode, const int32_t* pNumCoeff,
                                                           int32_t cbp, int32_t QP, ZynAVSEdgeFlags edgeFlags);
ZYN_API ZynStatus zyniReconstructChromaInter_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDstU,
                                                           uint8_t* pSrcDstV, int32_t srcDstStep,
                                                           const int32_t* pNumCoeff, int32_t cbp, int32_t QP);

/** Transforms and quantises 64 residuals within -255..255, in raster order, into a coefficient block and its count.
 *  pDst may be pSrc. The dead zone is wide: magnitudes gain only 0.16 of a step (isIntra not 0) or 0.08 before they
 *  are rounded down.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusBadArgument  QP is outside 0..63. The other functions return zynStatusOutOfRange for that. */
ZYN_API ZynStatus zyniTransformQuant8x8Fwd_AVS_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumCoeffs,
                                                      int32_t QP, int32_t isIntra);

/** Encodes an intra macroblock: 16x16 luma with a mode for each of its four blocks, or the 8x8 blocks {U, V} with one
 *  mode for both. Of the modes whose neighbours are there, the one with the least sum of absolute differences wins, and
 *  among equals the lowest. pRec lies in the reconstructed picture, which supplies the neighbours and receives what a
 *  decoder will see. The modes are tried out in it, so the source must not overlap it.
 *  A block is coded if it has a non-zero level: it then sets its bit in *pCbp, and its coefficient block is appended at
 *  *ppDstCoeff, which moves past it. There must be room for 4 blocks (luma) or 2 (chroma), all of which may be
 *  overwritten even if none is coded.
 *  @retval zynStatusNullPointer  a pointer, *ppDstCoeff, or an element of chroma's pSrc or pRec is null.
 *  @retval zynStatusOutOfRange   QP is outside its range. */
ZYN_API ZynStatus zyniDisassembleLumaIntra_AVS_16s8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pRec,
                                                         int32_t recStep, int16_t** ppDstCoeff,
                                                         ZynAVSLumaIntraMode* pIntraPredModes, int32_t* pCbp,
                                                         int32_t QP, ZynAVSEdgeFlags edgeFlags);
ZYN_API ZynStatus zyniDisassembleChroma420Intra_AVS_16s8u_C1R(const uint8_t* const pSrc[2], int32_t srcStep,
                                                              uint8_t* const pRec[2], int32_t recStep,
                                                              int16_t** ppDstCoeff, ZynAVSChromaIntraMode* pChromaMode,
                                                              int32_t* pCbp, int32_t QP, ZynAVSEdgeFlags edgeFlags);

/** Writes ((sample * scale + 16) >> 5) + offset, clipped to 0..255. The caller guarantees a scale of 0..255, an offset
 *  of -128..127 and positive steps. pDst may be pSrc, with the same step.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width is not one of 4, 8, ..., 28, or the height no positive multiple of 4. */
ZYN_API ZynStatus zyniWeightPrediction_AVS_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                  int32_t scale, int32_t offset, ZynSize roiSize);

/** Predicts a luma block from a position and a vector in quarter samples; pSrc[1] and pDst[1] are not used. In a
 *  direction in which the vector has a fraction, up to two samples before the block and three after it are read. Both
 *  coordinates of every sample are clamped into the picture, however far the vector points. The exception is the vector
 *  (0, 0): it copies the block without looking at `frameSize`, so that block must lie inside the picture.
 *  @retval zynStatusNullPointer  pParams, pSrc[0] or pDst[0] is null.
 *  @retval zynStatusSizeError    the block's width or height is neither 8 nor 16. */
ZYN_API ZynStatus zyniInterpolateLumaBlock_AVS_8u_P1R(const ZynBlockInterpolationParams* pParams);

/** Filters, in place, the horizontal or the vertical edges of one macroblock in one plane. 16x16 luma has two: edge 0
 *  at its top or left, and edge 1 eight samples in. An 8x8 chroma block has only edge 0. The caller orders the calls,
 *  and derives the strengths and limits; none of these values is checked. The step may be negative.
 *  - pAlpha, pBeta and pThresholds hold a value for each edge.
 *  - pBS holds a strength 0..2 for each 8x8 luma block in raster order: that of the half edge above it (HorEdge) or to
 *    its left (VerEdge). Chroma reads only the two of edge 0.
 *  - The strong filter needs strength 2 on both halves of an edge. Otherwise each half whose strength is not 0 takes
 *    the normal filter, whose second samples are computed from the already filtered first ones.
 *  - Three samples are read on each side of an edge. Two (luma) or one (chroma) are stored, changed or not. An edge
 *    whose two strengths are 0 is not touched: a picture needs no border.
 *  @retval zynStatusNullPointer  pParams or a pointer in it is null. */
ZYN_API ZynStatus zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingLuma_VerEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma_HorEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams);
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_AVS_8u_C1IR(const ZynDeblockEdgeParams* pParams);

#ifdef __cplusplus
}
#endif

#endif
