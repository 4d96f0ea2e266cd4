/** Deinterlacing, denoising and conversion for display.
 *
 *  Steps are in bytes and may be negative unless a function says otherwise; nothing needs alignment. A destination
 *  must not overlap a source. Statuses are listed in the order of their checks, and a call that fails writes nothing
 *  unless its comment says so. */
#ifndef ZYNVC_POSTPROC_H
#define ZYNVC_POSTPROC_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deinterlacing
 *
 * Field 0 lies on the even rows of a frame and field 1 on the odd rows. Field arguments must be 0 or 1; they are not
 * checked. `fieldNum` names the field that a function rebuilds, and `keptField` the one that it keeps. */

/** Interpolates a missing field from the other one. Source and destination are fields of roiSize: for fields inside
 *  frames, pass twice the frame's step. Rebuilt row y lies between the source rows y - 1 and y for `fieldNum` 0, and
 *  between y and y + 1 for `fieldNum` 1.
 *  A sample is the rounded mean of the pair above and below it that differs least: the vertical pair, which wins ties,
 *  the rising diagonal, which comes next, or the falling one. The first and last columns are copied from source row y.
 *  With `copyBorder` the row that lacks a neighbour is copied from source row y as well; without it, source row -1
 *  (`fieldNum` 0) or roiSize.height (`fieldNum` 1) is read.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or the height is below 1. */
ZYN_API ZynStatus zyniDeinterlaceEdgeDetect_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                   ZynSize roiSize, int32_t fieldNum, int32_t copyBorder);

/** Which part of a frame a call is given. Every other value stands for a whole frame too. */
typedef uint32_t ZynSliceLayout;
enum { zynSliceWholeFrame = 0, zynSliceFirst = 1, zynSliceMiddle = 4, zynSliceLast = 16 };

/** Softens combing with a vertical filter: (c * sample + s * (above + below)) >> 8, where c = min(centreWeight, 256)
 *  and s = (256 - c) >> 1. Nothing is rounded, and for an odd c the weights add up to only 255.
 *  The frame's first and last rows are copied. A frame may come in slices, with the same result: a first or middle
 *  slice leaves its last row unwritten, and a middle or last slice makes up for that by writing destination row -1,
 *  for which it reads the source rows -2 and -1.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the height is below 3 or the width below 1. */
ZYN_API ZynStatus zyniDeinterlaceFilterTriangle_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                       int32_t dstStep, ZynSize roiSize, uint32_t centreWeight,
                                                       ZynSliceLayout layout);

/** Copies a frame, replacing each sample of the field `fieldNum` by the median of itself and the samples above and
 *  below it, unless it differs from that median by less than `threshold`.
 *  With `copyBorder` the first and last rows are copied. Without it, those that belong to the field are filtered, which
 *  reads source row -1 or roiSize.height.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width is below 1 or the height below 2. */
ZYN_API ZynStatus zyniDeinterlaceMedianThreshold_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                        int32_t dstStep, ZynSize roiSize, int32_t threshold,
                                                        int32_t fieldNum, int32_t copyBorder);

/** Makes a progressive frame from four consecutive interlaced ones. The kept field is that of frame 1 if `keptField`
 *  equals `firstField`, else that of frame 2; it is written only with `copyKept`. The other field is woven in from the
 *  frame before that one, except for a first or last row, which is always copied from the kept frame.
 *  A sample is still if it differs by less than `threshold` between those two frames, and the samples above and below
 *  it do so between any two of the four; frames 0 and 3 are not compared.
 *  A woven sample P becomes the rounded mean of its kept neighbours if both are below P - margin or both are above
 *  min(P + margin, 235). The margin is 6 for a moving sample. For a still one it is 30 with `combCheck`; without it,
 *  still samples stay.
 *  @retval zynStatusNullPointer  a pointer or one of the four frames is null.
 *  @retval zynStatusSizeError    the width or the height is below 1. */
