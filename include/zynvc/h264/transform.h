/** H.264 transforms, quantisers and scale tables. */
#ifndef ZYNVC_H264_TRANSFORM_H
#define ZYNVC_H264_TRANSFORM_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The entries of a dequantisation table for one scaling list and one QP % 6, 16 or 64 in raster order: the weight
 *  times normAdjust, which is the standard's LevelScale4x4 or LevelScale8x8. Its readers apply QP / 6 themselves. */
typedef int16_t ZynH264LevelScale;

/** The entries of the matching quantisation table: the forward factor divided by the weight, rounded down. */
typedef int16_t ZynH264QuantScale;

/** Builds both tables for one scaling list and qpRem = QP % 6; six calls cover every QP. The weights are in raster
 *  order: 16 in a row, or 8 rows of 8. A weight of 0, which the standard does not allow, gives 0 in both tables.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   (4x4) qpRem is outside 0..5.
 *  @retval zynStatusQuantError   (8x8) the same. */
ZYN_API ZynStatus zyniGenScaleLevel4x4_H264_8u16s_C1(const uint8_t* scalingList, ZynH264LevelScale* levelScale,
                                                     ZynH264QuantScale* quantScale, int32_t qpRem);
ZYN_API ZynStatus zyniGenScaleLevel8x8_H264_8u16s_D2(const uint8_t* scalingMatrix, int32_t scalingStep,
                                                     ZynH264LevelScale* levelScale, ZynH264QuantScale* quantScale,
                                                     int32_t qpRem);

/* Blocks and QPs
 *
 * A block is 16 or 64 values in raster order. A DC block has a value for each 4x4 block, also in raster order: 16 for
 * Intra 16x16 luma, 4 for 4:2:0 chroma (2x2) and 8 for 4:2:2 chroma (2x4, four rows of two).
 * The 16-bit forms serve 8-bit pictures, with QP 0..51 for luma and 0..39 for chroma. The forms with 32-bit levels
 * serve deeper pictures and take QP + 6 * (bitDepth - 8): 0..87 and 0..75. Chroma functions take the chroma QP. The 2x4
 * forms add 3 to it themselves, so their scale table is the one for (QP + 3) % 6.
 * Where source and destination have the same type they may be the same block. Input far beyond what pictures of the
 * bit depth can give is safe, but unless a comment says what overflows do, its results mean nothing.
 *
 * Unless its comment says otherwise, each function below returns, in this order:
 *  @retval zynStatusNullPointer  a pointer is null that is not said to be optional.
 *  @retval zynStatusOutOfRange   QP is outside its range. */

/* Forward transforms */

/** The 4x4 core transform, without scaling. Each sum saturates in the 16-bit form and wraps in the 32-bit form. */
ZYN_API ZynStatus zyniTransformResidual4x4Fwd_H264_16s_C1(const int16_t* pSrc, int16_t* pDst);
ZYN_API ZynStatus zyniTransformResidual4x4Fwd_H264_32s_C1(const int32_t* pSrc, int32_t* pDst);

/** The same transform of 4x4 samples, such as the prediction of an SP or SI block. */
ZYN_API ZynStatus zyniTransformPrediction_H264_8u16s_C1(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst);

/** The 8x8 transform, rows first and without scaling: a flat block of v gives a DC of 64 * v. In the 16-bit forms each
 *  sum saturates, which no residual within -511..511 can cause; the 32-bit form is exact. */
ZYN_API ZynStatus zyniTransformFwdLuma8x8_H264_16s_C1(const int16_t* pSrc, int16_t* pDst);
ZYN_API ZynStatus zyniTransformLuma8x8Fwd_H264_16s_C1I(int16_t* pSrcDst);
ZYN_API ZynStatus zyniTransformFwdLuma8x8_H264_16s32s_C1(const int16_t* pSrc, int32_t* pDst);

/* Quantisers
 *
 * level = sign(c) * ((|c| * F + offset) >> s). F is the standard factor for QP % 6 and the position, and s is
 * 15 + QP / 6, one more for DC blocks. With a `quantScale`, which is optional unless a comment says otherwise, F is its
 * entry, which must not be negative, and s is 4 less. DC blocks use the first factor throughout and read no other.
 * The offset is 2^s / 3 if isIntra is not 0, else 2^s / 6, rounded down. "Coarse" offsets are 682 and 342 << (s - 11).
 *
 * *pNumLevels receives the number of non-zero levels, NEGATED if the level at position 0 is one of them.
 * *pLastPos receives the highest scan index of a non-zero level, or 0 if there is none. For that `scanIndex` gives the
 * scan index of each raster position: it is the inverse of the CAVLC functions' pScan. */

