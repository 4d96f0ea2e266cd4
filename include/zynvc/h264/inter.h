/** H.264 inter prediction: interpolation, weighting and border extension. */
#ifndef ZYNVC_H264_INTER_H
#define ZYNVC_H264_INTER_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Interpolation (ITU-T H.264, 8.4.2.2)
 *
 * A prediction reads its needed area and nothing else: the block at its whole-sample position, and in each direction
 * that has a fraction also 2 samples before and 3 after it (luma, in quarters) or 1 after it (chroma, in eighths).
 * There are three ways to call:
 *  - Frame form: `pSrc` is the block's whole-sample position, `dx` and `dy` are the fraction. All of the needed area
 *    must be readable.
 *  - Top and Bottom forms: the same, but rows beyond that edge of the picture repeat the edge row and are not read.
 *    `pSrc` is computed as if the picture went on. `outPixels` is the number of block rows beyond the edge: minus the
 *    block's first row (Top), or its first row plus its height minus the picture's height (Bottom). It may be zero or
 *    negative, or exceed the height. Columns are not padded, nor is the opposite edge.
 *  - Block form: takes a position and a vector, and clamps both coordinates of every sample into the picture, however
 *    far the vector points. The exception is the vector (0, 0): it copies the block without looking at `frameSize`,
 *    so that block must lie inside the picture.
 *
 * The steps of all 16-bit functions in this header count samples, not bytes. */

/** A request to the block forms. */
typedef struct ZynBlockInterpolationParams {
    const uint8_t* pSrc[2]; /**< sample (0, 0) of the reference: [0] luma, U or U,V pairs; [1] a separate V plane */
    int32_t srcStep;
    uint8_t* pDst[2]; /**< the predicted block: [0] luma or U; [1] V */
    int32_t dstStep;
    ZynSize frameSize; /**< of the reference plane, at least 1x1; in U,V pairs if it is interleaved */
    ZynSize blockSize;
    int32_t blockX; /**< the block's top-left sample in that plane */
    int32_t blockY;
    int32_t mvX; /**< in quarters of a luma sample or eighths of a chroma sample */
    int32_t mvY;
} ZynBlockInterpolationParams;

/** The same for 16-bit samples. */
typedef struct ZynBlockInterpolationParams16u {
    const uint16_t* pSrc[2];
    int32_t srcStep;
    uint16_t* pDst[2];
    int32_t dstStep;
    ZynSize frameSize;
    ZynSize blockSize;
    int32_t blockX;
    int32_t blockY;
    int32_t mvX;
    int32_t mvY;
    int32_t bitDepth;
} ZynBlockInterpolationParams16u;

/** The arguments of the 16-bit frame, Top and Bottom forms. */
typedef struct ZynFrameInterpolationParams16u {
    const uint16_t* pSrc;
    int32_t srcStep;
    uint16_t* pDst;
    int32_t dstStep;
    int32_t dx;
    int32_t dy;
    ZynSize roiSize;
    int32_t bitDepth;
} ZynFrameInterpolationParams16u;

/** Luma prediction at a quarter-sample position. Widths are 4, 8 or 16 and heights 4, 8, 12 or 16; the frame form also
 *  takes taller multiples of 4. Steps may be negative. The block form ignores pSrc[1] and pDst[1].
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusBadArgument  `dx` or `dy` is outside 0..3.
 *  @retval zynStatusSizeError    any other size. */
ZYN_API ZynStatus zyniInterpolateLuma_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                  int32_t dx, int32_t dy, ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateLumaTop_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                     int32_t dstStep, int32_t dx, int32_t dy, int32_t outPixels,
                                                     ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateLumaBottom_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                        int32_t dstStep, int32_t dx, int32_t dy, int32_t outPixels,
                                                        ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateLumaBlock_H264_8u_P1R(const ZynBlockInterpolationParams* pParams);

/** Luma prediction from 16-bit samples, clipped to `bitDepth` bits. The caller guarantees that `bitDepth` is 1..16 and
 *  that the reference samples fit it; otherwise the results are meaningless, but no other harm is done. Only the seven
 *  partition sizes are taken: 4x16 and 16x4 are not.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusStepError    a step is below the width.
 *  @retval zynStatusBadArgument  `dx` or `dy` is outside 0..3.
 *  @retval zynStatusSizeError    the size is not 4x4, 4x8, 8x4, 8x8, 8x16, 16x8 or 16x16. */