ZYN_API ZynStatus zyniDeinterlaceMotionAdaptive_8u_C1(const uint8_t* const pSrc[4], int32_t srcStep, uint8_t* pDst,
                                                      int32_t dstStep, ZynSize roiSize, int32_t threshold,
                                                      int32_t firstField, int32_t keptField, int32_t copyKept,
                                                      int32_t combCheck);

/** The ramp from a motion index, 0..255, to the weight, 0..256, of the spatial estimate. Callers only read it. */
typedef struct ZynDeinterlaceBlendState {
    uint16_t* pWeight;  /**< the 256 weights, then 256 less each of them */
    int32_t slope;      /**< between the bounds, a weight is intercept + slope * index, modulo 2^32 */
    int32_t intercept;  /**< see slope */
    int32_t upperBound; /**< indices above it have the weight 256 */
    int32_t lowerBound; /**< indices below it have the weight 0 */
} ZynDeinterlaceBlendState;

/** Makes the ramp that has the weights pSpatialWeight, as fractions of 1, at the motion indices pThreshold. Equal
 *  thresholds give a step from 0 to 1 at that index. roiSize is only checked: a state serves frames of any size.
 *  Both arrays are changed: each is sorted by itself, so the ramp never falls, and the weights are clamped to
 *  -32768..32767. A line that starts below about -127 at index 0 is made less steep, and then misses its points:
 *  the thresholds {200, 201} with the weights {0, 1} give 89 and 252, not 0 and 256.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    the width or the height is below 3.
 *  @retval zynStatusBadArgument  a weight is not a number.
 *  @retval zynStatusNoMemory     allocation failed. *ppState is null, or a state without a table that must be freed. */
ZYN_API ZynStatus zyniDeinterlaceBlendInitAlloc_8u_C1(ZynSize roiSize, int32_t pThreshold[2], double pSpatialWeight[2],
                                                      ZynDeinterlaceBlendState** ppState);

/** Releases a state.
 *  @retval zynStatusNullPointer  pState is null. */
ZYN_API ZynStatus zyniDeinterlaceBlendFree_8u_C1(ZynDeinterlaceBlendState* pState);

/** Makes a progressive frame from the previous, the current and the next interlaced one. The kept field is the current
 *  frame's, and is written only with `copyKept`. A first or last row of the other field is always copied.
 *  Each of its other samples blends, by the state's ramp and without rounding, the estimate of
 *  zyniDeinterlaceEdgeDetect_8u_C1R with the median of the sample and those above and below it.
 *  The motion index is the greater of two differences: the mean one of those two neighbours from the previous and the
 *  next frame, and the sample's own from the previous frame if `keptField` equals `firstField`, else from the next.
 *  Threads may share a state.
 *  @retval zynStatusNullPointer  a pointer, one of the three frames or the state's table is null.
 *  @retval zynStatusSizeError    the width or the height is below 3. */
ZYN_API ZynStatus zyniDeinterlaceBlend_8u_C1(const uint8_t* const pSrc[3], int32_t srcStep, uint8_t* pDst,
                                             int32_t dstStep, ZynSize roiSize, int32_t firstField, int32_t keptField,
                                             int32_t copyKept, const ZynDeinterlaceBlendState* pState);

/* Conversion for display
 *
 * roiSize is the source's, in pixels. An interleaved source has the bytes Cb Y Cr Y for each two pixels. A quarter turn
 * exchanges the destination's width and height. */

/** How a picture is turned while it is converted. */
typedef int32_t ZynRotation;
enum { zynRotateNone = 0, zynRotateCounterClockwise = 1, zynRotateClockwise = 2, zynRotateHalfTurn = 3 };

/** Converts 4:2:2 to planar 4:2:0, by the rounded mean of the chroma of each two rows, and rotates it.
 *  Mind the orders: the source planes are Cb, Y, Cr, and the destination planes Y, Cb, Cr.
 *  @retval zynStatusNullPointer  a pointer or a plane is null.
 *  @retval zynStatusSizeError    the width or the height is below 2.
 *  @retval zynStatusBadArgument  the rotation is unknown.
 *  @retval zynStatusWarnOddSize  the width or the height is odd; all but that last column or row was converted. */
