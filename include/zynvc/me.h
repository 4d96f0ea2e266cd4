/** Motion estimation: matching costs, block statistics and prediction errors.
 *
 *  Sizes are width x height. Unless a comment says otherwise:
 *  - A function reads just the block that its name gives. A reference with a prediction type is read one column further
 *    at a horizontal half position and one row further at a vertical one; of interleaved pairs, a column is two bytes.
 *  - Only the bits 4 and 8 of a prediction type count. Half samples round as zynRoundTiesUp does.
 *  - Any step is accepted: zero, negative, or odd between rows of 16-bit samples.
 *  - The one failure is zynStatusNullPointer, for any pointer that is not called optional. */
#ifndef ZYNVC_ME_H
#define ZYNVC_ME_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Matching costs */

/** The sum of absolute differences (SAD) between a block and a reference at a full- or half-sample position.
 *  The 16-bit forms are exact for all samples up to 65535. */
ZYN_API ZynStatus zyniSAD16x16_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                     int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSAD16x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSAD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSAD16x16_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                          int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSAD8x8_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSAD4x4_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSAD, ZynMCPredictionType mcType);

/** The SAD at a full-sample position. */
ZYN_API ZynStatus zyniSAD8x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSAD);
ZYN_API ZynStatus zyniSAD8x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSAD);
ZYN_API ZynStatus zyniSAD4x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSAD);
ZYN_API ZynStatus zyniSAD4x4_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                   int32_t srcRefStep, int32_t* pSAD);

/** The SAD of each channel of 8x8 interleaved pairs: *pSADU of the even bytes, *pSADV of the odd ones.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusStepError    a step is below 1. No other function of this header refuses one. */
ZYN_API ZynStatus zyniSAD8x8_8u32s_C2R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSADU, int32_t* pSADV, ZynMCPredictionType mcType);

/** The sum of squared differences between a block and a reference at a full- or half-sample position. */
ZYN_API ZynStatus zyniSSD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSSD, ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniSSD4x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                       int32_t srcRefStep, int32_t* pSSD, ZynMCPredictionType mcType);

/** The same for a 16x16 block; mind that the type comes before the result. The first form takes every mcType other
 *  than exactly 0, 4 and 8 for zynMCHalfPelHorVer, and then reads 17x17 samples. The B form compares with the average
 *  of two predictions, rounded up, and ignores stray bits of its types as usual. */
ZYN_API ZynStatus zyniSqrDiff16x16_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, ZynMCPredictionType mcType, int32_t* pSqrDiff);
ZYN_API ZynStatus zyniSqrDiff16x16B_8u32s(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                          int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                          int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int32_t* pSqrDiff);

/** The SADs of a block against a row of candidates: pSAD[k] is that of the block at pSrcRef + k.
 *  N is rounded down to a multiple of 8, M; the last N % 8 candidates are neither scored nor written. Reads
 *  M + width - 1 columns of the reference.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    N is below 8. */
ZYN_API ZynStatus zyniSAD16x16xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                           int32_t srcRefStep, uint16_t* pSAD, int32_t N);
ZYN_API ZynStatus zyniSAD8x8xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, uint16_t* pSAD, int32_t N);
ZYN_API ZynStatus zyniSAD4x4xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, uint16_t* pSAD, int32_t N);
ZYN_API ZynStatus zyniSAD2x2xN_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, uint16_t* pSAD, int32_t N);

/** The same, and in *pMinIndex the index of the smallest of the M sums; of equal ones, the lowest. */
ZYN_API ZynStatus zyniSAD16x16xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                            int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex);
ZYN_API ZynStatus zyniSAD8x8xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex);
ZYN_API ZynStatus zyniSAD4x4xNI_8u16u_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, uint16_t* pSAD, int32_t N, int32_t* pMinIndex);

/** The SADs of the four 8x8 or the sixteen 4x4 parts of a 16x16 block, in raster order.
 *  In the 16-bit forms a difference wraps to int16_t first (40000 against 0 counts 25536), and an odd step loses its
 *  low bit. */
ZYN_API ZynStatus zyniSAD16x16Blocks8x8_8u16u(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                              int32_t srcRefStep, uint16_t* pDstSAD);
ZYN_API ZynStatus zyniSAD16x16Blocks4x4_8u16u(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                              int32_t srcRefStep, uint16_t* pDstSAD);
ZYN_API ZynStatus zyniSAD16x16Blocks8x8_16u32u_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                                   int32_t srcRefStep, uint32_t* pDstSAD);
ZYN_API ZynStatus zyniSAD16x16Blocks4x4_16u32u_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                                   int32_t srcRefStep, uint32_t* pDstSAD);

/** The sum of the magnitudes of the 4x4 Hadamard transforms of the differences, over all 4x4 parts of the block.
 *  It is not normalised: a constant difference d costs |d| a sample, and most encoders halve the result. */
ZYN_API ZynStatus zyniSATD16x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD16x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD8x16_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                         int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD8x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD8x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD4x8_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSATD4x4_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSATD);

