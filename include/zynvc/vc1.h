/** VC-1: transforms, quantisers, interpolation, deblocking and overlap smoothing. */
#ifndef ZYNVC_VC1_H
#define ZYNVC_VC1_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes are written width x height: a 4x8 block has 4 columns and 8 rows. Row r, column c of a coefficient block holds
 * vertical frequency r and horizontal frequency c. Where a function has a C1IR and a C1R form, both give the same. */

/** The inverse transforms of SMPTE 421M, from dequantised coefficients to residuals.
 *  `sizeNZ`, as the inverse quantisers report it, is a top-left area that holds every non-zero coefficient. It is not
 *  checked and only selects a shorter path; coefficients outside it may or may not count. The DC is always read, and
 *  nothing else is when neither side of `sizeNZ` exceeds 1.
 *  Coefficients that no conforming stream holds give defined results: both passes saturate to 16 bits, the column pass
 *  adds and subtracts its first and middle inputs in 16 bits, which wrap, and the DC-only path does not saturate, so
 *  that a 4x4 DC of 20000 gives 5645 with a `sizeNZ` of {1, 1} and 4352 with {4, 4}.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniTransform4x4Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform4x4Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform4x8Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform4x8Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform8x4Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform8x4Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform8x8Inv_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, ZynSize sizeNZ);
ZYN_API ZynStatus zyniTransform8x8Inv_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                                                  ZynSize sizeNZ);

/** Forward transforms of sample differences, scaled so that the inverse transforms undo them up to rounding. Steps are
 *  positive. Both passes saturate to 16 bits, but their 32-bit sums may wrap for inputs beyond +-287 (8x8), +-407 (4x8)
 *  or +-12288 (8x4); differences of 8-bit samples never get there.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniTransform4x4Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniTransform4x4Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniTransform4x8Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniTransform4x8Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniTransform8x4Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniTransform8x4Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniTransform8x8Fwd_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniTransform8x8Fwd_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep);

/** Dequantises an 8x8 intra block, or an inter block of `roiSize`. With q the low 16 bits of `doubleQuant`
 *  (2 * MQUANT + HALFQP; not checked), a level L becomes L * q, plus sign(L) * (q >> 1) in the nonuniform forms. The
 *  results wrap to 16 bits. The DC of an intra block is copied unchanged: the caller scales it.
 *  *pDstSizeNZ receives the smallest top-left area that holds every non-zero result, {0, 0} if there is none. In an
 *  intra block the DC counts as if it had been dequantised, and the height is at least 1: an empty block gives {0, 1}.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    a side of roiSize is neither 4 nor 8. */
ZYN_API ZynStatus zyniQuantInvIntraUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                        ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvIntraUniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                       int32_t dstStep, int32_t doubleQuant, ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvIntraNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                           ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvIntraNonuniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                          int32_t dstStep, int32_t doubleQuant, ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvInterUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                        ZynSize roiSize, ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvInterUniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                       int32_t dstStep, int32_t doubleQuant, ZynSize roiSize,
                                                       ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvInterNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                           ZynSize roiSize, ZynSize* pDstSizeNZ);
ZYN_API ZynStatus zyniQuantInvInterNonuniform_VC1_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                          int32_t dstStep, int32_t doubleQuant, ZynSize roiSize,
                                                          ZynSize* pDstSizeNZ);

/** Quantises an 8x8 intra block, except for its DC, or an inter block of `roiSize`. The level of a coefficient x is
 *  x / doubleQuant, truncated towards zero with no rounding offset. The nonuniform forms first reduce the magnitude
 *  of x by doubleQuant >> 1.
 *  @retval zynStatusNullPointer  pSrcDst is null.
 *  @retval zynStatusOutOfRange   doubleQuant is outside 2..62.
 *  @retval zynStatusSizeError    a side of roiSize is neither 4 nor 8. */