/** Quantises a transformed 4x4 block. These three never negate the count. 16-bit levels saturate; the 32-bit form works
 *  in 64 bits. The 16s32s and 32s forms take the entries of a ZynH264QuantScale table as 32-bit values, and the 16s32s
 *  form requires one. */
ZYN_API ZynStatus zyniQuantizeResidual4x4Fwd_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumLevels,
                                                         int32_t* pLastPos, const ZynH264QuantScale* quantScale,
                                                         const int16_t* scanIndex, int32_t QP, int32_t isIntra);
ZYN_API ZynStatus zyniQuantizeResidual4x4Fwd_H264_16s32s_C1(const int16_t* pSrc, int16_t* pDst, int32_t* pNumLevels,
                                                            int32_t* pLastPos, const int32_t* quantScale,
                                                            const int16_t* scanIndex, int32_t QP, int32_t isIntra);
ZYN_API ZynStatus zyniQuantizeResidual4x4Fwd_H264_32s_C1(const int32_t* pSrc, int32_t* pDst, int32_t* pNumLevels,
                                                         int32_t* pLastPos, const int32_t* quantScale,
                                                         const int16_t* scanIndex, int32_t QP, int32_t isIntra);

/** Transforms and quantises a 4x4 residual. The 16-bit form keeps the low 16 bits of each coefficient and level. */
ZYN_API ZynStatus zyniTransformQuantFwd4x4_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t QP,
                                                       int32_t* pNumLevels, int32_t isIntra, const int16_t* scanIndex,
                                                       int32_t* pLastPos, const ZynH264QuantScale* quantScale);
ZYN_API ZynStatus zyniTransformQuantFwd4x4_H264_16s32s_C1(const int16_t* pSrc, int32_t* pDst, int32_t QP,
                                                          int32_t* pNumLevels, int32_t isIntra,
                                                          const int16_t* scanIndex, int32_t* pLastPos,
                                                          const ZynH264QuantScale* quantScale);

/** Quantises a chroma DC block into pSrcDst. If doTransform is not 0, the Hadamard transform of pSrcDst is first stored
 *  in pTransformedDC; otherwise pTransformedDC is the input, as when a block is tried again at another QP.
 *  16-bit levels saturate. The 2x4 forms use the coarse offsets. */
ZYN_API ZynStatus zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                                int32_t* pNumLevels, int32_t isIntra,
                                                                int32_t doTransform,
                                                                const ZynH264QuantScale* quantScale);
ZYN_API ZynStatus zyniTransformQuantFwdChromaDC2x2_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                                int32_t* pNumLevels, int32_t isIntra,
                                                                int32_t doTransform,
                                                                const ZynH264QuantScale* quantScale);
ZYN_API ZynStatus zyniTransformQuantFwdChromaDC2x4_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                                int32_t* pNumLevels, int32_t isIntra,
                                                                int32_t doTransform,
                                                                const ZynH264QuantScale* quantScale);
ZYN_API ZynStatus zyniTransformQuantFwdChromaDC2x4_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                                int32_t* pNumLevels, int32_t isIntra,
                                                                int32_t doTransform,
                                                                const ZynH264QuantScale* quantScale);

/** The same for the luma DC block, whose transform is halved, (H c H) >> 1, and then saturated in the 16-bit form. That
 *  form keeps the low 16 bits of each level. The offset is the intra one, and coarse if there is a quantScale.
 *  The count is negated if pTransformedDC[0] is not 0, even where its level is. */
ZYN_API ZynStatus zyniTransformQuantFwdLumaDC4x4_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                              int32_t* pNumLevels, int32_t doTransform,
                                                              const int16_t* scanIndex, int32_t* pLastPos,
                                                              const ZynH264QuantScale* quantScale);
ZYN_API ZynStatus zyniTransformQuantFwdLumaDC4x4_H264_32s_C1I(int32_t* pSrcDst, int32_t* pTransformedDC, int32_t QP,
                                                              int32_t* pNumLevels, int32_t doTransform,
                                                              const int16_t* scanIndex, int32_t* pLastPos,
                                                              const ZynH264QuantScale* quantScale);