ZYN_API ZynStatus zyniInterpolateLuma_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams);
ZYN_API ZynStatus zyniInterpolateLumaTop_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams, int32_t outPixels);
ZYN_API ZynStatus zyniInterpolateLumaBottom_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams,
                                                         int32_t outPixels);

/** Their block form, with the same guarantees. It ignores pSrc[1] and pDst[1], and its steps may be negative.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusSizeError    the width or the height is not 4, 8, 12 or 16. */
ZYN_API ZynStatus zyniInterpolateLumaBlock_H264_16u_P1R(const ZynBlockInterpolationParams16u* pParams);

/** Chroma prediction at an eighth-sample position. The sizes are 2x2, 2x4 and 2x8, width 4 with an even height up to
 *  16, and width 8 with a multiple of 4 up to 16; the first function also takes such heights above 16 at widths 4 and
 *  8. Steps may be negative.
 *  The C2P2R forms read U,V pairs, U first, and write two planes; their block form ignores pSrc[1]. The P2R form
 *  predicts from two planes at once.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusBadArgument  `dx` or `dy` is outside 0..7.
 *  @retval zynStatusSizeError    any other size. */
ZYN_API ZynStatus zyniInterpolateChroma_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                    int32_t dstStep, int32_t dx, int32_t dy, ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateChroma_H264_8u_C2P2R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDstU,
                                                      uint8_t* pDstV, int32_t dstStep, int32_t dx, int32_t dy,
                                                      ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateChromaTop_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                       int32_t dstStep, int32_t dx, int32_t dy, int32_t outPixels,
                                                       ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateChromaBottom_H264_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                          int32_t dstStep, int32_t dx, int32_t dy, int32_t outPixels,
                                                          ZynSize roiSize);
ZYN_API ZynStatus zyniInterpolateChromaBlock_H264_8u_P2R(const ZynBlockInterpolationParams* pParams);
ZYN_API ZynStatus zyniInterpolateChromaBlock_H264_8u_C2P2R(const ZynBlockInterpolationParams* pParams);

/** Chroma prediction from 16-bit samples of any value. Nothing is clipped, and `bitDepth` is ignored.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusStepError    a step is below 8, whatever the width.
 *  @retval zynStatusBadArgument  `dx` or `dy` is outside 0..7.
 *  @retval zynStatusSizeError    the width or the height is not 2, 4, 8 or 16. */
ZYN_API ZynStatus zyniInterpolateChroma_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams);
ZYN_API ZynStatus zyniInterpolateChromaTop_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams,
                                                        int32_t outPixels);
ZYN_API ZynStatus zyniInterpolateChromaBottom_H264_16u_C1R(const ZynFrameInterpolationParams16u* pParams,
                                                           int32_t outPixels);

/** Their block form, for both planes. Its steps may be negative.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusSizeError    the width or the height is odd or below 2, or the width is above 14. */
ZYN_API ZynStatus zyniInterpolateChromaBlock_H264_16u_P2R(const ZynBlockInterpolationParams16u* pParams);

/* Combining predictions (ITU-T H.264, 8.4.2.3)
 *
 * Each output sample follows from the samples s1 and s2 at its own place, so the destination may be one of the
 * sources, with the same step. */

/** The blocks of the 16-bit two-way functions. */
typedef struct ZynBiPredictionParams16u {
    const uint16_t* pSrc1;
    int32_t src1Step;
    const uint16_t* pSrc2;
    int32_t src2Step;
    uint16_t* pDst;
    int32_t dstStep;
    ZynSize roiSize;
    int32_t bitDepth;
} ZynBiPredictionParams16u;

/** The default two-way prediction, (s1 + s2 + 1) >> 1. Steps may be negative, and `bitDepth` is ignored.
 *  @retval zynStatusNullPointer  a pointer, or one in the record that the call uses, is null.
 *  @retval zynStatusSizeError    the width or the height is outside 2..16; odd ones are fine. */
ZYN_API ZynStatus zyniInterpolateBlock_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t width, int32_t height, int32_t step);
ZYN_API ZynStatus zyniInterpolateBlock_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t width, int32_t height, int32_t src1Step, int32_t src2Step,
                                                     int32_t dstStep);
ZYN_API ZynStatus zyniBidir_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams);

/* Weighting
 *
 * These functions clip their results to 0..255, or to `bitDepth` bits. Weights, offsets and shifts are not checked.
 * Beyond the standard's ranges the formulas still hold, for shifts of 0..30, bit depths of 1..16 and sums that fit 32
 * bits; other values give meaningless samples and do no other harm. Offsets are added as given: scaling them to the bit
 * depth is up to the caller.
 *  @retval zynStatusNullPointer  a pointer, or one in the record, is null.
 *  @retval zynStatusStepError    a step is below the width.
 *  @retval zynStatusSizeError    the width or the height is not 2, 4, 8 or 16. */