ZYN_API ZynStatus zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize,
                                                         uint8_t* const pDst[3], const int32_t dstStep[3],
                                                         ZynRotation rotation);
ZYN_API ZynStatus zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(const uint8_t* const pSrc[3], const int32_t srcStep[3],
                                                       ZynSize roiSize, uint8_t* const pDst[3],
                                                       const int32_t dstStep[3], ZynRotation rotation);

/** How a block of pixels is reduced to one. */
typedef int32_t ZynReduction;
enum {
    zynReduceDecimate = 1, /**< a pixel is the top-left one of its block */
    zynReduceAverage = 2   /**< the block's mean, by nested means of two that each round up, so it runs a little high */
};

/** Red is in the highest bits. Every value but 0 means 5:5:5, whose bit 15 is zero. */
typedef int32_t ZynRgbPacking;
enum { zynRgb565 = 0, zynRgb555 = 1 };

/** Reduces interleaved 4:2:2 by `zoom` in both directions, converts it to 16-bit RGB (BT.601, video range, truncated)
 *  and rotates it. Columns and rows that do not fill a block of zoom x zoom are not read. Each two reduced pixels of a
 *  row share their chroma; a last one on its own is averaged with fewer roundings. An odd dstStep is truncated.
 *  @retval zynStatusNullPointer         a pointer is null.
 *  @retval zynStatusSizeError           the width or the height is below `zoom`, whatever that is.
 *  @retval zynStatusResizeFactorError   zoom is not 2, 4 or 8.
 *  @retval zynStatusInterpolationError  the interpolation is unknown.
 *  @retval zynStatusBadArgument         the rotation is unknown.
 *  @retval zynStatusWarnOddSize         the picture was converted, and its width or height is odd. Other remainders of
 *                                       `zoom` are dropped without a warning. */
ZYN_API ZynStatus zyniResizeCCRotate_8u_C2R(const uint8_t* pSrc, int32_t srcStep, ZynSize roiSize, uint16_t* pDst,
                                            int32_t dstStep, int32_t zoom, ZynReduction interpolation,
                                            ZynRgbPacking colorConversion, ZynRotation rotation);

/* Denoising of a region
 *
 * The pointers are to the top-left samples of whole pictures of picSize. Only the region *pRoi is written, but samples
 * around it are read, as far as the picture reaches. The picture's outermost rows and columns are copied. */

/** The sizes that the adaptive denoiser was prepared for, and its table. Callers only read it. */
typedef struct ZynDenoiseAdaptiveState {
    int32_t maskWidth;
    int32_t maskHeight;
    int32_t roiWidth;
    int32_t roiHeight;
    uint16_t* pReciprocals; /**< 65535 / n, rounded, for each number n of samples that a mean can have */
} ZynDenoiseAdaptiveState;

/** Which reference frames contribute the near samples of their window. The others contribute the sample at its centre,
 *  near or not, provided that either window has a near sample. */
typedef int32_t ZynDenoiseAdaptiveMode;
enum { zynDenoiseNoWindow = 0, zynDenoiseFirstWindow = 1, zynDenoiseSecondWindow = 2, zynDenoiseBothWindows = 3 };

/** Makes a state for regions of roiSize and a window that reaches maskSize from its centre: {1, 1} is 3x3.
 *  @retval zynStatusNullPointer  ppState is null.
 *  @retval zynStatusSizeError    a side of maskSize is below 1 or above that of roiSize.
 *  @retval zynStatusNoMemory     allocation failed, or the table would exceed INT32_MAX bytes. *ppState is null, or a
 *                                state without a table that must be freed. */
ZYN_API ZynStatus zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(ZynDenoiseAdaptiveState** ppState, ZynSize roiSize,
                                                           ZynSize maskSize);

/** Releases a state.
 *  @retval zynStatusNullPointer  pState is null. */
ZYN_API ZynStatus zyniFilterDenoiseAdaptiveFree_8u_C1(ZynDenoiseAdaptiveState* pState);