/** In-place forms of the above for flat scaling lists, which refuse levels that CAVLC outside the High profiles may be
 *  unable to code. All three negate the count by the level at position 0.
 *  @retval zynStatusLevelOverflow  a level's magnitude exceeds 2063. The chroma form has then written all its outputs.
 *                                  The other two have written the transform (over pSrcDst for a residual), and the
 *                                  levels 0..7 if those are within the limit, but neither count nor position. */
ZYN_API ZynStatus zyniTransformQuantResidual_H264_16s_C1I(int16_t* pSrcDst, int32_t QP, int8_t* pNumLevels,
                                                          uint8_t isIntra, const int16_t* scanIndex, uint8_t* pLastPos);
ZYN_API ZynStatus zyniTransformQuantChromaDC_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                          int8_t* pNumLevels, uint8_t isIntra, uint8_t doTransform);
ZYN_API ZynStatus zyniTransformQuantLumaDC_H264_16s_C1I(int16_t* pSrcDst, int16_t* pTransformedDC, int32_t QP,
                                                        int8_t* pNumLevels, uint8_t doTransform,
                                                        const int16_t* scanIndex, uint8_t* pLastPos);

/** Quantises a transformed 8x8 block with the 64 entries of quantScale, which is required, s = 12 + qpDiv6 and the
 *  coarse offsets. qpDiv6 is QP / 6. The 16-bit form limits the magnitudes of coefficients and levels to 32767; the
 *  32-bit form works in 64 bits.
 *  @retval zynStatusQuantError  qpDiv6 is outside 0..8, or 0..14 for the 32-bit form. */
ZYN_API ZynStatus zyniQuantLuma8x8_H264_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t qpDiv6, int32_t isIntra,
                                               const int16_t* scanIndex, const ZynH264QuantScale* quantScale,
                                               int32_t* pNumLevels, int32_t* pLastPos);
ZYN_API ZynStatus zyniQuantLuma8x8_H264_32s_C1(const int32_t* pSrc, int32_t* pDst, int32_t qpDiv6, int32_t isIntra,
                                               const int16_t* scanIndex, const ZynH264QuantScale* quantScale,
                                               int32_t* pNumLevels, int32_t* pLastPos);

/* Dequantisers and inverse transforms
 *
 * These give the standard's results. Where `levelScale` is optional, null stands for the flat scaling list; a function
 * without that argument is for flat lists only. `pDC` is optional: it points to the block's value from a dequantised DC
 * block, which takes the place of coefficient 0. If hasAC is 0 only that coefficient counts.
 * A destination block of samples may be the prediction itself. */

/** The inverse 4x4 transform, (x + 32) >> 6 included. Each sum saturates in the 16-bit form and wraps in the other. */
ZYN_API ZynStatus zyniTransformResidual4x4Inv_H264_16s_C1(const int16_t* pSrc, int16_t* pDst);
ZYN_API ZynStatus zyniTransformResidual4x4Inv_H264_32s_C1(const int32_t* pSrc, int32_t* pDst);

/** Turns four rows of four levels into their residual. An odd step is rounded down.
 *  @retval zynStatusStepError  (last) srcDstStep is below 8. */
ZYN_API ZynStatus zyniDequantTransformResidual_H264_16s_C1I(int16_t* pSrcDst, int32_t srcDstStep, const int16_t* pDC,
                                                            int32_t hasAC, int32_t QP);

/** Reconstructs 4x4 samples from their prediction and levels. If hasAC is not 0, the residual REPLACES the levels.
 *  pCoeffs may be null if there is a pDC and hasAC is 0; it is checked after QP. */
ZYN_API ZynStatus zyniDequantTransformResidualAndAdd_H264_16s_C1I(const uint8_t* pPred, int16_t* pCoeffs,
                                                                  const int16_t* pDC, uint8_t* pDst, int32_t predStep,
                                                                  int32_t dstStep, int32_t QP, int32_t hasAC);

/** The same with an optional levelScale of 16 entries; pSrcDst is always required. The 32-bit form looks only at bit 0
 *  of hasAC, so that 2 counts as 0.
 *  @retval zynStatusOutOfRange  also if bitDepth is outside 9..14: 8 is refused. */