/** The same for one 8x8 Hadamard transform, not normalised either. 16-bit differences wrap to int16_t first. */
ZYN_API ZynStatus zyniSAT8x8D_8u32s_C1R(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                        int32_t srcRefStep, int32_t* pSATD);
ZYN_API ZynStatus zyniSAT8x8D_16u32s_C1R(const uint16_t* pSrcCur, int32_t srcCurStep, const uint16_t* pSrcRef,
                                         int32_t srcRefStep, int32_t* pSATD);

/* Block statistics */

/** 256 times the variance of a block: S2 - floor(S * S / 256), where S sums the samples and S2 their squares. */
ZYN_API ZynStatus zyniVariance16x16_8u32s(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar);

/** The variance and the sum of the samples of a block. VarMean is another name for VarSum: it too writes the sum.
 *  The variance is S2 / 64 - (S / 64)^2 in single precision, truncated. For 8-bit samples it can be one off the exact
 *  value; for larger ones the error grows to a unit in the last place of S2 / 64. */
ZYN_API ZynStatus zyniVarSum8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum);
ZYN_API ZynStatus zyniVarMean8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum);
ZYN_API ZynStatus zyniVarSum8x8_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum);
ZYN_API ZynStatus zyniVarMean8x8_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pVar, int32_t* pSum);

/** Statistics of the prediction error of each 8x8 part of a block, in raster order: four entries of each array for
 *  16x16, two for 16x8. The arrays do not overlap, and the caller gives the sum of each part's samples in pSrcSum.
 *  pMean[k] is (pSrcSum[k] - the sum of the prediction) / 8, truncated towards zero: eight times the mean error.
 *  pVar[k] is (the sum of the squared errors - pMean[k]^2) >> 6, or 0 if that is negative.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusBadArgument  16x16 only: mcType is not exactly 0, 4, 8 or 12. The 16x8 form ignores stray bits. */
ZYN_API ZynStatus zyniVarMeanDiff16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef,
                                                 int32_t refStep, const int32_t* pSrcSum, int32_t* pVar, int32_t* pMean,
                                                 ZynMCPredictionType mcType);
ZYN_API ZynStatus zyniVarMeanDiff16x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef,
                                                int32_t refStep, const int32_t* pSrcSum, int32_t* pVar, int32_t* pMean,
                                                ZynMCPredictionType mcType);

/** The sum, not the mean, of the distances of the samples from their mean, which is rounded to nearest with ties up. */
ZYN_API ZynStatus zyniMeanAbsDev16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pMeanAbsDev);
ZYN_API ZynStatus zyniMeanAbsDev8x8_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pMeanAbsDev);

/** The SAD between neighbouring rows of the frame, and between neighbouring rows of the same field. The frame sum
 *  leaves out the pair of rows 7 and 8, so that each covers 14 pairs. Exact for all samples. */
ZYN_API ZynStatus zyniFrameFieldSAD16x16_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pFrameSAD,
                                                   int32_t* pFieldSAD);
ZYN_API ZynStatus zyniFrameFieldSAD16x16_16s32s_C1R(const int16_t* pSrc, int32_t srcStep, int32_t* pFrameSAD,
                                                    int32_t* pFieldSAD);

/** Sets *pFlag to 1 if more than maxCount samples lie on an edge, else to 0; mind the flag's two widths. A sample lies
 *  on an edge if it differs from its right or its lower neighbour by more than the threshold. Only the 15x15 samples
 *  that have both neighbours count, and reading stops with the row that settles the answer.
 *  In the 16-bit form a negative threshold acts through its low 16 bits, and a negative maxCount always gives 1.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   16-bit form only: threshold is above 65535 or maxCount above 256. */
ZYN_API ZynStatus zyniEdgesDetect16x16_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t threshold, uint8_t maxCount,
                                              uint8_t* pFlag);
ZYN_API ZynStatus zyniEdgesDetect16x16_16u_C1R(const uint16_t* pSrc, int32_t srcStep, int32_t threshold,
                                               int32_t maxCount, uint32_t* pFlag);

/** How many of 64 consecutive values are zero. */
ZYN_API ZynStatus zyniCountZeros8x8_16s_C1(const int16_t* pSrc, uint32_t* pCount);

/* Prediction errors */

/** The first block minus the second. 16-bit differences wrap to int16_t: 40000 - 0 is -25536. */
ZYN_API ZynStatus zyniSub16x16_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                         int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSub8x8_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                       int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSub4x4_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                       int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSub8x8_16u16s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pRef, int32_t refStep,
                                        int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniSub4x4_16u16s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pRef, int32_t refStep,
                                        int16_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniGetDiff4x4_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep);

/** zyniSub8x8_8u16s_C1R, and the SAD of the two blocks. */
ZYN_API ZynStatus zyniSubSAD8x8_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                          int16_t* pDst, int32_t dstStep, uint32_t* pSAD);

/** The sum of pSrc - pPred over each 4x4 part of a block, in raster order: 16 sums or 4. The optional pDiff receives
 *  the differences themselves, the sixteen of each part together, row by row: 256 values or 64.
 *  In the 16-bit forms a difference wraps to int16_t before it is summed, and an odd step loses its low bit. */
