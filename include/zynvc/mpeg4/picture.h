/** MPEG-4 Part 2, H.263 and H.261 prediction, warping, filtering and resampling. */
#ifndef ZYNVC_MPEG4_PICTURE_H
#define ZYNVC_MPEG4_PICTURE_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** A displacement in half or quarter samples, as each function says. */
typedef struct ZynMotionVector {
    int16_t dx;
    int16_t dy;
} ZynMotionVector;

/* Sprites and global motion compensation (ISO/IEC 14496-2, 7.8)
 *
 * A warp is prepared once for each VOP, in a buffer of the caller's at any alignment. The buffer must then stay at its
 * address. The other functions only read it, so threads may share it. */

/** What a warp predicts from. Any value but zynSpriteStatic acts as zynSpriteGMC. */
typedef int32_t ZynSpriteType;
enum { zynSpriteStatic = 1, zynSpriteGMC = 2 };

/** Reports the size of a warp's buffer, 384 bytes.
 *  @retval zynStatusNullPointer  pSize is null. */
ZYN_API ZynStatus zyniWarpGetSize_MPEG4(int32_t* pSize);

/** Prepares a warp: 0 points copy, 1 translates, 2 and 3 make an affine map and 4 a perspective one.
 *  pDU and pDV hold `numWarpingPoints` trajectory values each, in half samples as decoded; for 0 points they may be
 *  null. Positions are resolved to 1 / 2^(warpingAccuracy + 1) sample. `roundingType` and `quarterSample` are flags,
 *  and a static sprite ignores the first. `fcode` limits the global vectors. Both rectangles count luma samples.
 *  Trajectories and positions are not checked: extreme ones wrap at 32 bits, and still sample inside the sprite.
 *  @retval zynStatusNullPointer  pSpec or a rectangle is null.
 *  @retval zynStatusOutOfRange   numWarpingPoints is outside 0..4, or is 4 without a static sprite; warpingAccuracy is
 *                                outside 0..3; or fcode is outside 1..7.
 *  @retval zynStatusSizeError    a side of a rectangle is below 1, or one of the VOP above 2^30.
 *  @retval zynStatusNullPointer  pDU or pDV is null. The buffer is partly written: the other functions accept it and
 *                                stay inside their planes, but their results mean nothing. */
ZYN_API ZynStatus zyniWarpInit_MPEG4(uint8_t* pSpec, const int32_t* pDU, const int32_t* pDV, int32_t numWarpingPoints,
                                     ZynSpriteType spriteType, int32_t warpingAccuracy, int32_t roundingType,
                                     int32_t quarterSample, int32_t fcode, const ZynRect* pSpriteRect,
                                     const ZynRect* pVopRect);

/** The mean displacement of the 16x16 macroblock at (xPos, yPos) from the VOP's origin, in half samples or, if the warp
 *  was prepared with `quarterSample`, in quarters. Halves round away from zero, and each component is limited to
 *  -(16 << fcode)..(16 << fcode) - 1.
 *  @retval zynStatusNullPointer      a pointer is null.
 *  @retval zynStatusContextMismatch  pSpec holds no warp.
 *  @retval zynStatusOutOfRange       the warp has 4 points. */
ZYN_API ZynStatus zyniCalcGlobalMV_MPEG4(int32_t xPos, int32_t yPos, ZynMotionVector* pGMV, const uint8_t* pSpec);

/** Predicts the samples of *pDstRect, a rectangle in picture coordinates, by bilinear interpolation in the sprite.
 *  The source pointers address the sprite's first sample, and the destination pointers the rectangle's. Any sample of
 *  the sprite may be read and none outside it: its edges repeat. An empty rectangle writes nothing.
 *  For chroma the rectangle counts chroma samples, and a luma sprite (x, y, w, h) has the planes
 *  (x / 2, y / 2, (w + 1) / 2, (h + 1) / 2).
 *  With 4 points, positions are running sums of doubles from the rectangle's first sample, so in rare cases a sample
 *  depends on how the VOP is cut into rectangles. A degenerate perspective samples somewhere inside the sprite.
 *  @retval zynStatusNullPointer      a pointer is null.
 *  @retval zynStatusContextMismatch  pSpec holds no warp. */
ZYN_API ZynStatus zyniWarpLuma_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                            const ZynRect* pDstRect, const uint8_t* pSpec);
ZYN_API ZynStatus zyniWarpChroma_MPEG4_8u_P2R(const uint8_t* pSrcCb, int32_t srcStepCb, const uint8_t* pSrcCr,
                                              int32_t srcStepCr, uint8_t* pDstCb, int32_t dstStepCb, uint8_t* pDstCr,
                                              int32_t dstStepCr, const ZynRect* pDstRect, const uint8_t* pSpec);