/** Replaces each sample of pSrc[1] by the mean of its window, clipped to the picture, and of what `mode` takes from the
 *  reference frames pSrc[0] and pSrc[2]. A reference sample is near if it differs from the sample by less than
 *  `threshold`. Threads may share a state.
 *  The mean is min(255, (sum * reciprocal) >> 16), so a flat area can come out darker by 1. The reciprocals get coarse
 *  for very large windows, and are 0 from 131071 samples on.
 *  @retval zynStatusNullPointer  a pointer, one of the three frames or the state's table is null.
 *  @retval zynStatusSizeError    a size is below 1, the region leaves the picture, or its size or maskSize is not
 *                                that of the state.
 *  @retval zynStatusWarnMode     the mode is unknown; nothing is written. */
ZYN_API ZynStatus zyniFilterDenoiseAdaptive_8u_C1R(const uint8_t* const pSrc[3], int32_t srcStep, uint8_t* pDst,
                                                   int32_t dstStep, ZynSize picSize, const ZynRect* pRoi,
                                                   ZynSize maskSize, int32_t threshold, ZynDenoiseAdaptiveMode mode,
                                                   const ZynDenoiseAdaptiveState* pState);

/** Work memory for one call at a time. No call depends on an earlier one. */
typedef struct ZynDenoiseMosquitoState ZynDenoiseMosquitoState;

/** Makes a state for regions of roiSize.
 *  @retval zynStatusNullPointer  ppState is null.
 *  @retval zynStatusSizeError    the width or the height is below 1.
 *  @retval zynStatusNoMemory     allocation failed or would exceed INT32_MAX bytes; *ppState is unchanged. */
ZYN_API ZynStatus zyniFilterDenoiseMosquitoInitAlloc_8u_C1(ZynDenoiseMosquitoState** ppState, ZynSize roiSize);

/** Releases a state.
 *  @retval zynStatusNullPointer  pState is null. */
ZYN_API ZynStatus zyniFilterDenoiseMosquitoFree_8u_C1(ZynDenoiseMosquitoState* pState);

/** Removes the ringing around edges from pSrc[1], with the help of the reference frame pSrc[0].
 *  The region is cut into 8x8 blocks, which start at least two samples inside the picture. Blocks with an edge are
 *  filtered, and so is every block, in raster order, from the first one without an edge that has a textured neighbour.
 *  A sample gets a weighted mean or, where a flat block has changed a little, a median. These are copied: samples on,
 *  above or left of an edge, those of a flat block that have changed much, those outside the blocks, and the region's
 *  last two rows and columns.
 *  Some blocks are judged by another's content: the first column or row of blocks by the second, unless the region
 *  starts at the picture's edge, and for some widths the last block of a row by the first of the next.
 *  @retval zynStatusNullPointer  a pointer or one of the two frames is null.
 *  @retval zynStatusSizeError    the region leaves the picture, or its size is not the state's.
 *  @retval zynStatusError        there is no room for two blocks each way, with two samples around them. A region of
 *                                20x20 always has it; one of 16x16 that is the whole picture does not. */
ZYN_API ZynStatus zyniFilterDenoiseMosquito_8u_C1R(const uint8_t* const pSrc[2], int32_t srcStep, uint8_t* pDst,
                                                   int32_t dstStep, ZynSize picSize, const ZynRect* pRoi,
                                                   ZynDenoiseMosquitoState* pState);

/** Smooths a region and keeps its structure. A sample is structure if, in the 3x3 mean of the picture, a diagonal of
 *  the 2x2 square whose top-left corner it is differs by `threshold` or more. So are the picture's last row and column,
 *  though not its first. Structure is copied; any other sample becomes the mean of those of its 3x3 neighbourhood that
 *  are not structure, truncated so that a flat area can come out darker by 1.
 *  pBuffer is work memory of 2 * (width + 3) * (height + 3) bytes for the region's size. The call also allocates one
 *  row, which it releases before it returns.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusSizeError    a side of the picture is below 1.
 *  @retval zynStatusError        the region's height is below 3.
 *  @retval zynStatusSizeError    its width is below 1, it leaves the picture, or the picture's width is below 3.
 *  @retval zynStatusStepError    srcStep is below 1.
 *  @retval zynStatusNoMemory     allocation failed. */