ZYN_API ZynStatus zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(const uint8_t* pPred, int32_t predStep,
                                                                int16_t* pSrcDst, const int16_t* pDC, uint8_t* pDst,
                                                                int32_t dstStep, int32_t QP, int32_t hasAC,
                                                                const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(const uint16_t* pPred, int32_t predStep,
                                                                int32_t* pSrcDst, const int32_t* pDC, uint16_t* pDst,
                                                                int32_t dstStep, int32_t QP, int32_t hasAC,
                                                                int32_t bitDepth, const ZynH264LevelScale* levelScale);

/** Transforms and dequantises a luma or a 4:2:0 chroma DC block. Both take QP 0..51. */
ZYN_API ZynStatus zyniTransformDequantLumaDC_H264_16s_C1I(int16_t* pSrcDst, int32_t QP);
ZYN_API ZynStatus zyniTransformDequantChromaDC_H264_16s_C1I(int16_t* pSrcDst, int32_t QP);

/** Transforms and dequantises a DC block with the first entry of an optional levelScale. */
ZYN_API ZynStatus zyniTransformQuantInvLumaDC4x4_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                              const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvLumaDC4x4_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                              const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvChromaDC2x2_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                                const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvChromaDC2x2_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                                const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvChromaDC2x4_H264_16s_C1I(int16_t* pSrcDst, int32_t QP,
                                                                const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniTransformQuantInvChromaDC2x4_H264_32s_C1I(int32_t* pSrcDst, int32_t QP,
                                                                const ZynH264LevelScale* levelScale);

/** Turns the 16 levels of an SP or SI block into its SAMPLES, 0..255 in 16-bit values. It dequantises the levels with
 *  QP, adds pPredCoeffs from zyniTransformPrediction_H264_8u16s_C1, quantises and dequantises with QS, and transforms.
 *  If switchFlag is not 0, QS takes the place of QP. The prediction is still added before the sum is quantised, which
 *  can round differently from clause 8.6.2 of the standard.
 *  @retval zynStatusOutOfRange  QP or QS is outside 0..51. */
ZYN_API ZynStatus zyniDequantTransformResidual_SISP_H264_16s_C1I(int16_t* pSrcDst, const int16_t* pPredCoeffs,
                                                                 const int16_t* pDC, int32_t hasAC, int32_t QP,
                                                                 int32_t QS, int32_t switchFlag);

/** The same for a chroma DC block. pPredDC holds coefficient 0 of the four transformed prediction blocks, and pSrcDst
 *  receives their four values for pDC above. */
ZYN_API ZynStatus zyniTransformDequantChromaDC_SISP_H264_16s_C1I(int16_t* pSrcDst, const int16_t* pPredDC, int32_t QP,
                                                                 int32_t QS, int32_t switchFlag);

/** Dequantises an 8x8 block with the 64 entries of levelScale, which is required. qpDiv6 is QP / 6. The 16-bit form
 *  saturates while qpDiv6 is below 6 and wraps from there; the 32-bit form wraps.
 *  @retval zynStatusQuantError  qpDiv6 is outside 0..8, or 0..14 for the 32-bit form. */
ZYN_API ZynStatus zyniQuantLuma8x8Inv_H264_16s_C1I(int16_t* pSrcDst, int32_t qpDiv6,
                                                   const ZynH264LevelScale* levelScale);
ZYN_API ZynStatus zyniQuantInvLuma8x8_H264_32s_C1I(int32_t* pSrcDst, int32_t qpDiv6,
                                                   const ZynH264LevelScale* levelScale);

/** Adds the inverse transform of 64 dequantised coefficients to 8x8 predicted samples.
 *  Each sum saturates to 16 bits. */
ZYN_API ZynStatus zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R(const uint8_t* pPred, int32_t predStep,
                                                                const int16_t* pSrc, uint8_t* pDst, int32_t dstStep);

/** The same in 32 bits for deeper pictures. The transform, as it is before (x + 32) >> 6, REPLACES the coefficients.
 *  Samples are clipped to 2^bitDepth - 1, but never exceed 32767, even if bitDepth is 16. bitDepth is not checked. */
ZYN_API ZynStatus zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R(const uint16_t* pPred, int32_t predStep,
                                                                 int32_t* pSrcDst, uint16_t* pDst, int32_t dstStep,
                                                                 int32_t bitDepth);

#ifdef __cplusplus
}
#endif

#endif