ZYN_API ZynStatus zyniQuantIntraUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant);
ZYN_API ZynStatus zyniQuantIntraNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant);
ZYN_API ZynStatus zyniQuantInterUniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                     ZynSize roiSize);
ZYN_API ZynStatus zyniQuantInterNonuniform_VC1_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep, int32_t doubleQuant,
                                                        ZynSize roiSize);

/** Restores the range of a plane coded with RANGE_MAPY or RANGE_MAPUV: a sample y becomes
 *  (((y - 128) * (rangeMapValue + 9) + 4) >> 3) + 128, clipped to 0..255. pDst may be pSrc if the steps are equal.
 *  A width or height below 1 is no error: nothing is done.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   rangeMapValue is outside 0..7. */
ZYN_API ZynStatus zyniRangeMapping_VC1_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                              ZynSize roiSize, int32_t rangeMapValue);

/** Writes the unnormalised Hadamard transform of an 8x8 block, in natural order, to 64 consecutive values, and the sum
 *  of their magnitudes to *pSum. Rows go first, then columns, each through butterflies at distances 1, 2 and 4 that
 *  saturate to 16 bits. The magnitudes of one column count for at most 32767, which residuals of +-255 can exceed.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniHadamard8x8Sum_VC1_16s(const int16_t* pSrc, int32_t srcStep, int16_t* pDst, uint32_t* pSum);
ZYN_API ZynStatus zyniHadamard8x8Sum_VC1_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, uint32_t* pSum);

/** A request to the interpolations, which only read the record. */
typedef struct ZynInterpolationParamsVC1 {
    const uint8_t* pSrc; /**< the reference at the block's top-left sample, moved by the whole part of the vector */
    int32_t srcStep;
    uint8_t* pDst;
    int32_t dstStep;
    int32_t dx;           /**< quarter samples to the right, 0..3 */
    int32_t dy;           /**< quarter samples down, 0..3 */
    ZynSize roiSize;      /**< in U,V pairs for C2R */
    int32_t roundControl; /**< the picture's RND, 0 or 1 */
} ZynInterpolationParamsVC1;

/** Bilinear prediction of a 16x16 (C1R only), 8x8, 8x4 or 4x4 block. C2R treats U and V of interleaved pairs apart.
 *  Only the low two bits of dx and dy count, and the low bit of roundControl, which makes ties round down.
 *  Reads the block, one more column (C2R: pair) unless dx is 0, and one more row unless dy is 0.
 *  @retval zynStatusNullPointer  pParams, its pSrc or its pDst is null.
 *  @retval zynStatusSizeError    roiSize is none of those sizes. */
ZYN_API ZynStatus zyniInterpolateQPBilinear_VC1_8u_C1R(const ZynInterpolationParamsVC1* pParams);
ZYN_API ZynStatus zyniInterpolateQPBilinear_VC1_8u_C2R(const ZynInterpolationParamsVC1* pParams);

/** Bicubic prediction of a 16x16, 16x8 or 8x8 block. As in SMPTE 421M, a roundControl of 1 makes ties round up in the
 *  vertical filter and down in the horizontal one, and 0 the reverse.
 *  Reads the block, one column left and two right of it unless dx is 0, and one row above and two below unless dy is 0.
 *  @retval zynStatusNullPointer  pParams, its pSrc or its pDst is null.
 *  @retval zynStatusSizeError    roiSize is none of those sizes.
 *  @retval zynStatusBadArgument  dx or dy is outside 0..3, or roundControl is neither 0 nor 1. */
ZYN_API ZynStatus zyniInterpolateQPBicubic_VC1_8u_C1R(const ZynInterpolationParamsVC1* pParams);