/** Changes the brightness of a plane by `brightnessChange` percent: a sample p becomes (p * scale + 520) >> 10, limited
 *  to 0..255, where scale is the factor rounded to 1024ths. An empty plane is no error.
 *  @retval zynStatusNullPointer  pSrcDst is null.
 *  @retval zynStatusOutOfRange   brightnessChange is outside -112..1648. */
ZYN_API ZynStatus zyniChangeSpriteBrightness_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t width,
                                                           int32_t height, int32_t brightnessChange);

/* Block prediction */

/** Predicts a block at a quarter-sample position: bits 0-1 of `acc` are the quarters to the right of pSrc, bits 2-3
 *  those below it. Higher bits are ignored, as are all but bit 0 of `rounding`.
 *  A horizontal fraction reads one more column than the block has, a vertical one one more row. The 8-tap filter
 *  mirrors at the edges of that area, so a block is not the same as its parts predicted one by one.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniCopy16x16QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                               int32_t acc, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniCopy16x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                              int32_t acc, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniCopy8x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                             int32_t acc, ZynRoundingControl rounding);

/** Overlapped motion compensation (ITU-T H.263, Annex F.3): blends the prediction by the block's own vector with those
 *  by its neighbours' vectors, each over the half of the block on that neighbour's side. The 16x16 form spreads each
 *  weight over 2x2 samples. Pass the block's own vector for a missing neighbour.
 *  pSrc addresses the block's own place in the reference. Vectors count half samples (HP) or quarters (QP) and are not
 *  clamped. Each reads its part of the block, moved, and one more column or row where it has a fraction; in the QP form
 *  that part is always the whole block. Bit 0 of `rounding` acts on the predictions; the blend rounds halves up.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniOBMC8x8HP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                             const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                             const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                             const ZynMotionVector* pMVBelow, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniOBMC8x8QP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                             const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                             const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                             const ZynMotionVector* pMVBelow, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniOBMC16x16HP_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                               const ZynMotionVector* pMVCur, const ZynMotionVector* pMVLeft,
                                               const ZynMotionVector* pMVRight, const ZynMotionVector* pMVAbove,
                                               const ZynMotionVector* pMVBelow, ZynRoundingControl rounding);

/** Completes the bidirectional prediction of a PB-frame: averages the forward prediction in pSrcDst, rounding down,
 *  with the backward one at pSrc, whose half samples round up. Of `acc` only the two flags count; each reads one more
 *  column or row of the source.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or height is below 1. */
ZYN_API ZynStatus zyniAddBackPredPB_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize, uint8_t* pSrcDst,
                                                int32_t srcDstStep, ZynHalfPelFlags acc);

/* Filters
 *
 * For an edge filter, pSrcDst addresses the first sample below a horizontal edge or right of a vertical one. */

/** The H.261 loop filter of an 8x8 block. It reads nothing outside the block, which may also be the destination.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniFilter8x8_H261_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep);

/** The filter of ITU-T H.263, Annex Q: blends 16 samples on each side of an edge 3:1 with those facing them.
 *  @retval zynStatusNullPointer  pSrcDst is null. */
ZYN_API ZynStatus zyniFilterBlockBoundaryHorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniFilterBlockBoundaryVerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep);

/** The deblocking filter of ITU-T H.263, Annex J, on two samples each side of an edge. The 8x8 forms filter 8 samples
 *  along it with the strength of QP, the 16x16 forms 16 with unlimited strength.
 *  @retval zynStatusNullPointer  pSrcDst is null.
 *  @retval zynStatusQuantError   QP is outside 1..31. */
ZYN_API ZynStatus zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP);
ZYN_API ZynStatus zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP);
ZYN_API ZynStatus zyniFilterDeblocking16x16HorEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniFilterDeblocking16x16VerEdge_H263_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep);

/** The deblocking post-filter of MPEG-4 Annex F.3, for 8 samples along an edge. Reads five samples on each side and
 *  writes four. A position is smoothed as flat if at least `thr2` of its nine pairs of neighbours differ by no more
 *  than `thr1`; the standard suggests 6 and 2, and any values are accepted. Otherwise only the two samples at the edge
 *  are corrected.
 *  @retval zynStatusNullPointer  pSrcDst is null.
 *  @retval zynStatusQuantError   QP is outside 1..31. */
ZYN_API ZynStatus zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP,
                                                               int32_t thr1, int32_t thr2);
ZYN_API ZynStatus zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t QP,
                                                               int32_t thr1, int32_t thr2);