ZYN_API ZynStatus zyniFilterDenoiseSmooth_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                                 ZynSize picSize, const ZynRect* pRoi, int32_t threshold,
                                                 uint8_t* pBuffer);

/* Content-adaptive spatio-temporal (CAST) denoising */

/** Weights are out of 256. The defaults are in brackets. */
typedef struct ZynDenoiseCastParams {
    uint8_t diffThreshold;  /**< a sample has moved if it differs from the previous picture by more than this [16] */
    uint8_t countThreshold; /**< a block is moving if more samples than this have moved [0] */
    uint8_t edgeThreshold;  /**< a sample is on an edge if its byte of the edge map is above this [8] */
    uint8_t blockWidth;     /**< in samples of one channel [4] */
    uint8_t blockHeight;    /**< in rows [4] */
    uint8_t edgeWeight;     /**< the weight that a sample on an edge keeps against the mean of its neighbours [128] */
    uint8_t flatWeight;     /**< the same off edges [16] */
    uint8_t lumaRange;      /**< that mean takes the neighbours that differ from the sample by less than this [12] */
    uint8_t chromaRange;    /**< the same for the chroma of interleaved pictures [6] */
    uint8_t startWeight;    /**< the weight of the previous picture at the start, and without a history [192] */
} ZynDenoiseCastParams;

/** Writes the defaults.
 *  @retval zynStatusNullPointer  pParams is null. */
ZYN_API ZynStatus zyniFilterDenoiseCASTInit(ZynDenoiseCastParams* pParams);

/** Denoises one picture of a sequence, block by block. A static block is blended with the previous picture. In a moving
 *  one, each sample is blended with the mean of the similar samples of its 3x3 neighbourhood. A block that the picture
 *  cuts counts its last column and row again for those that it lacks. Nothing outside roiSize is read.
 *  - pSrcPrev has srcStep too. If it is null, every block is moving and the history is reset to startWeight.
 *  - pEdgeMap has a byte for each byte of the picture.
 *  - pHistory has a byte for each block, cut or whole, and is carried from call to call. It is the weight of the
 *    previous picture: a byte below 128 becomes 128, even in a moving block; any other is halved by motion, or else
 *    grows by 4 up to 200. If pHistory is null the weight is startWeight, and if that is 0, static blocks are skipped:
 *    the destination keeps what it held there.
 *  - pParams may be null for the defaults.
 *  The second function takes the bytes Y U Y V for each two pixels, unlike the conversions above. Each 4 * blockWidth
 *  bytes of a row belong to four blocks, which have their history in the order left luma, U, right luma, V.
 *  @retval zynStatusNullPointer  pSrc, pEdgeMap or pDst is null.
 *  @retval zynStatusSizeError    the width or the height is below 1, an interleaved picture's width is odd, or a side
 *                                of the blocks is 0. */
ZYN_API ZynStatus zyniFilterDenoiseCAST_8u_C1R(const uint8_t* pSrc, const uint8_t* pSrcPrev, int32_t srcStep,
                                               const uint8_t* pEdgeMap, int32_t edgeStep, ZynSize roiSize,
                                               uint8_t* pDst, int32_t dstStep, uint8_t* pHistory,
                                               const ZynDenoiseCastParams* pParams);
ZYN_API ZynStatus zyniFilterDenoiseCASTYUV422_8u_C2R(const uint8_t* pSrc, const uint8_t* pSrcPrev, int32_t srcStep,
                                                     const uint8_t* pEdgeMap, int32_t edgeStep, ZynSize roiSize,
                                                     uint8_t* pDst, int32_t dstStep, uint8_t* pHistory,
                                                     const ZynDenoiseCastParams* pParams);

#ifdef __cplusplus
}
#endif

#endif