/** A request to the interpolations with intensity compensation, which only read the record. */
typedef struct ZynICInterpolationParamsVC1 {
    const uint8_t* pSrc; /**< the frame's first line; its second when the bottom field is predicted */
    int32_t srcStep;     /**< between frame lines, also in field prediction */
    uint8_t* pDst;
    int32_t dstStep;
    const uint8_t* pLUTTop;    /**< 256 values that replace the samples of even frame lines, or null to keep them */
    const uint8_t* pLUTBottom; /**< the same for odd frame lines */
    ZynSize frameSize;         /**< samples (C2R: pairs) by frame lines, also in field prediction */
    ZynSize blockSize;         /**< in pairs for C2R */
    int32_t blockX;            /**< the block's column in the reference. For C2R it counts bytes, and is even */
    int32_t blockY;            /**< its line in the frame, or in field prediction in the field */
    int32_t dx;
    int32_t dy;
    int32_t fieldPadding;    /**< zero or not: what lies above and below the frame */
    int32_t fieldPrediction; /**< non-zero to predict from one field */
    int32_t roundControl;
    int32_t isPredBottom; /**< non-zero if that is the bottom field; ignored in frame prediction */
} ZynICInterpolationParamsVC1;

/** The interpolations above, from a frame without padding whose samples first pass through the intensity maps.
 *  The block may lie anywhere. Of the frame, only what stands for the block and its margins may be read, whatever the
 *  fraction: one before and two after it (bicubic), or one after it (bilinear). Columns beyond the frame repeat the
 *  nearest column (C2R: pair). A line beyond it repeats one of the frame's, which keeps its own map:
 *
 *                         fieldPadding zero               fieldPadding non-zero
 *      frame prediction   the frame's nearest             the nearest of the same parity
 *      field prediction   the predicted field's nearest   the frame's nearest, whichever field it belongs to
 *
 *  The caller guarantees a frame of at least 1x1: at least 2 lines with fieldPadding or fieldPrediction, and an even
 *  number with fieldPrediction. Block sizes, dx, dy and roundControl are those of the interpolation of the same name.
 *  @retval zynStatusNullPointer  pParams, its pSrc or its pDst is null.
 *  @retval zynStatusSizeError    the interpolation does not accept blockSize.
 *  @retval zynStatusBadArgument  bicubic only: dx or dy is outside 0..3, or roundControl is neither 0 nor 1. */
ZYN_API ZynStatus zyniInterpolateICBilinearBlock_VC1_8u_C1R(const ZynICInterpolationParamsVC1* pParams);
ZYN_API ZynStatus zyniInterpolateICBilinearBlock_VC1_8u_C2R(const ZynICInterpolationParamsVC1* pParams);
ZYN_API ZynStatus zyniInterpolateICBicubicBlock_VC1_8u_C1R(const ZynICInterpolationParamsVC1* pParams);

/** The in-loop filter of SMPTE 421M along one edge of 16 luma or 8 chroma lines. pSrcDst is the first sample below a
 *  horizontal edge or right of a vertical one; C2IR filters U and V of interleaved pairs apart. The step is positive.
 *  Reads four samples on each side of the edge and writes the one next to it, also where its value stays.
 *  `pQuant` is PQUANT by value, and comes before the step. Its low 16 bits count, signed; 0 or less filters nothing.
 *  A set flag bit switches a segment of four lines off: bits 0..3 in luma, but bits 1 and 2 in chroma. Other bits are
 *  ignored. Such a segment is neither read nor written, except that in C2IR a channel which is off keeps its values but
 *  is loaded and stored along with the other if that one is on.
 *  @retval zynStatusNullPointer  pSrcDst is null. */
ZYN_API ZynStatus zyniFilterDeblockingLuma_HorEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                               uint32_t edgeDisabledFlag);
ZYN_API ZynStatus zyniFilterDeblockingLuma_VerEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                               uint32_t edgeDisabledFlag);
ZYN_API ZynStatus zyniFilterDeblockingChroma_HorEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                                 uint32_t edgeDisabledFlag);
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_VC1_8u_C1IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                                 uint32_t edgeDisabledFlag);
ZYN_API ZynStatus zyniFilterDeblockingChroma_HorEdge_VC1_8u_C2IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                                 uint32_t uEdgeDisabledFlag,
                                                                 uint32_t vEdgeDisabledFlag);