/** The deringing thresholds of a macroblock's four luma blocks in raster order, then of Cb and Cr: the middle of each
 *  block's range. If no luma range reaches 16, the luma thresholds are 0. If the widest reaches 64, luma blocks with a
 *  range below 32 take the threshold of the first widest block.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniFilterDeringingThreshold_MPEG4_8u_P3R(const uint8_t* pSrcY, int32_t srcYStep,
                                                            const uint8_t* pSrcCb, int32_t srcCbStep,
                                                            const uint8_t* pSrcCr, int32_t srcCrStep,
                                                            int32_t pThreshold[6]);

/** Derings an 8x8 block: a sample whose 3x3 neighbourhood lies all below `threshold`, or all not below it, is smoothed
 *  by at most QP >> 1; the others are copied. Reads a ring of one sample around the block, unless QP is 1.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusQuantError   QP is outside 1..31. */
ZYN_API ZynStatus zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                            int32_t dstStep, int32_t QP, int32_t threshold);

/* H.263 resampling
 *
 * `roundUp` must be 1 to round halves up or 0 to round them down: the reverse of ZynRoundingControl. */

/** What lies outside the source picture. Any other value acts as zynFillClip. */
typedef int32_t ZynResampleFill;
enum {
    zynFillColor = 0, /**< the caller's Y, Cb and Cr, each 0..255; a negative Y acts as zynFillClip */
    zynFillBlack = 1, /**< 16, 128, 128 */
    zynFillGray = 2,  /**< 128, 128, 128 */
    zynFillClip = 3   /**< the nearest sample of the picture */
};

/** Resamples a 4:2:0 picture to another size and shape (ITU-T H.263, Annex P). The sizes are those of luma.
 *  warpParams holds four (x, y) pairs in half samples: the displacement of the top-left corner, what the right corners
 *  add to it, what the bottom corners add, and what the bottom-right one adds beyond both. All zero is a plain change
 *  of size. Positions are resolved to 1/16 sample if `accuracy` is not 0, else to 1/2. They are formed in 32 bits and
 *  wrap for extreme displacements, or for sides above 4096; even then no sample outside the source is read.
 *  pFillColor is read only for zynFillColor.
 *  @retval zynStatusNullPointer  a plane or warpParams is null.
 *  @retval zynStatusSizeError    a width or height is below 4 or odd.
 *  @retval zynStatusNullPointer  pFillColor is needed and null. */
ZYN_API ZynStatus zyniResample_H263_8u_P3R(const uint8_t* pSrcY, int32_t srcYStep, ZynSize srcSize,
                                           const uint8_t* pSrcCb, int32_t srcCbStep, const uint8_t* pSrcCr,
                                           int32_t srcCrStep, uint8_t* pDstY, int32_t dstYStep, ZynSize dstSize,
                                           uint8_t* pDstCb, int32_t dstCbStep, uint8_t* pDstCr, int32_t dstCrStep,
                                           const int16_t warpParams[8], int32_t accuracy, int32_t roundUp,
                                           ZynResampleFill fillMode, const int32_t pFillColor[3]);

/** Doubles the width and height of a plane with the weights 9, 3, 3, 1. Samples outside it count as `borderValue`,
 *  0..255, or if that is negative as the nearest sample of the plane.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or height is below 4 or odd. */
ZYN_API ZynStatus zyniUpsampleFour_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize, uint8_t* pDst,
                                               int32_t dstStep, int32_t roundUp, int32_t borderValue);

/** The directions in which a plane is doubled. Any other value acts as zynDoubleHorizontal. */
typedef int32_t ZynDoublingDirection;
enum { zynDoubleHorizontal = 1, zynDoubleVertical = 2, zynDoubleBoth = 3 };

/** Doubles a plane for spatial scalability (ITU-T H.263, Annex O), with the weights 3, 1 in each direction named.
 *  Halves round up and the edges repeat.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or height is below 4 or odd. */
ZYN_API ZynStatus zyniSpatialInterpolation_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize,
                                                       uint8_t* pDst, int32_t dstStep, ZynDoublingDirection direction);

/** Halves a plane to (width >> 1) x (height >> 1) averages of 2x2 samples. An odd last column or row is not read.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or height is below 1. */
ZYN_API ZynStatus zyniDownsampleFour_H263_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ZynSize srcSize, uint8_t* pDst,
                                                 int32_t dstStep, int32_t roundUp);

/** Doubles an 8x8 block of prediction error to 16x16 (ITU-T H.263, Annex Q): (9a + 3b + 3c + d + 8) / 16 with repeated
 *  edges, and the four corners copied. The division truncates towards zero,
 *  so a block of -1 gives 0 but for its corners.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniUpsampleFour8x8_H263_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                   int32_t dstStep);

/** Halves a 16x16 block of prediction error to 8x8: (a + b + c + d + 2) >> 2, the sum wrapping at 16 bits.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniDownsampleFour16x16_H263_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                       int32_t dstStep);

#ifdef __cplusplus
}
#endif

#endif