ZYN_API ZynStatus zyniSumsDiff16x16Blocks4x4_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPred,
                                                      int32_t predStep, int16_t* pSums, int16_t* pDiff);
ZYN_API ZynStatus zyniSumsDiff8x8Blocks4x4_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPred,
                                                    int32_t predStep, int16_t* pSums, int16_t* pDiff);
ZYN_API ZynStatus zyniSumsDiff16x16Blocks4x4_16u32s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pPred,
                                                        int32_t predStep, int32_t* pSums, int16_t* pDiff);
ZYN_API ZynStatus zyniSumsDiff8x8Blocks4x4_16u32s_C1R(const uint16_t* pSrc, int32_t srcStep, const uint16_t* pPred,
                                                      int32_t predStep, int32_t* pSums, int16_t* pDiff);

/** The same for each channel of 8x8 interleaved pairs against a planar prediction; U is the even bytes.
 *  pDiffU and pDiffV are optional, but if either is null neither is written. */
ZYN_API ZynStatus zyniSumsDiff8x8Blocks4x4_8u16s_C2P2(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pPredU,
                                                      int32_t predUStep, const uint8_t* pPredV, int32_t predVStep,
                                                      int16_t* pSumsU, int16_t* pDiffU, int16_t* pSumsV,
                                                      int16_t* pDiffV);

/** A block minus its prediction from a reference at a full- or half-sample position: the residual that motion
 *  compensation of the same size, type and rounding turns back into the block. Only the low bit of `rounding` counts,
 *  here and in those functions.
 *  The optional pDstPredictor receives the prediction, as int16_t. */
ZYN_API ZynStatus zyniGetDiff16x16_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                            int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep,
                                            int16_t* pDstPredictor, int32_t dstPredictorStep,
                                            ZynMCPredictionType mcType, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff16x8_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                           int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep,
                                           int16_t* pDstPredictor, int32_t dstPredictorStep, ZynMCPredictionType mcType,
                                           ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x16_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                           int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep,
                                           int16_t* pDstPredictor, int32_t dstPredictorStep, ZynMCPredictionType mcType,
                                           ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x8_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep,
                                          int16_t* pDstPredictor, int32_t dstPredictorStep, ZynMCPredictionType mcType,
                                          ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x4_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                          int32_t srcRefStep, int16_t* pDstDiff, int32_t dstDiffStep,
                                          int16_t* pDstPredictor, int32_t dstPredictorStep, ZynMCPredictionType mcType,
                                          ZynRoundingControl rounding);

/** The same against the average of two predictions. `rounding` acts within each; their average always rounds up. */
ZYN_API ZynStatus zyniGetDiff16x16B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                             int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                             int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                             int32_t dstDiffStep, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff16x8B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                            int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                            int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                            int32_t dstDiffStep, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x16B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                            int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                            int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                            int32_t dstDiffStep, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x8B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                           int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                           int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                           int32_t dstDiffStep, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x4B_8u16s_C1(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                           int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                           int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiff,
                                           int32_t dstDiffStep, ZynRoundingControl rounding);

/** The same two for interleaved pairs, 16 bytes to a row. The differences of the even bytes go to pDstDiffU and those
 *  of the odd bytes to pDstDiffV, eight to a row: the planes that zyniMC8x8_16s8u_P2C2R, zyniMC8x4_16s8u_P2C2R and
 *  their B forms add back. These take only the low bit of `rounding`, while those round a four-sample average down for
 *  any value but 0; so the round trip holds for a rounding of 0 or 1, and for other even values only where no
 *  prediction is at zynMCHalfPelHorVer. */
ZYN_API ZynStatus zyniGetDiff8x8_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                            int32_t srcRefStep, int16_t* pDstDiffU, int32_t dstDiffUStep,
                                            int16_t* pDstDiffV, int32_t dstDiffVStep, ZynMCPredictionType mcType,
                                            ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x4_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRef,
                                            int32_t srcRefStep, int16_t* pDstDiffU, int32_t dstDiffUStep,
                                            int16_t* pDstDiffV, int32_t dstDiffVStep, ZynMCPredictionType mcType,
                                            ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x8B_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                             int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                             int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiffU,
                                             int32_t dstDiffUStep, int16_t* pDstDiffV, int32_t dstDiffVStep,
                                             ZynRoundingControl rounding);
ZYN_API ZynStatus zyniGetDiff8x4B_8u16s_C2P2(const uint8_t* pSrcCur, int32_t srcCurStep, const uint8_t* pSrcRefF,
                                             int32_t srcRefFStep, ZynMCPredictionType mcTypeF, const uint8_t* pSrcRefB,
                                             int32_t srcRefBStep, ZynMCPredictionType mcTypeB, int16_t* pDstDiffU,
                                             int32_t dstDiffUStep, int16_t* pDstDiffV, int32_t dstDiffVStep,
                                             ZynRoundingControl rounding);

#ifdef __cplusplus
}
#endif

#endif