ZYN_API ZynStatus zyniFilterDeblockingChroma_VerEdge_VC1_8u_C2IR(uint8_t* pSrcDst, int32_t pQuant, int32_t srcDstStep,
                                                                 uint32_t uEdgeDisabledFlag,
                                                                 uint32_t vEdgeDisabledFlag);

/** The bits of `edgeEnabledFlag` for each eight lines of a luma edge. Either bit of a pair enables its half. */
enum { zynVC1SmoothFirstHalf = 3, zynVC1SmoothSecondHalf = 12 };

/** The row order of the two sources at a vertical luma edge. In field order rows 0..7 are the picture's rows 0, 2, ...,
 *  14 and rows 8..15 its rows 1, 3, ..., 15. The destination is always in frame order. */
typedef int32_t ZynFieldNeighboursVC1;
enum {
    zynVC1BothInFrameOrder = 0,
    zynVC1RightInFieldOrder = 1,
    zynVC1LeftInFieldOrder = 2,
    zynVC1BothInFieldOrder = 3
};

/** The overlap smoothing of SMPTE 421M along a horizontal edge of 16 luma or 8 chroma columns. Reads two rows at
 *  pSrcUpper, which lies two rows above the edge, and two at pSrcBottom, just below it. Writes the four smoothed rows,
 *  clipped to 0..255, to rows -2..1 of pDst; P2C2R interleaves U and V there. No 128 is added: the sources are samples.
 *  Source steps are positive and even, and results are exact for sources within +-3276.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniSmoothingLuma_HorEdge_VC1_16s8u_C1R(const int16_t* pSrcUpper, int32_t upperStep,
                                                          const int16_t* pSrcBottom, int32_t bottomStep, uint8_t* pDst,
                                                          int32_t dstStep, uint32_t edgeEnabledFlag);
ZYN_API ZynStatus zyniSmoothingChroma_HorEdge_VC1_16s8u_C1R(const int16_t* pSrcUpper, int32_t upperStep,
                                                            const int16_t* pSrcBottom, int32_t bottomStep,
                                                            uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSmoothingChroma_HorEdge_VC1_16s8u_P2C2R(const int16_t* pSrcUpperU, int32_t upperStepU,
                                                              const int16_t* pSrcBottomU, int32_t bottomStepU,
                                                              const int16_t* pSrcUpperV, int32_t upperStepV,
                                                              const int16_t* pSrcBottomV, int32_t bottomStepV,
                                                              uint8_t* pDst, int32_t dstStep);

/** The same along a vertical edge of 16 luma or 8 chroma rows: two columns at pSrcLeft, which lies two columns left of
 *  the edge, and two at pSrcRight go to columns (P2C2R: pairs) -2..1 of pDst. The smoothed values, unclipped, also
 *  replace those in the sources, ready for the horizontal edges, which are smoothed afterwards.
 *  With a source in field order, any non-zero `edgeEnabledFlag` smooths all 16 rows. An unknown `fieldNeighbourFlag` is
 *  no error: nothing is done.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniSmoothingLuma_VerEdge_VC1_16s8u_C1R(int16_t* pSrcLeft, int32_t leftStep, int16_t* pSrcRight,
                                                          int32_t rightStep, uint8_t* pDst, int32_t dstStep,
                                                          ZynFieldNeighboursVC1 fieldNeighbourFlag,
                                                          uint32_t edgeEnabledFlag);
ZYN_API ZynStatus zyniSmoothingChroma_VerEdge_VC1_16s8u_C1R(int16_t* pSrcLeft, int32_t leftStep, int16_t* pSrcRight,
                                                            int32_t rightStep, uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSmoothingChroma_VerEdge_VC1_16s8u_P2C2R(int16_t* pSrcLeftU, int32_t leftStepU,
                                                              int16_t* pSrcRightU, int32_t rightStepU,
                                                              int16_t* pSrcLeftV, int32_t leftStepV,
                                                              int16_t* pSrcRightV, int32_t rightStepV, uint8_t* pDst,
                                                              int32_t dstStep);

#ifdef __cplusplus
}
#endif

#endif