/** Explicit two-way weighting: ((s1 * w1 + s2 * w2 + 2^log2WD) >> (log2WD + 1)) + ((o1 + o2 + 1) >> 1). */
ZYN_API ZynStatus zyniBiDirWeightBlock_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t srcStep, int32_t dstStep, int32_t log2WD, int32_t w1,
                                                     int32_t o1, int32_t w2, int32_t o2, ZynSize roiSize);
ZYN_API ZynStatus zyniBiDirWeightBlock_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                     int32_t src1Step, int32_t src2Step, int32_t dstStep,
                                                     int32_t log2WD, int32_t w1, int32_t o1, int32_t w2, int32_t o2,
                                                     ZynSize roiSize);
ZYN_API ZynStatus zyniBidirWeight_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams, int32_t log2WD, int32_t w1,
                                                 int32_t o1, int32_t w2, int32_t o2);

/** Implicit two-way weighting: (s1 * w1 + s2 * w2 + 32) >> 6.
 *  The P3P1R form checks only its pointers: it takes any size, and writes nothing if a side is below 1. */
ZYN_API ZynStatus zyniBiDirWeightBlockImplicit_H264_8u_P2P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                             int32_t srcStep, int32_t dstStep, int32_t w1, int32_t w2,
                                                             ZynSize roiSize);
ZYN_API ZynStatus zyniBiDirWeightBlockImplicit_H264_8u_P3P1R(const uint8_t* pSrc1, const uint8_t* pSrc2, uint8_t* pDst,
                                                             int32_t src1Step, int32_t src2Step, int32_t dstStep,
                                                             int32_t w1, int32_t w2, ZynSize roiSize);
ZYN_API ZynStatus zyniBidirWeightImplicit_H264_16u_P2P1R(const ZynBiPredictionParams16u* pParams, int32_t w1,
                                                         int32_t w2);

/** One-way weighting in place: ((s * w + (2^log2WD >> 1)) >> log2WD) + o. The two 8-bit functions do the same. */
ZYN_API ZynStatus zyniUniDirWeightBlock_H264_8u_C1R(uint8_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w,
                                                    int32_t o, ZynSize roiSize);
ZYN_API ZynStatus zyniUniDirWeightBlock_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w,
                                                     int32_t o, ZynSize roiSize);
ZYN_API ZynStatus zyniUnidirWeight_H264_16u_IP2P1R(uint16_t* pSrcDst, int32_t srcDstStep, int32_t log2WD, int32_t w,
                                                   int32_t o, ZynSize roiSize, int32_t bitDepth);

/** Replaces s2, in `pSrcDst`, with ((s1 * w1 + s2 * w2 + (2^shift >> 1)) >> shift) + o. Both blocks share the step. */
ZYN_API ZynStatus zyniWeightedAverage_H264_8u_C1IR(const uint8_t* pSrc1, uint8_t* pSrcDst, int32_t srcDstStep,
                                                   int32_t w1, int32_t w2, int32_t shift, int32_t o, ZynSize roiSize);

/* Border extension */

/** Which rows of a frame make up a picture. */
typedef uint32_t ZynH264FrameStructure;
enum { zynH264Frame = 0, zynH264TopField = 1, zynH264BottomField = 2 };

/** Surrounds a picture with a border of `pels` samples, each a copy of the nearest picture sample. The buffer must
 *  have room for it. `pSrcDstPlane` is sample (0, 0) of the frame, and the size, the step and the border are the
 *  frame's also when a field is extended: that touches only the field's own rows, so the two fields together fill the
 *  border. The step may be negative.
 *  @retval zynStatusNullPointer  pSrcDstPlane is null.
 *  @retval zynStatusSizeError    the height is odd or below 2, the width is below 1, or `pels` is negative.
 *  @retval zynStatusBadArgument  an unknown `frameStructure`; but with `pels` 0 the call succeeds and does nothing. */
ZYN_API ZynStatus zyniExpandPlane_H264_8u_C1R(uint8_t* pSrcDstPlane, int32_t frameWidth, int32_t frameHeight,
                                              int32_t step, int32_t pels, ZynH264FrameStructure frameStructure);

#ifdef __cplusplus
}
#endif

#endif
